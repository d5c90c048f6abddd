#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those that are missing.
# Runs as root, or through sudo otherwise. Extra package names may be given as arguments.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev clang-format
  python3 curl strace
  python3-fusepy  # a file system of failing pages, for the record tests
  qt6-base-dev xvfb xauth
  nodejs chromium poppler-utils
)
# The page's build and tests: npm, unless a nodejs package that brings its own npm is installed.
command -v npm >/dev/null 2>&1 || packages+=(npm)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
