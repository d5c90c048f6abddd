#!/usr/bin/env bash
# What checking the record file's stamp on every answer costs: the program of BASE (default: the
# commit just before the check came) and of HEAD (default: the commit that brought it; "." for
# the working tree), built alike and run in turns on the same record, each timing the same
# requests; the ratios are HEAD's over BASE's.
#   1. `korzuv check` of a 100 MB record, 5 runs (indexing, plus the stamps taken around it)
#   2. the start page, the hive list and one small history answer, 400 each, one at a time
#   3. one large history answer (several MB), 30 times
set -euo pipefail
cd "$(dirname "$0")/../.."
base=${BASE:-6d08c96}
head=${HEAD:-73c8a87}
size=${SIZE:-100M}
tools/install-deps.sh >/dev/null
mkdir -p bench/out
for side in base head; do
  rev=$([ $side = base ] && echo "$base" || echo "$head")
  src=.
  if [ "$rev" != . ]; then
    src=bench/out/stamp-$side-src
    [ -d $src ] && git -C $src checkout -q --detach "$rev" || git worktree add --detach $src "$rev" >/dev/null
  fi
  cmake -S $src -B bench/out/stamp-$side -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build bench/out/stamp-$side --target zuvraview korzuv korzuv-gen web >/dev/null
done
record=bench/out/stamp-$size.korzuv
[ -f "$record" ] || bench/out/stamp-head/tools/korzuv-gen --target-size "$size" --seed 7 -o "$record"
cat "$record" >/dev/null # warm the page cache
exec python3 bench/app/stamp_check.py bench/out/stamp-base bench/out/stamp-head "$record"
