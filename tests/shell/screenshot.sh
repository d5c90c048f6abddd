#!/bin/sh
# Takes a picture of the real window under Xvfb: screenshot.sh PROGRAM OUTPUT_FOLDER
set -eu
program=$1
out=$2
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
HOME=$scratch XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$out/main-window.png"
test -s "$out/main-window.png"
echo "saved $out/main-window.png"
