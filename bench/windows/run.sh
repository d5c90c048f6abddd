#!/usr/bin/env bash
# The Windows benchmark: the Windows build's `korzuv.exe check FILE`, run under Wine, against the
# Linux build's `korzuv check FILE` on the same generated record on the same machine, runs
# interleaved. The figure compared is the program's own "indexed in N ms" (opening and indexing
# the record), so that Wine's start-up, which a Windows user does not pay, is left out; the
# whole-process times are printed beside it. Every figure and ratio comes from this one run, with
# the load average of the machine before and after.
#
#   bench/windows/run.sh                  300M and 1G records, 5 runs each (median)
#   RUNS=3 SIZES="100M" bench/windows/run.sh
#   MAIN_BUILD=build WIN_BUILD=build-windows bench/windows/run.sh   use existing builds
#
# It installs what it needs (Debian packages, as root or through sudo), builds the Linux korzuv
# and korzuv-gen (Release) in bench/out/build-main and the Windows korzuv.exe (Release) in
# bench/out/build-windows unless given, and writes the records to bench/out/ (ignored by git).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/bench/out"
runs=${RUNS:-5}
sizes=(${SIZES:-300M 1G})
seed=${SEED:-1}

"$root/tools/install-deps.sh" g++-mingw-w64-x86-64-posix wine64 time >&2

mkdir -p "$out"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
main_build=${MAIN_BUILD:-}
win_build=${WIN_BUILD:-}
echo "Building (Release) ..." >&2
if [ -z "$main_build" ]; then
  main_build="$out/build-main"
  cmake -S "$root" -B "$main_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$main_build" --target korzuv korzuv-gen -j "$jobs" >/dev/null
fi
if [ -z "$win_build" ]; then
  win_build="$out/build-windows"
  cmake -S "$root" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW64.cmake" >/dev/null
  cmake --build "$win_build" --target korzuv -j "$jobs" >/dev/null
fi
korzuv="$main_build/tools/korzuv"
gen="$main_build/tools/korzuv-gen"
korzuv_exe=$(find "$win_build" -name korzuv.exe -path "*Zuvraview*" | head -n 1)
[ -n "$korzuv_exe" ] || korzuv_exe=$(find "$win_build" -name korzuv.exe | head -n 1)

# A Wine prefix of the benchmark's own, its server kept running between the runs.
export WINEPREFIX="$out/wine" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
tmp=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$tmp"' EXIT

record() {
  local size=$1 file="$out/record-$1-seed$seed.korzuv"
  if [ ! -f "$file" ] || [ "$gen" -nt "$file" ]; then
    echo "Generating $file ..." >&2
    "$gen" --target-size "$size" --seed "$seed" -o "$file" >/dev/null
  fi
  echo "$file"
}

# run NAME PROGRAM ARGS...: one run; appends "indexed-ms wall-ms" to $tmp/NAME.
run() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  if ! LC_ALL=C.UTF-8 "$@" >"$tmp/stdout" 2>"$tmp/stderr"; then
    echo "FAILED: $*" >&2
    cat "$tmp/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  local indexed
  indexed=$(sed -n 's/.*indexed in \([0-9]*\) ms.*/\1/p' "$tmp/stdout")
  echo "$indexed $(( (end - start) / 1000000 ))" >>"$tmp/$name"
}

median() { # NAME column
  sort -n -k"$2" "$tmp/$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)

echo
printf "Windows benchmark: korzuv.exe under %s against korzuv, %d runs each, median; %s cores\n" \
  "$("$wine" --version 2>/dev/null)" "$runs" "$(nproc)"
summary=()
for size in "${sizes[@]}"; do
  file=$(record "$size")
  bytes=$(stat -c %s "$file")
  cat "$file" >/dev/null
  windows_path="Z:$(echo "$file" | tr / '\\')"
  for _ in $(seq "$runs"); do
    run "$size-linux" "$korzuv" check "$file"
    run "$size-windows" "$wine" "$korzuv_exe" check "$windows_path"
  done
  echo
  printf "%s: %s bytes\n" "$(basename "$file")" "$bytes"
  printf "  %-34s %12s %9s %16s\n" "program" "indexed in" "GB/s" "whole process"
  for p in linux windows; do
    ms=$(median "$size-$p" 1)
    wall=$(median "$size-$p" 2)
    eval "ms_$p=$ms"
    label=$([ "$p" = linux ] && echo "korzuv check (Linux build)" || echo "korzuv.exe check (Wine)")
    printf "  %-34s %9s ms %9s %13s ms\n" "$label" "$ms" \
      "$(awk -v b="$bytes" -v m="$ms" 'BEGIN { printf "%.2f", (m > 0) ? b / m / 1e6 : 0 }')" "$wall"
  done
  ratio=$(awk -v w="$ms_windows" -v l="$ms_linux" 'BEGIN { printf "%.2f", w / l }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print r <= 1.3 ? "met" : "MISSED" }')
  printf "  Windows / Linux, indexed in    %6sx   (target <= 1.3)   %s\n" "$ratio" "$verdict"
  summary+=("$size: Windows ${ratio}x Linux")
done
echo
printf "summary: %s\n" "${summary[@]}"
printf "load average (1, 5, 15 min): %s before, %s after\n" "$load_before" "$(load)"
