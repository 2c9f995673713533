#!/usr/bin/env bash
# Installs the dependencies, builds everything in build/test and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
jobs="${JOBS:-$(nproc)}"

cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"
