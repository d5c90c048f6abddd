#!/usr/bin/env bash
# Speed of the HTTP side against nginx on loopback, measured in the same run, case by case, the
# two servers in turns.
#
# The program: `zuvraview --headless` on a generated record answers a 2 KB file of its web folder
# (/ajax-loader.gif, through the router and the file answers) and the 50 MB history of one hive
# (/index.php?r=dbget/history&hiveid=1, the data API); nginx serves the same bytes as files.
# The bare server: `http_bench_server`, the server component alone with a 2 KB answer built per
# request and a 50 MB answer from memory; nginx serves the same bytes as files.
#
# wrk sends "Connection: close" requests with 2 threads. Printed: answers per second at 1, 8 and
# 64 clients for the small answer (1 client with a busy loop on a second core) with the processor
# time each server spent per answer (user and system, from /proc: the figure a busy machine moves
# least), MB/s for the large one at 1 and 8 clients, the median time to the first byte of the
# large answer, the ratio to nginx for each, and the load average before and after. Installs nginx and wrk (Debian
# packages) when they are missing.
#
#   bench/http/run.sh [seconds-per-run]        (default 5)
#   ROUNDS=3 bench/http/run.sh                 repeat every case three times
#   ONLY=program | ONLY=bare                   one of the two parts
#   PAIRS=7                                    the large answers: seven runs of each server in
#                                              turns, their medians (a single download's speed
#                                              moves by a tenth with where the scheduler puts it)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-5}
rounds=${ROUNDS:-1}
large_pairs=${PAIRS:-1}
only=${ONLY:-}
build=${BUILD_DIR:-$root/build-bench-http}

need=()
command -v wrk >/dev/null || need+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target http_bench_server zuvraview korzuv-gen web -j 2 >/dev/null
server_bin=$(find "$build" -name http_bench_server -type f -perm -u+x | head -n 1)

# A record with two hives whose histories are about 50 MB each.
mkdir -p "$root/bench/out"
record=$root/bench/out/http-history.korzuv
[ -f "$record" ] || "$build/tools/korzuv-gen" --hives 2 --years 37 --seed 7 -o "$record" >/dev/null

work=$(mktemp -d)
chmod 755 "$work" # nginx's workers run as an unprivileged user and must read the files
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

wait_url() {
  for _ in $(seq 200); do
    curl -sf -o /dev/null "$1" && return 0
    sleep 0.05
  done
  echo "no answer 200 from $1" >&2
  exit 1
}

# The program, headless, with a home of its own.
mkdir -p "$work/home"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
  "$build/zuvraview" --headless "$record" >"$work/program.out" 2>"$work/program.err" &
pids+=($!)
program_pid=$!
for _ in $(seq 200); do
  [ -s "$work/program.out" ] && break
  sleep 0.05
done
read -r program_address <"$work/program.out"
program_address=${program_address/localhost/127.0.0.1} # it listens on 127.0.0.1 only
history_path="/index.php?r=dbget/history&hiveid=1"
wait_url "$program_address/ajax-loader.gif"
wait_url "$program_address$history_path"

# The bare server.
coproc BARE { exec "$server_bin"; }
pids+=("$BARE_PID")
read -r bare_port <&"${BARE[0]}"
bare_address="http://127.0.0.1:$bare_port"

# nginx with the same bytes as files.
mkdir -p "$work/www" "$work/tmp"
cp "$build/web/ajax-loader.gif" "$work/www/ajax-loader.gif"
curl -sf -o "$work/www/history.json" "$program_address$history_path"
head -c 2048 /dev/zero | tr '\0' 's' >"$work/www/small"
head -c $((50 * 1024 * 1024)) /dev/zero | tr '\0' 'L' >"$work/www/large"
nginx_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
daemon off;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF
"$nginx_bin" -c "$work/nginx.conf" -p "$work" &
pids+=($!)
nginx_pid=$!
nginx_address="http://127.0.0.1:$nginx_port"
wait_url "$nginx_address/small"

# run <url> <connections> -> "answers/s MB/s errors"
run() {
  local threads=$(($2 < 2 ? 1 : 2))
  local out
  out=$(wrk -t "$threads" -c "$2" -d "${seconds}s" -s "$here/report.lua" "$1" | grep '^RESULT')
  python3 - "$out" <<'PY'
import sys
f = dict(kv.split('=') for kv in sys.argv[1].split()[1:])
secs = int(f['duration_us']) / 1e6
print(f"{int(f['requests']) / secs:.0f} {int(f['bytes']) / secs / 1e6:.1f} {f['errors']}")
PY
}

# first_byte <url> -> median milliseconds to the first byte over 15 fetches
first_byte() {
  for _ in $(seq 15); do
    curl -s -o /dev/null -w '%{time_starttransfer}\n' "$1"
  done | sort -n | sed -n 8p | python3 -c 'import sys; print(f"{float(sys.stdin.read()) * 1000:.2f}")'
}

