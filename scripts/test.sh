#!/usr/bin/env bash
# Installs the dependencies, builds everything in build/test and runs the whole test suite,
# then builds it once more under AddressSanitizer and UndefinedBehaviorSanitizer (build/asan,
# without the stand-in plug-ins and vst3-host) and runs it again, with bounded fuzz runs, and
# last builds and runs the thread tests under ThreadSanitizer (build/tsan). SANITIZERS=0
# skips both sanitizer runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs="${JOBS:-$(nproc)}"
# Also for the release build that the package tests make (build/release).
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"

# Editor tests need an X display; give them a virtual one when there is none. Words after
# the preset go before the command (a launcher such as setarch).
run_ctest() {
    local preset="$1"
    shift
    if [ -z "${DISPLAY:-}" ]; then
        "$@" xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$preset" -j "$jobs"
    else
        "$@" ctest --preset "$preset" -j "$jobs"
    fi
}

# ThreadSanitizer's runtime (clang 14) cannot map its shadow memory in an address space
# randomised over more than 28 bits, as newer kernels allow; the thread tests run
# without address randomisation where the machine lets a process turn it off.
without_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    without_aslr=(setarch "$(uname -m)" -R)
fi

cmake --preset test
cmake --build --preset test -j "$jobs"
run_ctest test

if [ "${SANITIZERS:-1}" != 0 ]; then
    cmake --preset asan
    cmake --build --preset asan -j "$jobs"
    run_ctest asan

    cmake --preset tsan
    cmake --build --preset tsan -j "$jobs"
    run_ctest tsan "${without_aslr[@]}"
fi
