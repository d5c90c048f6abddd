# What the Windows benchmarks share (sourced by run.sh and history.sh): the packages they need, the
# Release builds of both programs, a Wine prefix of their own with its server kept running between
# runs, the generated records, medians and the load average.
#
# The caller sets LINUX_TARGETS and WINDOWS_TARGETS (the build targets it needs) before sourcing;
# MAIN_BUILD and WIN_BUILD name existing build folders to use instead of building.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="$root/bench/out"
seed=${SEED:-1}

"$root/tools/install-deps.sh" g++-mingw-w64-x86-64-posix wine64 time curl >&2

mkdir -p "$out"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
main_build=${MAIN_BUILD:-}
win_build=${WIN_BUILD:-}
echo "Building (Release) ..." >&2
if [ -z "$main_build" ]; then
  main_build="$out/build-main"
  cmake -S "$root" -B "$main_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$main_build" --target $LINUX_TARGETS -j "$jobs" >/dev/null
fi
if [ -z "$win_build" ]; then
  win_build="$out/build-windows"
  cmake -S "$root" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW64.cmake" >/dev/null
  cmake --build "$win_build" --target $WINDOWS_TARGETS -j "$jobs" >/dev/null
fi
gen="$main_build/tools/korzuv-gen"

# windows_program NAME: the path of NAME.exe, preferably in the portable program folder.
windows_program() {
  local exe
  exe=$(find "$win_build" -name "$1.exe" -path "*Zuvraview*" | head -n 1)
  [ -n "$exe" ] || exe=$(find "$win_build" -name "$1.exe" | head -n 1)
  [ -n "$exe" ] || { echo "no $1.exe in $win_build" >&2; exit 1; }
  echo "$exe"
}

# A Wine prefix of the benchmark's own, its server kept running between the runs. The programs
# open the browser at their address: Wine's browser helper is switched off, so no host browser
# starts; command lines are read in the locale's character set.
export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="winebrowser.exe=d"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1 || true # already running: kept
"$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
# Scratch files (the answers fetched) in memory where there is such a folder, so that writing them
# costs the client little and the same for both programs.
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
# Jobs the caller starts in the background (servers) are ended with the Wine server.
bench_cleanup() {
  local pids
  pids=$(jobs -p)
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  wait 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap bench_cleanup EXIT

# record NAME KORZUV-GEN-OPTIONS...: the path of a generated record, made again when missing or
# older than the generator.
record() {
  local file="$out/record-$1-seed$seed.korzuv"
  shift
  if [ ! -f "$file" ] || [ "$gen" -nt "$file" ]; then
    echo "Generating $file ..." >&2
    "$gen" "$@" --seed "$seed" -o "$file" >/dev/null
  fi
  echo "$file"
}

# windows_path FILE: the name under which Wine's programs see a Linux file.
windows_path() { echo "Z:$(echo "$1" | tr / '\\')"; }

median() { # FILE column: the median of a column of numbers
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" 'BEGIN { print r <= 1.3 ? "met" : "MISSED" }'; }

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)
