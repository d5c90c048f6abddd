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

runs=${RUNS:-5}
sizes=(${SIZES:-300M 1G})
LINUX_TARGETS="korzuv korzuv-gen" WINDOWS_TARGETS="korzuv"
source "$(dirname "$0")/common.sh"
korzuv="$main_build/tools/korzuv"
korzuv_exe=$(windows_program korzuv)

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

echo
printf "Windows benchmark: korzuv.exe under %s against korzuv, %d runs each, median; %s cores\n" \
  "$("$wine" --version 2>/dev/null)" "$runs" "$(nproc)"
summary=()
for size in "${sizes[@]}"; do
  file=$(record "$size" --target-size "$size")
  bytes=$(stat -c %s "$file")
  cat "$file" >/dev/null
  for _ in $(seq "$runs"); do
    run "$size-linux" "$korzuv" check "$file"
    run "$size-windows" "$wine" "$korzuv_exe" check "$(windows_path "$file")"
  done
  echo
  printf "%s: %s bytes\n" "$(basename "$file")" "$bytes"
  printf "  %-34s %12s %9s %16s\n" "program" "indexed in" "GB/s" "whole process"
  for p in linux windows; do
    ms=$(median "$tmp/$size-$p" 1)
    wall=$(median "$tmp/$size-$p" 2)
    eval "ms_$p=$ms"
    label=$([ "$p" = linux ] && echo "korzuv check (Linux build)" || echo "korzuv.exe check (Wine)")
    printf "  %-34s %9s ms %9s %13s ms\n" "$label" "$ms" \
      "$(awk -v b="$bytes" -v m="$ms" 'BEGIN { printf "%.2f", (m > 0) ? b / m / 1e6 : 0 }')" "$wall"
  done
  ratio=$(ratio "$ms_windows" "$ms_linux")
  printf "  Windows / Linux, indexed in    %6sx   (target <= 1.3)   %s\n" "$ratio" "$(verdict "$ratio")"
  summary+=("$size: Windows ${ratio}x Linux")
done
echo
printf "summary: %s\n" "${summary[@]}"
printf "load average (1, 5, 15 min): %s before, %s after\n" "$load_before" "$(load)"
