#!/usr/bin/env bash
# The long reliability runs, by hand: under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (build/asan), the repetition tests with CYCLES cycles of
# each product (1000) and every fuzz target for FUZZ_SECONDS seconds (600). The test
# command runs the same with 200 cycles and 20 seconds. The figures (cycles, memory,
# fuzz executions) land in build/asan/long-runs.log.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs="${JOBS:-$(nproc)}"
log=build/asan/long-runs.log

cmake --preset asan -DADAPTER_FUZZ_SECONDS="${FUZZ_SECONDS:-600}"
cmake --build --preset asan -j "$jobs"

run=(env RELIABILITY_CYCLES="${CYCLES:-1000}" ctest --preset asan -j "$jobs" -V -R '^(Reliability|Fuzz)\.')

if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi

"${run[@]}" 2>&1 | tee "$log"

echo
echo "Figures:"
grep -E "cycles in|growth after warm-up|Done [0-9]+ runs|stat::number_of_executed_units|tests passed" "$log" | sed 's/^[0-9]*: //'
