#!/usr/bin/env bash
# Start-up and concurrency of the whole program on a generated 1 GB record (size: SIZE=1G; the
# generator chooses the hives and years for the size, as for any record it writes).
#   1. start of the headless program to the first complete history answer, against
#      `korzuv check` of the same file (the indexing alone), medians of RUNS=7 runs taken in
#      turns: target <= 1.1x
#   2. 8 history answers of different hives at once, against the same 8 one after another
#      (curl to /dev/null, wall time, median of RUNS): target <= 0.75x
set -euo pipefail
cd "$(dirname "$0")/../.."
size=${SIZE:-1G}
build=build-bench
tools/install-deps.sh curl >/dev/null
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build $build --target zuvraview korzuv korzuv-gen >/dev/null
mkdir -p bench/out
record=bench/out/app-$size.korzuv
[ -f "$record" ] || $build/tools/korzuv-gen --target-size "$size" --seed 7 -o "$record"
cat "$record" >/dev/null # warm the page cache
exec python3 bench/app/measure.py "$build/zuvraview" "$build/tools/korzuv" "$record"
