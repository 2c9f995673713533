# Configures this project for macOS with the Darwin toolchain file and checks, in the
# commands Ninja would run (ninja -t commands), what the macOS products are built with.
# Nothing is compiled. The toolchain fixes neither architecture nor minimum, so every
# -arch and -mmacosx-version-min seen here is the project's own.
#
#   -DSOURCE_DIR=<project> -DTOOLCHAIN=<toolchain file> -DWORK_DIR=<scratch folder>
#   -DNINJA=<ninja> [-DSTEP=deliverables|tests|resources] (default: all three)
#
# deliverables: the adapters, the uninstaller and vst3-host, with FST given as an FST
#               release's folder, as on macOS; each bundle, its module info's build
#               step, the application and vst3-host's commands checked.
# tests:        the default configuration (tests, host tool, stand-ins, benchmarks),
#               under the asan preset's sanitizer flags, configures with the suites
#               that run on macOS, and no command anywhere in it uses a GNU-only linker
#               option.
# resources:    the uninstaller without its resources refuses to configure.

cmake_minimum_required (VERSION 3.22)

foreach (variable IN ITEMS SOURCE_DIR TOOLCHAIN WORK_DIR NINJA)
    if (NOT ${variable})
        message (FATAL_ERROR "CheckBuildGraph.cmake needs -D${variable}=...")
    endif()
endforeach()

if (NOT STEP)
    set (STEP deliverables tests resources)
endif()

set (failures)

function (fail text)
    set (failures ${failures} "${text}" PARENT_SCOPE)
    message (STATUS "FAIL: ${text}")
endfunction()

# Options that only GNU ld, gold or lld understand; Apple's ld64 rejects each.
set (gnuOnlyLinkerFlags
     "--version-script" "--no-undefined" "-z,[a-z]" "-z [a-z]" "--gc-sections" "-soname"
     "--as-needed" "--exclude-libs" "-Bsymbolic" "-rpath-link" "--start-group" "--export-dynamic")

#==============================================================================
# Running CMake and Ninja

function (configure tree outResult outLog)
    file (REMOVE_RECURSE "${tree}")
    execute_process (COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${tree}" -G Ninja
                             "-DCMAKE_MAKE_PROGRAM=${NINJA}" "--toolchain=${TOOLCHAIN}"
                             -DCMAKE_BUILD_TYPE=Release ${ARGN}
                     RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set (${outResult} "${result}" PARENT_SCOPE)
    set (${outLog} "${output}${errors}" PARENT_SCOPE)
endfunction()

function (configure_or_stop tree)
    configure ("${tree}" result log ${ARGN})
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "The Darwin configuration in ${tree} failed:\n${log}")
    endif()
endfunction()

# The commands that build <target>, one list entry per command.
function (ninja_commands tree target outVar)
    execute_process (COMMAND "${NINJA}" -C "${tree}" -t commands ${target}
                     RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "ninja -t commands ${target} failed: ${errors}")
    endif()
    string (REPLACE ";" "\\;" output "${output}")
    string (REPLACE "\n" ";" output "${output}")
    list (FILTER output EXCLUDE REGEX "^$")
    set (${outVar} "${output}" PARENT_SCOPE)
endfunction()

# The products that the configuration in <tree> made a <Product><suffix> target of, read
# from Ninja's targets; stops when it made none.
function (configured_products tree suffix outVar)
    execute_process (COMMAND "${NINJA}" -C "${tree}" -t targets all
                     RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "ninja -t targets failed: ${errors}")
    endif()
    string (REGEX MATCHALL "(^|\n)[A-Za-z0-9]+${suffix}: phony" targets "${output}")
    list (TRANSFORM targets REPLACE "^\n?([A-Za-z0-9]+)${suffix}: phony$" "\\1")
    if (NOT targets)
        message (FATAL_ERROR "The configuration in ${tree} made no <Product>${suffix} target")
    endif()
    message (STATUS "${tree}: <Product>${suffix} of ${targets}")
    set (${outVar} "${targets}" PARENT_SCOPE)
