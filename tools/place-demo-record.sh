#!/usr/bin/env bash
# Places the demonstration record where Zuvraview looks for it when no record was chosen yet:
# <documents folder>/KOR/Zuvraview/Demo.korzuv. An existing file is left alone.
# Usage: tools/place-demo-record.sh <korzuv-gen program>
set -euo pipefail
generator=$1

documents=""
config=${XDG_CONFIG_HOME:-$HOME/.config}
if [ -f "$config/user-dirs.dirs" ]; then
  # shellcheck disable=SC1091
  documents=$(. "$config/user-dirs.dirs" >/dev/null 2>&1; echo "${XDG_DOCUMENTS_DIR:-}")
fi
[ -n "$documents" ] || documents=$HOME/Documents

target="$documents/KOR/Zuvraview/Demo.korzuv"
if [ -e "$target" ]; then
  echo "Demonstration record: $target"
  exit 0
fi
mkdir -p "$(dirname "$target")"
"$generator" --hives 4 --years 3 --seed 2024 -o "$target.tmp"
mv "$target.tmp" "$target"
echo "Demonstration record placed: $target"
