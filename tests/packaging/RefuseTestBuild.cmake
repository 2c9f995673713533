# cpack on a test build, whose adapters load their wrapped plug-ins from its own tree,
# must stop with its message and make no package:
# cmake -D CPACK_COMMAND=... -D BUILD_DIR=... -D PRODUCT=... -D OUTPUT_DIR=... -P RefuseTestBuild.cmake

file (REMOVE_RECURSE "${OUTPUT_DIR}")

execute_process (COMMAND "${CPACK_COMMAND}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB
                         -D "ADAPTER_PACKAGE_PRODUCT=${PRODUCT}" -B "${OUTPUT_DIR}"
                 RESULT_VARIABLE result
                 OUTPUT_VARIABLE output
                 ERROR_VARIABLE output)

file (GLOB_RECURSE packages "${OUTPUT_DIR}/*.deb")

if (result EQUAL 0 OR packages)
    message (FATAL_ERROR "cpack packaged a test build (exit code ${result}, ${packages}):\n${output}")
endif()

if (NOT output MATCHES "Not packaging this build: its adapters load their wrapped VST 2 plug-ins")
    message (FATAL_ERROR "cpack failed, but not with the message about the wrapped plug-ins' folder:\n${output}")
endif()

message (STATUS "Refused, as it should be:\n${output}")
