#!/usr/bin/env bash
# Installs the dependencies, builds everything in build/test and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
jobs="${JOBS:-$(nproc)}"

cmake --preset test
cmake --build --preset test -j "$jobs"
# Editor tests need an X display; give them a virtual one when there is none.
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset test -j "$jobs"
else
    ctest --preset test -j "$jobs"
fi