# cpu_seconds <pid>... -> user + system time of the processes (all their threads, ended ones
# included) and of their child processes that still run (nginx's workers)
cpu_seconds() {
  local all=("$@") pid
  for pid in "$@"; do
    all+=($(ps -o pid= --ppid "$pid" || true))
  done
  for pid in "${all[@]}"; do cat "/proc/$pid/stat"; done 2>/dev/null |
    python3 -c 'import os, sys
# utime and stime, fields 14 and 15, counted after the name in brackets
ticks = sum(int(f[11]) + int(f[12]) for f in (l.rsplit(")", 1)[1].split() for l in sys.stdin))
print(ticks / os.sysconf("SC_CLK_TCK"))'
}

# measured <pid> <url> <connections> -> "answers/s MB/s errors processor-microseconds-per-answer"
measured() {
  local before after rps mbs err
  before=$(cpu_seconds "$1")
  read -r rps mbs err < <(run "$2" "$3")
  after=$(cpu_seconds "$1")
  echo "$rps $mbs $err $(python3 -c "print(f'{($after - $before) * 1e6 / max($rps * $seconds, 1):.0f}')")"
}

ratio() { python3 -c "print(f'{$1/$2:.2f}')"; }

# compare <label> <server pid> <server url> <nginx url>
compare() {
  local label=$1 pid=$2 server=$3 peer=$4 busy=""
  for c in 1 8 64; do
    local name="2 KB, c=$c"
    if [ "$c" = 1 ]; then
      # One client while a second core is kept busy.
      (while :; do :; done) &
      busy=$!
      name="2 KB, c=1, busy core"
    fi
    read -r srps _ serr scpu < <(measured "$pid" "$server$small_path" "$c")
    read -r nrps _ nerr ncpu < <(measured "$nginx_pid" "$peer/$small_file" "$c")
    [ -z "$busy" ] || { kill "$busy"; wait "$busy" 2>/dev/null || true; busy=""; }
    printf '%-8s %-22s %9s/s %9s/s %6s   (errors %s / %s; %s / %s us/answer, %s)\n' "$label" \
      "$name" "$srps" "$nrps" "$(ratio "$srps" "$nrps")" "$serr" "$nerr" "$scpu" "$ncpu" \
      "$(ratio "$scpu" "$ncpu")"
  done
  for c in 1 8; do
    # PAIRS runs of each server in turns: the medians, and the range of the pairs' ratios.
    local pairs=() serr nerr
    for _ in $(seq "$large_pairs"); do
      read -r _ smbs serr < <(run "$server$large_path" "$c")
      read -r _ nmbs nerr < <(run "$peer/$large_file" "$c")
      pairs+=("$smbs $nmbs")
    done
    read -r smbs nmbs r spread < <(printf '%s\n' "${pairs[@]}" | python3 -c '
import statistics, sys
pairs = [tuple(map(float, l.split())) for l in sys.stdin]
ratios = sorted(s / n for s, n in pairs)
spread = f"ratios_{ratios[0]:.2f}-{ratios[-1]:.2f}" if len(ratios) > 1 else "-"
print(f"{statistics.median(s for s, _ in pairs):.1f} {statistics.median(n for _, n in pairs):.1f}",
      f"{statistics.median(ratios):.2f} {spread}")')
    printf '%-8s %-22s %7s MB/s %7s MB/s %4s   (errors %s / %s; %s)\n' "$label" "50 MB, c=$c" "$smbs" \
      "$nmbs" "$r" "$serr" "$nerr" "${spread//_/ }"
  done
  local sfb nfb
  sfb=$(first_byte "$server$large_path")
  nfb=$(first_byte "$peer/$large_file")
  printf '%-8s %-22s %9s ms %9s ms %6s\n' "$label" "50 MB, first byte" "$sfb" "$nfb" "$(ratio "$sfb" "$nfb")"
}

history_size=$(stat -c %s "$work/www/history.json")
printf 'loopback, %ss per run, wrk -t2 with "Connection: close"; nginx %s; history %s bytes\n' \
  "$seconds" "$("$nginx_bin" -v 2>&1 | sed 's/.*nginx\///')" "$history_size"
printf 'load average before: %s\n\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-22s %11s %11s %6s\n' "server" "case" "it" "nginx" "ratio"
for round in $(seq "$rounds"); do
  if [ "$only" != bare ]; then
    small_path=/ajax-loader.gif small_file=ajax-loader.gif
    large_path=$history_path large_file=history.json
    compare program "$program_pid" "$program_address" "$nginx_address"
  fi
  if [ "$only" != program ]; then
    small_path=/small small_file=small large_path=/large large_file=large
    compare bare "$BARE_PID" "$bare_address" "$nginx_address"
  fi
  printf 'load average after round %s: %s\n' "$round" "$(cut -d' ' -f1-3 /proc/loadavg)"
done
