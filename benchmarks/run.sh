#!/usr/bin/env bash
# The benchmarks' one command: builds both benchmark programs with what they measure and
# runs them in full (Google Benchmark for time, callgrind for instructions), printing
# every figure with its ratio against its reference.
#
#   benchmarks/run.sh [build folder]      default: build/bench
#
# BENCHMARK_ARGS adds arguments for both programs (default: three repetitions of at least
# 0.2 s each, reporting their median); JOBS caps the callgrind runs side by side. The
# output is also kept in <build folder>/benchmarks/results.txt. The run rewrites the folder
# the build's bundles load their plug-in from, so run no tests of the same build meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/bench}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
args=(${BENCHMARK_ARGS:---benchmark_min_time=0.2 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true})
jobs="${JOBS:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}"

for tool in cmake ninja valgrind; do
    command -v "$tool" > /dev/null || { echo "run.sh: $tool is missing; scripts/install-deps.sh installs it" >&2; exit 1; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DADAPTER_PLUGIN_FOLDER="$build/Quendal" \
      -DADAPTER_BUILD_REFERENCE_BUNDLES=ON > /dev/null
cmake --build "$build" --target AdapterBenchmarks AdapterStateBenchmarks

{
    echo "Benchmarks of $(git rev-parse --short HEAD 2>/dev/null || echo 'this tree') on $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
    "$build/benchmarks/AdapterBenchmarks" --jobs="$jobs" "${args[@]}"
    "$build/benchmarks/AdapterStateBenchmarks" "${args[@]}"
} 2>&1 | tee "$build/benchmarks/results.txt"