endfunction()

# The compile commands of our own and JUCE's sources, and the one command that writes
# <output> (a link, possibly inside a chain "a && b").
function (split_commands commands output outCompiles outLink)
    set (compiles ${commands})
    list (FILTER compiles INCLUDE REGEX " -c [^ ]+\\.(c|cpp|m|mm)$")
    set (links ${commands})
    string (REGEX REPLACE "([][+.*()^$])" "\\\\\\1" escapedOutput "${output}")
    list (FILTER links INCLUDE REGEX " -o [^ ]*${escapedOutput}( |$)")
    list (FILTER links EXCLUDE REGEX " -c [^ ]+$")
    list (LENGTH links linkCount)
    if (NOT linkCount EQUAL 1)
        message (FATAL_ERROR "Expected one command writing ${output}, found ${linkCount}")
    endif()
    set (${outCompiles} "${compiles}" PARENT_SCOPE)
    set (${outLink} "${links}" PARENT_SCOPE)
endfunction()

# The string value of <key> in a property list; empty when it has none.
function (plist_value plist key outVar)
    set (value "")
    if (EXISTS "${plist}")
        file (READ "${plist}" text)
        if (text MATCHES "<key>${key}</key>[ \t\n]*<string>([^<]*)</string>")
            set (value "${CMAKE_MATCH_1}")
        endif()
    endif()
    set (${outVar} "${value}" PARENT_SCOPE)
endfunction()

#==============================================================================
# Checks of one command line

function (check_architecture_and_minimum what command minimum)
    string (REGEX MATCHALL "-arch [^ ]+" architectures "${command}")
    if (NOT architectures STREQUAL "-arch x86_64")
        fail ("${what}: architectures '${architectures}', expected exactly '-arch x86_64'")
    endif()
    string (REGEX MATCHALL "-mmacosx-version-min=[^ ]+" minimums "${command}")
    if (NOT minimums STREQUAL "-mmacosx-version-min=${minimum}")
        fail ("${what}: minimum '${minimums}', expected '-mmacosx-version-min=${minimum}'")
    endif()
    if (command MATCHES "apple-macos[0-9]|apple-macosx[0-9]")
        fail ("${what}: a versioned compiler target would override the project's minimum")
    endif()
    set (failures ${failures} PARENT_SCOPE)
endfunction()

function (check_no_gnu_linker_flags what command)
    # CMake writes LINKER:a,b as "-Xlinker a -Xlinker b".
    string (REPLACE "-Xlinker " "" command "${command}")
    foreach (flag IN LISTS gnuOnlyLinkerFlags)
        if (command MATCHES "(^| |,)${flag}")
            fail ("${what}: GNU-only linker option '${flag}'")
        endif()
    endforeach()
    set (failures ${failures} PARENT_SCOPE)
endfunction()

function (check_exported_symbols what link)
    if (NOT link MATCHES "-exported_symbols_list(,| -Xlinker | )([^ ]+)")
        fail ("${what}: no -exported_symbols_list")
        set (failures ${failures} PARENT_SCOPE)
        return()
    endif()
    set (listFile "${CMAKE_MATCH_2}")
    file (STRINGS "${listFile}" symbols)
    list (SORT symbols)
    list (JOIN ARGN ";" expected)
    if (NOT symbols STREQUAL expected)
        fail ("${what}: ${listFile} exports '${symbols}', expected '${expected}'")
    endif()
    set (failures ${failures} PARENT_SCOPE)
endfunction()

#==============================================================================
# The adapters and the uninstaller, as they are delivered

