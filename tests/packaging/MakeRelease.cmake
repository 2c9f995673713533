# Makes the release build and its Debian packages with the README's commands:
# cmake -D SOURCE_DIR=... -D CPACK_COMMAND=... -D PACKAGE_PRESETS=a;b -P MakeRelease.cmake
# The build takes its parallelism from CMAKE_BUILD_PARALLEL_LEVEL when set.

function (run)
    message (STATUS "Running: ${ARGN}")
    execute_process (COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

run ("${CMAKE_COMMAND}" --preset release)
run ("${CMAKE_COMMAND}" --build --preset release)

foreach (preset IN LISTS PACKAGE_PRESETS)
    run ("${CPACK_COMMAND}" --preset ${preset})
endforeach()
