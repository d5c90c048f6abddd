#!/bin/sh
# The installer in a fresh Wine prefix: a silent install into Program Files, a record in a folder
# named with Czech letters opened through its file type starting the program on it, a silent
# uninstall that leaves the user's settings, and an install into a folder given with /D.
#
#   installer_test.sh WINE64 WINESERVER SETUP.exe BROWSER_RECORDER.exe   (with an X display)
set -eu
wine64=$1 wineserver=$2 setup=$3 recorder=$4
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
# Wine reads the command lines it is given in the locale's character set.
export LC_ALL=C.UTF-8
# No menu entries or file associations written into the real home; no runtime installers.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
wine() { "$wine64" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
# True when the registry holds the key (and, with a third argument, that text in its value).
has_key() { wine reg query "$1" ${2:+/v "$2"} >"$scratch/reg.txt" 2>/dev/null; }
# Waits up to 60 s for a command to succeed.
wait_for() { i=0; until "$@"; do i=$((i + 1)); [ $i -lt 120 ] || return 1; sleep 0.5; done; }

wine wineboot --init >/dev/null 2>&1
c=$WINEPREFIX/drive_c
installed=$c/Program\ Files/Zuvraview
shortcut=$c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Zuvraview.lnk

echo "silent install into Program Files"
wine "$setup" /S
for f in zuvraview.exe korzuv.exe web/index.htm web/favicon.ico Uninstall.exe; do
  [ -f "$installed/$f" ] || fail "not installed: $f"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
has_key 'HKLM\Software\Classes\.korzuv' && grep -q 'Zuvraview.Record' "$scratch/reg.txt" ||
  fail "no file type for .korzuv"
has_key 'HKLM\Software\Classes\Zuvraview.Record\DefaultIcon' &&
  grep -q 'Program Files\\Zuvraview\\zuvraview.exe",0' "$scratch/reg.txt" || fail "no icon"
has_key 'HKLM\Software\Classes\Zuvraview.Record\shell\open\command' &&
  grep -q '"C:\\Program Files\\Zuvraview\\zuvraview.exe" "%1"' "$scratch/reg.txt" ||
  fail "no open command"

echo "a record in a folder named with Czech letters, opened through its file type"
cp "$recorder" "$c/browser_recorder.exe"
wine reg add 'HKLM\Software\Classes\http\shell\open\command' /ve /f \
  /d '"C:\browser_recorder.exe" "C:\browsed.txt" "%1"' >/dev/null
mkdir -p "$c/Včelín Horní Řasnice"
printf '%s' '{"device":{"name":"Úly u lesa","sn":"1"},"hives":[],"history":[]}' \
  >"$c/Včelín Horní Řasnice/Záznam úlu č. 1.korzuv"
wine start 'C:\Včelín Horní Řasnice\Záznam úlu č. 1.korzuv'
# reg prints in the console's code page, where the Czech letters become other bytes (not UTF-8).
last_file() {
  has_key 'HKCU\Software\KOR s.r.o.\Zuvraview\Settings' LastFile &&
    LC_ALL=C grep -qi 'C:\\V.*el.n Horn. .asnice\\Z.znam .lu .\. 1\.korzuv' "$scratch/reg.txt"
}
wait_for last_file || fail "LastFile was not written"
browsed() { grep -qE '^http://localhost:[1-9][0-9]*$' "$c/browsed.txt" 2>/dev/null; }
wait_for browsed || fail "the browser was not opened at the server's address"
address=$(cat "$c/browsed.txt")
curl -s "$address/" | grep -q '<title>Úly u lesa' || fail "the record is not served at $address"
"$wineserver" -k

echo "silent uninstall"
wine "$installed/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait until it has finished.
gone() { [ ! -e "$installed" ]; }
wait_for gone || fail "the program folder is still there"
"$wineserver" -w
[ ! -e "$shortcut" ] || fail "the shortcut is still there"
for key in 'HKLM\Software\Classes\.korzuv' 'HKLM\Software\Classes\Zuvraview.Record' \
           'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zuvraview'; do
  ! has_key "$key" || fail "still in the registry: $key"
done
last_file || fail "the user's settings were removed"

echo "an install into the folder given with /D"
wine "$setup" /S '/D=C:\Apps\Zuvraview'
[ -f "$c/Apps/Zuvraview/zuvraview.exe" ] || fail "/D was not honoured"
[ ! -e "$installed" ] || fail "installed into Program Files despite /D"
echo "PASS"
