#!/usr/bin/env bash
# The parse benchmark: `korzuv check FILE` (the program's whole indexing of a record) against
#   (a) `cat FILE > /dev/null`, the system's own way of reading a file through,
#   (b) reading the same file in 1 MiB blocks and discarding it (the floor), and
#   (c) simdjson's On-Demand API visiting every value of the same document,
# on generated records of 100 MB and 1 GB, with the peak resident memory of each program and the
# load average of the machine before and after. Every figure and ratio comes from this one run.
#
# korzuv maps the record 16 MiB at a time (docs/record-store.md): its peak resident memory
# includes the file's pages it has mapped, which belong to the system's file cache and are not
# the program's own. Its private memory is therefore at most its peak resident memory.
#
#   bench/parse/run.sh                 100M and 1G records, 5 runs each (median)
#   RUNS=3 SIZES="20M 100M" bench/parse/run.sh
#   bench/parse/run.sh --keep          keep the records over 1 GB (deleted by default)
#   MAIN_BUILD=build bench/parse/run.sh   use korzuv and korzuv-gen of an existing build
#
# It installs what it needs (Debian packages, as root or through sudo), builds korzuv and
# korzuv-gen in bench/out/build-main and the peers in bench/out/build-peers, and writes the
# records to bench/out/ (ignored by git).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/bench/out"
runs=${RUNS:-5}
sizes=(${SIZES:-100M 1G})
seed=${SEED:-1}
keep=0
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    *) echo "usage: bench/parse/run.sh [--keep]  (env RUNS, SIZES, SEED)" >&2; exit 2 ;;
  esac
done

# --- what the benchmark needs ---------------------------------------------------------------
missing=()
for p in build-essential cmake ninja-build libsimdjson-dev time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q >&2
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

mkdir -p "$out"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
main_build=${MAIN_BUILD:-}
echo "Building (Release) ..." >&2
if [ -z "$main_build" ]; then
  main_build="$out/build-main"
  cmake -S "$root" -B "$main_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$main_build" --target korzuv korzuv-gen -j "$jobs" >/dev/null
fi
cmake -S "$root/bench/parse" -B "$out/build-peers" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/build-peers" -j "$jobs" >/dev/null

korzuv="$main_build/tools/korzuv"
gen="$main_build/tools/korzuv-gen"
floor="$out/build-peers/read-floor"
walk="$out/build-peers/simdjson-walk"

# --- records --------------------------------------------------------------------------------
# A record is made again when it is missing or older than the generator.
record() {
  local size=$1 file="$out/record-$1-seed$seed.korzuv"
  if [ ! -f "$file" ] || [ "$gen" -nt "$file" ]; then
    echo "Generating $file ..." >&2
    "$gen" --target-size "$size" --seed "$seed" -o "$file"
  fi
  echo "$file"
}

tiny=$(record 5K)
files=()
for size in "${sizes[@]}"; do files+=("$(record "$size")"); done

# --- measuring ------------------------------------------------------------------------------
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run NAME PROGRAM ARGS...: one timed run; appends "nanoseconds peak-KiB cpu-seconds" to
# $tmp/NAME (cpu: user + system).
run() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  if ! /usr/bin/time -f "%M %U %S" -o "$tmp/rss" "$@" >/dev/null 2>"$tmp/stderr"; then
    echo "FAILED: $*" >&2
    cat "$tmp/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  echo "$((end - start)) $(tail -n 1 "$tmp/rss" | awk '{ print $1, $2 + $3 }')" >>"$tmp/$name"
}

median() { # column of $tmp/NAME
  sort -n -k"$2" "$tmp/$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

programs=(cat floor korzuv simdjson)
command_of() {
  case "$1" in
    cat) echo "cat" ;;
    floor) echo "$floor" ;;
    korzuv) echo "$korzuv check" ;;
    simdjson) echo "$walk" ;;
  esac
}
label_of() {
  case "$1" in
    cat) echo "cat FILE > /dev/null" ;;
    floor) echo "read 1 MiB blocks (floor)" ;;
    korzuv) echo "korzuv check (Parse)" ;;
    simdjson) echo "simdjson On-Demand walk" ;;
  esac
}

# The baseline resident memory of each program, on a 5 KB record.
for p in "${programs[@]}"; do
  for _ in 1 2 3; do run "base-$p" $(command_of "$p") "$tiny"; done
done

