# Enables Objective-C for the directory that includes this file: the
# uninstaller's own and that of its tests. On Linux it must be GCC's, whose GNU
# runtime our framework layer is written for; left to itself CMake may pick clang.

if (NOT APPLE AND NOT DEFINED CMAKE_OBJC_COMPILER AND NOT DEFINED ENV{OBJC})
    find_program (AMBREL_GNU_OBJC_COMPILER NAMES gcc REQUIRED)
    set (CMAKE_OBJC_COMPILER "${AMBREL_GNU_OBJC_COMPILER}")
endif()

enable_language (OBJC)

if (NOT APPLE AND NOT CMAKE_OBJC_COMPILER_ID STREQUAL "GNU")
    message (FATAL_ERROR "Ambrel-Uninstaller needs GCC's Objective-C (Debian package gobjc) on this platform, "
                         "found ${CMAKE_OBJC_COMPILER_ID}; or configure with -DADAPTER_BUILD_UNINSTALLER=OFF")
endif()