function (check_adapter tree product)
    ninja_commands ("${tree}" ${product}_VST3 commands)
    split_commands ("${commands}" "/VST3/${product}.vst3/Contents/MacOS/${product}" compiles link)

    list (LENGTH compiles compileCount)
    if (compileCount LESS 10)
        fail ("${product}: only ${compileCount} compile commands found")
    endif()
    foreach (command IN LISTS compiles)
        check_architecture_and_minimum ("${product} compile" "${command}" 10.13)
    endforeach()

    # The wrapped plug-in: <Product>.vst in the platform's folder (an empty setting).
    if (NOT compiles MATCHES "-DADAPTER_WRAPPED_FILE_NAME=\\\\\"${product}\\.vst\\\\\" ")
        fail ("${product}: the wrapped plug-in's file name is not ${product}.vst")
    endif()
    if (NOT compiles MATCHES "-DADAPTER_PLUGIN_FOLDER=\\\\\"\\\\\" [^;]* -c [^ ]*/adapter/Platform\\.cpp")
        fail ("${product}: Platform.cpp is not compiled for the platform's own plug-in folder")
    endif()

    check_architecture_and_minimum ("${product} link" "${link}" 10.13)
    if (NOT link MATCHES " -bundle ")
        fail ("${product}: the VST3 module is not linked as a Mach-O bundle")
    endif()
    check_exported_symbols ("${product}" "${link}" _GetPluginFactory _bundleEntry _bundleExit)
    check_no_gnu_linker_flags ("${product} link" "${link}")

    file (GLOB plist "${tree}/${product}_artefacts/*/VST3/${product}.vst3/Contents/Info.plist")
    plist_value ("${plist}" CFBundleExecutable executable)
    if (NOT executable STREQUAL product)
        fail ("${product}: ${product}.vst3/Contents/Info.plist does not name Contents/MacOS/${product}")
    endif()
    set (failures ${failures} PARENT_SCOPE)
endfunction()

# The module info: a file of the build, written by the module-info script from what it
# is made from (so that a deleted or outdated one is written again), and written by
# every build of the bundle.
function (check_module_info tree product)
    set (moduleInfo "${product}_artefacts/Release/VST3/${product}.vst3/Contents/Resources/moduleinfo.json")
    execute_process (COMMAND "${NINJA}" -C "${tree}" -t query "${moduleInfo}"
                     RESULT_VARIABLE result OUTPUT_VARIABLE query ERROR_VARIABLE errors)
    if (NOT result EQUAL 0)
        fail ("${product}: ${moduleInfo} is the output of no build step")
        set (failures ${failures} PARENT_SCOPE)
        return()
    endif()

    string (REGEX MATCH "input: [^\n]*" rule "${query}")
    if (NOT rule STREQUAL "input: CUSTOM_COMMAND")
        fail ("${product}: ${moduleInfo} is made by '${rule}', expected a custom command")
    endif()
    foreach (input IN ITEMS "products/${product}.cmake" "products/Shared.cmake" "cmake/ModuleInfo.cmake")
        if (NOT query MATCHES "\n    ${SOURCE_DIR}/${input}\n")
            fail ("${product}: the module info does not depend on ${input}")
        endif()
    endforeach()

    ninja_commands ("${tree}" "${moduleInfo}" commands)
    list (FILTER commands INCLUDE REGEX "-P ${SOURCE_DIR}/cmake/ModuleInfo\\.cmake")
    list (LENGTH commands count)
    if (NOT count EQUAL 1)
        fail ("${product}: the module info is not written by cmake/ModuleInfo.cmake")
    elseif (NOT commands MATCHES "-DPRODUCT_FILE=${SOURCE_DIR}/products/${product}\\.cmake .*-DOUTPUT=${tree}/${moduleInfo} ")
        fail ("${product}: the module-info step does not write ${moduleInfo} from products/${product}.cmake")
    endif()

    ninja_commands ("${tree}" ${product}_VST3 bundleCommands)
    if (NOT bundleCommands MATCHES "-DOUTPUT=${tree}/${moduleInfo} ")
        fail ("${product}: building ${product}_VST3 does not write its module info")
    endif()
    set (failures ${failures} PARENT_SCOPE)
endfunction()

