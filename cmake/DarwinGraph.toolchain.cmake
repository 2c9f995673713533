# Configures this project for macOS on a Linux machine, to generate and read the build
# graph of the macOS products without building them (tests/darwin/). Nothing configured
# with it can be linked: there is no macOS SDK here, only a folder of empty frameworks
# that lets JUCE's framework look-ups succeed.
#
# It deliberately fixes neither the architecture nor the minimum macOS version: the
# compilers target "arm64-apple-macos", what clang on an Apple-silicon Mac assumes, so
# that whatever -arch and -mmacosx-version-min the graph shows come from the project.
# A versioned target (x86_64-apple-macos10.13) would override the project's own minimum.

set (CMAKE_SYSTEM_NAME Darwin)
set (CMAKE_SYSTEM_PROCESSOR arm64)

set (darwinTarget arm64-apple-macos)
set (CMAKE_C_COMPILER      /usr/bin/clang)
set (CMAKE_CXX_COMPILER    /usr/bin/clang++)
set (CMAKE_OBJC_COMPILER   /usr/bin/clang)
set (CMAKE_C_COMPILER_TARGET    ${darwinTarget})
set (CMAKE_CXX_COMPILER_TARGET  ${darwinTarget})
set (CMAKE_OBJC_COMPILER_TARGET ${darwinTarget})

# Compiler checks compile but never link: there is no macOS C library to link against.
set (CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# CMake's Darwin rules run install_name_tool on bundles and applications; LLVM's reads
# and writes Mach-O on Linux. ar and ranlib: LLVM's, which know Mach-O objects.
find_program (CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool llvm-install-name-tool-14 REQUIRED)
find_program (CMAKE_AR     NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program (CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)

# The stand-in SDK: an empty <Name>.framework for every framework that JUCE's CMake
# looks up with find_library (its modules' OSXFrameworks, and the few that its plug-in
# and application rules add). Made once per build tree; try-compiles reuse it.
if (NOT DARWIN_GRAPH_SDK)
    set (DARWIN_GRAPH_SDK "${CMAKE_BINARY_DIR}/darwin-standin-sdk")
endif()
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DARWIN_GRAPH_SDK)

set (darwinFrameworkDir "${DARWIN_GRAPH_SDK}/System/Library/Frameworks")
if (NOT EXISTS "${darwinFrameworkDir}")
    file (GLOB juceModuleHeaders /usr/share/juce/modules/*/juce_*.h)
    set (frameworks AudioUnit AVFoundation CoreAudioKit ImageIO StoreKit)
    foreach (header IN LISTS juceModuleHeaders)
        file (STRINGS "${header}" lines REGEX "^[ \t]*OSXFrameworks:")
        foreach (line IN LISTS lines)
            string (REGEX REPLACE "^[ \t]*OSXFrameworks:[ \t]*" "" names "${line}")
            string (REGEX REPLACE "[ \t,]+" ";" names "${names}")
            list (APPEND frameworks ${names})
        endforeach()
    endforeach()
    list (REMOVE_DUPLICATES frameworks)
    foreach (framework IN LISTS frameworks)
        file (MAKE_DIRECTORY "${darwinFrameworkDir}/${framework}.framework")
    endforeach()
endif()

# Libraries are looked up in the stand-in SDK alone, so that no Linux library is ever
# taken for a macOS one; programs (juceaide, the LLVM tools) are this machine's.
set (CMAKE_OSX_SYSROOT "${DARWIN_GRAPH_SDK}")
set (CMAKE_FRAMEWORK_PATH "${darwinFrameworkDir}")
set (CMAKE_FIND_ROOT_PATH "${DARWIN_GRAPH_SDK}")
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian's JUCE and FST serve as they do on Linux: header-only FST, and JUCE's CMake
# with its juceaide, which runs on this machine; so does Debian's GoogleTest for a
# configuration with tests, whose Linux libraries nothing here links. Cross mode hides
# Debian's package folder, so each is named.
if (NOT JUCE_DIR)
    file (GLOB JUCE_DIR /usr/lib/*/cmake/JUCE-7.0.5)
endif()
if (NOT GTest_DIR)
    file (GLOB GTest_DIR /usr/lib/*/cmake/GTest)
endif()
if (NOT FST_INCLUDE_DIR)
    set (FST_INCLUDE_DIR /usr/include)
endif()
