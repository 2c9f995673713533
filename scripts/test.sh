#!/usr/bin/env bash
# Installs the dependencies, builds everything in build/test and runs the whole test suite,
# then builds it once more under AddressSanitizer and UndefinedBehaviorSanitizer (build/asan)
# and runs it again. SANITIZERS=0 skips the sanitizer run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
jobs="${JOBS:-$(nproc)}"

# Editor tests need an X display; give them a virtual one when there is none.
run_ctest() {
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$1" -j "$jobs"
    else
        ctest --preset "$1" -j "$jobs"
    fi
}

cmake --preset test
cmake --build --preset test -j "$jobs"
run_ctest test

if [ "${SANITIZERS:-1}" != 0 ]; then
    cmake --preset asan
    cmake --build --preset asan -j "$jobs"
    run_ctest asan
fi