function (check_uninstaller tree)
    set (name Ambrel-Uninstaller)
    ninja_commands ("${tree}" ${name} commands)
    split_commands ("${commands}" "/${name}.app/Contents/MacOS/${name}" compiles link)

    plist_value ("${tree}/uninstaller/${name}.app/Contents/Info.plist" LSMinimumSystemVersion declaredMinimum)
    if (NOT declaredMinimum STREQUAL "10.8")
        fail ("${name}: Info.plist declares macOS ${declaredMinimum}, expected 10.8")
    endif()

    foreach (command IN LISTS compiles link)
        check_architecture_and_minimum ("${name}" "${command}" "${declaredMinimum}")
    endforeach()
    check_no_gnu_linker_flags ("${name} link" "${link}")

    # Everything it links: frameworks, -l libraries, and files of libraries.
    string (REGEX MATCHALL "-framework [^ ]+|-weak_framework [^ ]+|-l[^ ]+|[^ ]+\\.(a|dylib|tbd|so)( |$)" linked "${link}")
    string (REPLACE " " "" linked "${linked}")
    set (expected -frameworkCocoa -frameworkAppKit -frameworkFoundation -frameworkAppleScriptObjC -lobjc)
    list (SORT linked)
    list (SORT expected)
    if (NOT linked STREQUAL expected)
        fail ("${name}: links '${linked}', expected '${expected}'")
    endif()

    foreach (resource IN ITEMS MainMenu.nib Uninstall.scpt)
        if (NOT commands MATCHES "${name}\\.app/Contents/Resources/${resource}")
            fail ("${name}: ${resource} is not copied into Contents/Resources")
        endif()
    endforeach()
    set (failures ${failures} PARENT_SCOPE)
endfunction()

# vst3-host with the commands that run on macOS (JUCE's hosting), and without the two
# that read bundles through the Linux-only VST3 harness.
function (check_host tree)
    ninja_commands ("${tree}" vst3-host commands)
    split_commands ("${commands}" "/vst3-host" compiles link)

    foreach (command IN ITEMS Compare Render State Generate Plot)
        if (NOT compiles MATCHES "-c [^ ;]*/host/${command}Command\\.cpp")
            fail ("vst3-host: ${command}Command.cpp is not compiled for macOS")
        endif()
    endforeach()
    foreach (command IN ITEMS Info Editor)
        if (compiles MATCHES "/host/${command}Command\\.cpp")
            fail ("vst3-host: ${command}Command.cpp, which needs the Linux-only harness, is compiled for macOS")
        endif()
    endforeach()
    if (compiles MATCHES "/vst3harness/")
        fail ("vst3-host: the Linux-only VST3 harness is compiled for macOS")
    endif()

    foreach (command IN LISTS compiles link)
        check_architecture_and_minimum ("vst3-host" "${command}" 10.13)
    endforeach()
    check_no_gnu_linker_flags ("vst3-host link" "${link}")
    set (failures ${failures} PARENT_SCOPE)
endfunction()

# Placeholders for the maker's compiled interface file and script classes.
set (resources "${WORK_DIR}/resources/MainMenu.nib" "${WORK_DIR}/resources/Uninstall.scpt")
foreach (resource IN LISTS resources)
    file (WRITE "${resource}" "")
endforeach()
file (WRITE "${WORK_DIR}/resources.cmake" "set (AMBREL_UNINSTALLER_RESOURCES \"${resources}\" CACHE STRING \"\")\n")
set (withResources -C "${WORK_DIR}/resources.cmake")

# What README.md's macOS build configures: the deliverables and vst3-host.
set (deliverablesOnly -DADAPTER_BUILD_TESTS=OFF
                      -DADAPTER_BUILD_STANDIN_PLUGINS=OFF -DADAPTER_BUILD_BENCHMARKS=OFF)

