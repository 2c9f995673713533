# What the macOS builds run on, read before project () so that CMake's Apple rules and
# its compiler checks see it. Set for the whole project rather than per target: the
# tests and tools link the products' shared code, which must match their architecture.
# Elsewhere CMake ignores both.
#
# x86-64 only: on an Apple-silicon Mac the products load in hosts that run under
# Rosetta. The uninstaller sets its own, older minimum (uninstaller/CMakeLists.txt).
set (CMAKE_OSX_ARCHITECTURES x86_64 CACHE STRING "Architectures of the macOS build")
set (CMAKE_OSX_DEPLOYMENT_TARGET 10.13 CACHE STRING "Oldest macOS the products run on")