verdict() { # value op target
  awk -v v="$1" -v t="$3" -v op="$2" 'BEGIN { ok = (op == ">=") ? (v >= t) : (op == "<=") ? (v <= t) : (v < t); print ok ? "met" : "MISSED" }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)

echo
printf "parse benchmark: %d runs per program and file, median; page cache warm; %s\n" "$runs" \
  "$(nproc) cores"
printf "simdjson %s, kernel %s\n" "$(dpkg-query -W -f='${Version}' libsimdjson-dev)" \
  "$("$walk" "$tiny" | sed 's/.*, //')"
printf "process start-up (5 KB record, median): cat %s ms, floor %s ms, korzuv %s ms, simdjson %s ms\n" \
  "$(awk -v n="$(median base-cat 1)" 'BEGIN { printf "%.1f", n / 1e6 }')" \
  "$(awk -v n="$(median base-floor 1)" 'BEGIN { printf "%.1f", n / 1e6 }')" \
  "$(awk -v n="$(median base-korzuv 1)" 'BEGIN { printf "%.1f", n / 1e6 }')" \
  "$(awk -v n="$(median base-simdjson 1)" 'BEGIN { printf "%.1f", n / 1e6 }')"
summary=()
for i in "${!sizes[@]}"; do
  size=${sizes[$i]}
  file=${files[$i]}
  bytes=$(stat -c %s "$file")
  # Warm the page cache and check that every program accepts the record.
  cat "$file" >/dev/null
  "$korzuv" check "$file" >"$tmp/check" || { echo "korzuv refused $file" >&2; exit 1; }
  "$walk" "$file" >"$tmp/walk" || { echo "simdjson refused $file" >&2; exit 1; }
  # Runs interleave the programs so that a busy moment of the machine hits all of them alike.
  for _ in $(seq "$runs"); do
    for p in "${programs[@]}"; do run "$size-$p" $(command_of "$p") "$file"; done
  done

  echo
  printf "%s: %s bytes  (%s)\n" "$(basename "$file")" "$bytes" "$(tail -n 1 "$tmp/check")"
  printf "  %-28s %10s %9s %9s %12s %14s\n" "program" "seconds" "GB/s" "cpu s" "peak RSS" \
    "beyond base"
  for p in "${programs[@]}"; do
    ns=$(median "$size-$p" 1)
    kib=$(median "$size-$p" 2)
    cpu=$(median "$size-$p" 3)
    base=$(median "base-$p" 2)
    extra=$((kib > base ? kib - base : 0))
    gbs=$(awk -v b="$bytes" -v n="$ns" 'BEGIN { printf "%.2f", b / n }')
    eval "gbs_$p=$gbs; extra_$p=$extra; kib_$p=$kib; cpu_$p=$cpu"
    printf "  %-28s %10.3f %9s %9.2f %9.1f MB %11.1f MB\n" "$(label_of "$p")" \
      "$(awk -v n="$ns" 'BEGIN { print n / 1e9 }')" "$gbs" "$cpu" \
      "$(awk -v k="$kib" 'BEGIN { print k * 1024 / 1e6 }')" \
      "$(awk -v k="$extra" 'BEGIN { print k * 1024 / 1e6 }')"
  done
  # a / b; "n/a" where b is 0 (processor time below the 10 ms that time(1) counts in).
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
  vs_cat=$(ratio "$gbs_korzuv" "$gbs_cat")
  vs_cat_cpu=$(ratio "$cpu_cat" "$cpu_korzuv")
  vs_floor=$(ratio "$gbs_korzuv" "$gbs_floor")
  vs_simdjson=$(ratio "$gbs_korzuv" "$gbs_simdjson")
  peak_mib=$(awk -v k="$kib_korzuv" 'BEGIN { printf "%.1f", k / 1024 }')
  printf "  Parse / cat                    %8sx   (target >= 1.0)   %s\n" "$vs_cat" \
    "$(verdict "$vs_cat" ">=" 1)"
  printf "  Parse / cat, processor time    %8sx   (cat's cpu seconds / korzuv's)\n" "$vs_cat_cpu"
  printf "  Parse / 1 MiB reads            %8sx\n" "$vs_floor"
  printf "  Parse / simdjson On-Demand     %8sx   (target >= 3)     %s\n" "$vs_simdjson" \
    "$(verdict "$vs_simdjson" ">=" 3)"
  printf "  Parse peak RSS                 %8s MiB (target <= 64; mapped file pages included) %s\n" \
    "$peak_mib" "$(verdict "$peak_mib" "<=" 64)"
  summary+=("$size: ${vs_cat}x cat, ${vs_floor}x 1 MiB reads, ${vs_simdjson}x simdjson, peak RSS ${peak_mib} MiB")

  if [ "$keep" -eq 0 ] && [ "$bytes" -gt 1000000000 ]; then
    rm -f "$file"
    echo "  (deleted $(basename "$file"); --keep keeps it)"
  fi
done
echo
printf "summary: %s\n" "${summary[@]}"
printf "load average (1, 5, 15 min): %s before, %s after\n" "$load_before" "$(load)"
