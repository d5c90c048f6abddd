#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for a bounded time on a copy
# of its seed corpus. Usage: tests/run-fuzzers.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

# target name and its seed corpus, one pair per line
targets=(
  "fuzz_parse tests/record/fuzz_corpus"
  "fuzz_reader tests/record/fuzz_corpus"
  "http_request_fuzzer tests/http/fuzz_corpus"
)

CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZUV_FUZZ=ON -DZUV_SANITIZE=address -DZUV_WERROR="${ZUV_WERROR:-OFF}" >/dev/null
for pair in "${targets[@]}"; do
  read -r target corpus <<<"$pair"
  cmake --build $build --target "$target" -j "$(nproc)"
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/
  binary=$(find $build -type f -name "$target" -perm -u+x | head -n 1)
  echo "fuzzing $target for $seconds s"
  (cd "$work" && "$OLDPWD/$binary" "$work" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
     -rss_limit_mb=2048 -print_final_stats=1 2>&1 | tail -n 3)
  rm -rf "$work"
done
