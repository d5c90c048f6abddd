#!/usr/bin/env bash
# Benchmark of the HTTP server component against nginx on loopback, measured in the same run.
#
# Both serve a 2 KB answer and a 50 MB answer (the component from memory, nginx the same bytes
# from files); wrk sends "Connection: close" requests. Printed: requests per second at
# concurrency 1, 8 and 64 for the small answer, MB/s for the large one, and the ratio of the
# component to nginx for each. Installs nginx and wrk (Debian packages) when they are missing.
#
#   bench/http/run.sh [seconds-per-run]        (default 5)
#   STACKS="256 8192" bench/http/run.sh        also compare peer-thread stack sizes (KiB)
#   SERVER_BIN=path/to/http_bench_server ...   use a server built elsewhere
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-5}
stacks=${STACKS:-256}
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

if [ -n "${SERVER_BIN:-}" ]; then
  server_bin=$SERVER_BIN # an already built http_bench_server
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target http_bench_server -j 2 >/dev/null
  server_bin=$(find "$build" -name http_bench_server -type f -perm -u+x | head -n 1)
fi

work=$(mktemp -d)
chmod 755 "$work" # nginx's workers run as an unprivileged user and must read the files
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The same bytes for both servers.
mkdir -p "$work/www"
head -c 2048 /dev/zero | tr '\0' 's' > "$work/www/small"
head -c $((50 * 1024 * 1024)) /dev/zero | tr '\0' 'L' > "$work/www/large"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

nginx_port=$(free_port)
cat > "$work/nginx.conf" <<CONF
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
mkdir -p "$work/tmp"
"$nginx_bin" -c "$work/nginx.conf" -p "$work" &
pids+=($!)

start_component() { # stack KiB -> sets comp_port, comp_pid
  coproc COMP { "$server_bin" --stack-kib "$1"; }
  read -r comp_port <&"${COMP[0]}"
  comp_pid=$COMP_PID
  pids+=("$comp_pid")
}

wait_port() {
  for _ in $(seq 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$1/small" && return 0
    sleep 0.05
  done
  echo "server on port $1 did not answer /small with 200" >&2
  exit 1
}

# run <port> <path> <connections> -> "requests/s MB/s errors"
run() {
  local threads=$(( $3 < 2 ? 1 : 2 ))
  local out
  out=$(wrk -t "$threads" -c "$3" -d "${seconds}s" -s "$here/report.lua" "http://127.0.0.1:$1$2" | grep '^RESULT')
  python3 - "$out" <<'PY'
import sys
f = dict(kv.split('=') for kv in sys.argv[1].split()[1:])
secs = int(f['duration_us']) / 1e6
print(f"{int(f['requests']) / secs:.0f} {int(f['bytes']) / secs / 1e6:.1f} {f['errors']}")
PY
}

wait_port "$nginx_port"
printf 'loopback, %ss per run, wrk with "Connection: close"; nginx %s\n\n' "$seconds" \
  "$("$nginx_bin" -v 2>&1 | sed 's/.*nginx\///')"
printf '%-28s %12s %12s %8s\n' "case" "component" "nginx" "ratio"
for stack in $stacks; do
  start_component "$stack"
  wait_port "$comp_port"
  label="stack ${stack} KiB"
  for c in 1 8 64; do
    read -r crps _ cerr < <(run "$comp_port" /small "$c")
    read -r nrps _ nerr < <(run "$nginx_port" /small "$c")
    printf '%-28s %10s/s %10s/s %8s   (errors %s / %s)\n' "2 KB, c=$c, $label" "$crps" "$nrps" \
      "$(python3 -c "print(f'{$crps/$nrps:.2f}')")" "$cerr" "$nerr"
  done
  for c in 1 8; do
    read -r _ cmbs cerr < <(run "$comp_port" /large "$c")
    read -r _ nmbs nerr < <(run "$nginx_port" /large "$c")
    printf '%-28s %9s MB/s %8s MB/s %6s   (errors %s / %s)\n' "50 MB, c=$c, $label" "$cmbs" "$nmbs" \
      "$(python3 -c "print(f'{$cmbs/$nmbs:.2f}')")" "$cerr" "$nerr"
  done
  kill "$comp_pid" 2>/dev/null || true
  wait "$comp_pid" 2>/dev/null || true
done
