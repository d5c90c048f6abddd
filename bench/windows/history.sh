#!/usr/bin/env bash
# The Windows build's history answers against the Linux build's: `zuvraview.exe --headless` under
# Wine and `zuvraview --headless`, both on the same generated record (two hives, the history of
# hive 1 over 13 MB), on the same machine. curl fetches /index.php?r=dbget/history&hiveid=1 from
# each, a new connection per fetch:
#   - one at a time, the two programs in turns; the time compared is curl's whole transfer;
#   - PARALLEL fetches at once (one curl with parallel transfers), the two programs in turns; the
#     time compared is the wall time until the last of them has arrived.
# Every answer must be 200 with a body byte for byte the same as the Linux program's first answer.
# Printed: the medians and ranges, the ratio Windows / Linux of each (target <= 1.3), the load
# average of the machine before and after. Wine's start-up is not measured: the servers are
# started once and asked once each before the measured fetches.
#
#   bench/windows/history.sh                       RUNS=15 one at a time, ROUNDS=7 of PARALLEL=4
#   RUNS=30 ROUNDS=10 PARALLEL=8 bench/windows/history.sh
#   YEARS=20 bench/windows/history.sh              a longer history (about 1.35 MB a year)
#   MAIN_BUILD=build WIN_BUILD=build-windows bench/windows/history.sh   use existing builds
#
# Builds, installs and writes as run.sh beside it does (common.sh).
set -euo pipefail

runs=${RUNS:-15}
rounds=${ROUNDS:-7}
parallel=${PARALLEL:-4}
years=${YEARS:-10}
LINUX_TARGETS="zuvraview korzuv-gen" WINDOWS_TARGETS="zuvraview"
source "$(dirname "$0")/common.sh"
zuvraview="$main_build/zuvraview"
zuvraview_exe=$(windows_program zuvraview)
file=$(record "history-${years}y" --hives 2 --years "$years")
target="/index.php?r=dbget/history&hiveid=1"

# start NAME RECORD COMMAND...: starts COMMAND --headless RECORD in the background and sets
# NAME_url to the history's address at the address it prints. The programs answer only requests
# for localhost (Host header); curl is told to find localhost at 127.0.0.1, where they listen.
start() {
  local name=$1 record=$2
  shift 2
  "$@" --headless "$record" >"$tmp/$name.out" 2>"$tmp/$name.err" &
  local address=""
  for _ in $(seq 600); do
    read -r address <"$tmp/$name.out" || true
    address=${address%$'\r'} # the Windows program ends its lines with CR LF
    [ -n "$address" ] && break
    sleep 0.05
  done
  case "$address" in
    http://localhost:*) ;;
    *) echo "$name printed '$address'" >&2; cat "$tmp/$name.err" >&2; exit 1 ;;
  esac
  printf -v "${name}_url" "%s" "$address$target"
  printf -v "${name}_resolve" "%s" "localhost:${address##*:}:127.0.0.1"
}

mkdir -p "$tmp/home"
start linux "$file" env -u DISPLAY -u WAYLAND_DISPLAY HOME="$tmp/home" \
  XDG_CONFIG_HOME="$tmp/home/config" LC_ALL=C.UTF-8 "$zuvraview"
start windows "$(windows_path "$file")" env LC_ALL=C.UTF-8 "$wine" "$zuvraview_exe"

# check OUTPUT-FILE STATUS SIZE: the answer was 200 and its body is the Linux program's first one.
check() {
  if [ "$2" != 200 ] || [ "$3" != "$expected_size" ] || ! cmp -s "$1" "$tmp/expected"; then
    echo "WRONG ANSWER: status $2, $3 bytes (expected 200, $expected_size bytes)" >&2
    exit 1
  fi
}

# fetch NAME CURL-ARGUMENTS...: curl on NAME's history; the arguments come before the address,
# which is given once per -o they hold.
fetch() {
  local url="${1}_url" resolve="${1}_resolve" args=() previous=""
  shift
  for arg in "$@"; do
    args+=("$arg")
    if [ "$previous" = -o ]; then args+=("${!url}"); fi
    previous=$arg
  done
  curl -s --no-progress-meter --resolve "${!resolve}" "${args[@]}"
}