if ("deliverables" IN_LIST STEP)
    # FST as a Mac user has it: the folder of an FST release, which holds fst/fst.h.
    file (COPY /usr/include/pluginterfaces/fst/fst.h DESTINATION "${WORK_DIR}/fst-release/fst")

    set (tree "${WORK_DIR}/deliverables")
    configure_or_stop ("${tree}" ${deliverablesOnly} ${withResources}
                       "-DFST_INCLUDE_DIR=${WORK_DIR}/fst-release")
    configured_products ("${tree}" _VST3 products)
    foreach (product IN LISTS products)
        check_adapter ("${tree}" ${product})
        check_module_info ("${tree}" ${product})
    endforeach()
    check_uninstaller ("${tree}")
    check_host ("${tree}")

    ninja_commands ("${tree}" all everything)
    foreach (command IN LISTS everything)
        check_no_gnu_linker_flags ("a command of the deliverables" "${command}")
    endforeach()
endif()

#==============================================================================
# The default configuration under the sanitizers, with the suites that configure on macOS

if ("tests" IN_LIST STEP)
    set (tree "${WORK_DIR}/tests")
    set (sanitizers -fsanitize=address,undefined)
    configure_or_stop ("${tree}" ${withResources} "-DADAPTER_PLUGIN_FOLDER=${tree}/Quendal"
                       "-DCMAKE_C_FLAGS=${sanitizers}" "-DCMAKE_CXX_FLAGS=${sanitizers}"
                       "-DCMAKE_SHARED_LINKER_FLAGS=${sanitizers}" "-DCMAKE_MODULE_LINKER_FLAGS=${sanitizers}")

    ninja_commands ("${tree}" all everything)
    foreach (command IN LISTS everything)
        check_no_gnu_linker_flags ("a command of the default configuration" "${command}")
    endforeach()

    configured_products ("${tree}" StandIn_VST standInProducts)
    foreach (product IN LISTS standInProducts)
        ninja_commands ("${tree}" ${product}StandIn_VST commands)
        split_commands ("${commands}" "/VST/${product}.vst/Contents/MacOS/${product}" compiles link)
        check_exported_symbols ("${product} stand-in" "${link}" _VSTPluginMain _main_macho)
    endforeach()

    # The stand-ins are put where the adapters look: whole bundles, <Product>.vst.
    ninja_commands ("${tree}" install_standins commands)
    foreach (product IN LISTS standInProducts)
        if (NOT commands MATCHES "copy_directory [^ ]*/VST/${product}\\.vst ${tree}/Quendal/${product}\\.vst( |$)")
            fail ("install_standins does not copy the ${product}.vst bundle into ${tree}/Quendal")
        endif()
    endforeach()

    execute_process (COMMAND "${CMAKE_CTEST_COMMAND}" -N --test-dir "${tree}" OUTPUT_VARIABLE testList)
    foreach (test IN ITEMS Uninstaller.LinksOnlySystemLibraries Uninstaller.InfoPlist
                           Vst2.AMissingValueFailsTheConfiguration)
        if (NOT testList MATCHES "Test +#[0-9]+: ${test}\n")
            fail ("the macOS configuration with tests lacks ${test}")
        endif()
    endforeach()
endif()

#==============================================================================
# The uninstaller refuses to be configured without what it opens at start

if ("resources" IN_LIST STEP)
    configure ("${WORK_DIR}/no-resources" result log ${deliverablesOnly})
    string (REGEX REPLACE "[ \t\n]+" " " log "${log}")
    if (result EQUAL 0)
        fail ("Ambrel-Uninstaller configured without its interface file and script classes")
    elseif (NOT log MATCHES "Ambrel-Uninstaller needs its resources from the maker: the compiled interface file MainMenu\\.nib, the compiled script classes")
        fail ("the configuration without resources failed for another reason:\n${log}")
    endif()
endif()

if (failures)
    list (LENGTH failures count)
    message (FATAL_ERROR "${count} check(s) of the Darwin build graph failed")
endif()
message (STATUS "The Darwin build graph is as expected (${STEP})")