# first NAME OUTPUT-FILE: the first answer, asked again until it is 200 (while the record is
# indexed); its status.
first() {
  local status=""
  for _ in $(seq 600); do
    status=$(fetch "$1" -w '%{http_code}' -o "$2" || true)
    [ "$status" = 200 ] && break
    sleep 0.1
  done
  echo "$status"
}

# The first answers: the record is indexed by then, the pages are in the cache, and the Linux
# answer is the one every other must equal.
status=$(first linux "$tmp/expected")
expected_size=$(stat -c %s "$tmp/expected" 2>/dev/null || echo 0)
if [ "$status" != 200 ] || [ "$expected_size" -lt 13000000 ]; then
  echo "the Linux program answered $status with $expected_size bytes (wanted 200, >= 13 MB)" >&2
  exit 1
fi
status=$(first windows "$tmp/got")
check "$tmp/got" "$status" "$(stat -c %s "$tmp/got" 2>/dev/null || echo 0)"

# one NAME: one fetch; appends its milliseconds to $tmp/one-NAME.
one() {
  local name=$1 line
  line=$(fetch "$name" -w '%{http_code} %{size_download} %{time_total}' -o "$tmp/got")
  set -- $line
  check "$tmp/got" "$1" "$2"
  awk -v s="$3" 'BEGIN { printf "%.1f\n", s * 1000 }' >>"$tmp/one-$name"
}

# many NAME: PARALLEL fetches at once; appends the milliseconds until the last arrived.
many() {
  local name=$1 outputs=() start end i
  for i in $(seq "$parallel"); do outputs+=(-o "$tmp/got$i"); done
  start=$(date +%s%N)
  fetch "$name" -Z --parallel-immediate --parallel-max "$parallel" \
    -w '%{http_code} %{size_download} %{filename_effective}\n' "${outputs[@]}" >"$tmp/many"
  end=$(date +%s%N)
  [ "$(wc -l <"$tmp/many")" -eq "$parallel" ] || { echo "a parallel fetch failed" >&2; exit 1; }
  while read -r status size output; do check "$output" "$status" "$size"; done <"$tmp/many"
  echo "$(( (end - start) / 100000 ))" | awk '{ printf "%.1f\n", $1 / 10 }' >>"$tmp/many-$name"
}

for _ in $(seq "$runs"); do
  for name in linux windows; do one "$name"; done
done
for _ in $(seq "$rounds"); do
  for name in linux windows; do many "$name"; done
done

range() { sort -n "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }

echo
printf "Windows history benchmark: zuvraview.exe --headless under %s against zuvraview --headless\n" \
  "$("$wine" --version 2>/dev/null)"
printf "%s: %s bytes; the history of hive 1: %s bytes; %s cores\n" "$(basename "$file")" \
  "$(stat -c %s "$file")" "$expected_size" "$(nproc)"
summary=()
for kind in one many; do
  if [ "$kind" = one ]; then
    printf "\n  one fetch at a time, %d each (curl's transfer time, median and range)\n" "$runs"
  else
    printf "\n  %d fetches at once, %d rounds each (until the last arrived, median and range)\n" \
      "$parallel" "$rounds"
  fi
  for name in linux windows; do
    ms=$(median "$tmp/$kind-$name" 1)
    printf -v "ms_$name" "%s" "$ms"
    label=$([ "$name" = linux ] && echo "zuvraview (Linux build)" || echo "zuvraview.exe (Wine)")
    count=$([ "$kind" = one ] && echo 1 || echo "$parallel")
    printf "    %-26s %9s ms %9s MB/s   range %s ms\n" "$label" "$ms" \
      "$(awk -v b="$expected_size" -v n="$count" -v m="$ms" 'BEGIN { printf "%.0f", b * n / m / 1e3 }')" \
      "$(range "$tmp/$kind-$name")"
  done
  r=$(ratio "$ms_windows" "$ms_linux")
  printf "    Windows / Linux            %9sx   (target <= 1.3)   %s\n" "$r" "$(verdict "$r")"
  summary+=("$([ "$kind" = one ] && echo "one at a time" || echo "$parallel at once"): ${r}x")
done
echo
printf "summary: Windows / Linux, history of %s bytes: %s; %s\n" "$expected_size" "${summary[0]}" \
  "${summary[1]}"
printf "load average (1, 5, 15 min): %s before, %s after\n" "$load_before" "$(load)"
