#!/bin/sh
# The installer in a fresh Wine prefix, as a Windows user meets it:
#
#  - a silent install into Program Files: files, shortcut, file type, the entry in the list of
#    programs (with its size), the demonstration record placed once and never overwritten;
#  - a record in a folder named with Czech letters opened through its file type;
#  - upgrades while Zuvraview runs: silently (the program is ended cleanly, the install is whole),
#    silently while a copy without a window keeps the files in use (a non-zero exit code, nothing
#    changed, the uninstaller alike), and through the wizard answered by the test (the question,
#    the pages, the program started from the finish page);
#  - uninstalling while it runs; an install with /D= and an upgrade without it into that folder.
#
#   installer_test.sh WINE64 WINESERVER SETUP.exe BROWSER_RECORDER.exe WIZARD_DRIVER.exe
#                     PROGRAM_DIR DEMO_RECORD SHOTS_DIR              (with an X display)
set -eu
wine64=$1 wineserver=$2 setup=$3 recorder=$4 driver=$5 program=$6 demo=$7 shots=$8
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
# The prefix's user folders must not lead into the real home.
export HOME=$scratch/home
mkdir -p "$HOME" "$shots"
# Wine reads the command lines it is given in the locale's character set.
export LC_ALL=C.UTF-8
# No menu entries or file associations written into the real home; no runtime installers.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
wine() { "$wine64" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
# True when the registry holds the key (and, with a second argument, that value).
has_key() { wine reg query "$1" ${2:+/v "$2"} >"$scratch/reg.txt" 2>/dev/null; }
# Waits up to 60 s for a command to succeed.
wait_for() { i=0; until "$@"; do i=$((i + 1)); [ $i -lt 120 ] || return 1; sleep 0.5; done; }
# The program's window is on the X display.
window_shown() { xwininfo -root -tree | grep -q '"Zuvraview": ("zuvraview.exe"'; }
window_gone() { ! window_shown; }
# The install in folder $1 is whole: every file is the one of this version.
whole_install() {
  for f in zuvraview.exe korzuv.exe web/index.htm; do
    cmp -s "$program/$f" "$1/$f" || fail "not this version's file in $1: $f"
  done
  [ -f "$1/Uninstall.exe" ] || fail "no uninstaller in $1"
}
# Appends a mark to the installed programs (Windows ignores what follows the image), so that an
# upgrade shows whether it replaced them.
mark_install() { for f in zuvraview.exe korzuv.exe; do printf 'old' >>"$1/$f"; done; }
marked_install() {
  for f in zuvraview.exe korzuv.exe; do
    [ "$(tail -c 3 "$1/$f")" = old ] || fail "$1/$f was changed"
  done
}

wine wineboot --init >/dev/null 2>&1
c=$WINEPREFIX/drive_c
installed=$c/Program\ Files/Zuvraview
shortcut=$c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Zuvraview.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zuvraview'
documents=$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r' | sed 's/^C:/drive_c/; s/\\/\//g')
demo_placed=$WINEPREFIX/$documents/Documents/KOR/Zuvraview/Demo.korzuv

echo "silent install into Program Files"
wine "$setup" /S || fail "the silent install failed"
whole_install "$installed"
[ -f "$installed/web/favicon.ico" ] || fail "no web folder"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
has_key 'HKLM\Software\Classes\.korzuv' && grep -q 'Zuvraview.Record' "$scratch/reg.txt" ||
  fail "no file type for .korzuv"
has_key 'HKLM\Software\Classes\Zuvraview.Record\DefaultIcon' &&
  grep -q 'Program Files\\Zuvraview\\zuvraview.exe",0' "$scratch/reg.txt" || fail "no icon"
has_key 'HKLM\Software\Classes\Zuvraview.Record\shell\open\command' &&
  grep -q '"C:\\Program Files\\Zuvraview\\zuvraview.exe" "%1"' "$scratch/reg.txt" ||
  fail "no open command"
has_key "$uninstall_key" InstallLocation &&
  grep -q 'C:\\Program Files\\Zuvraview' "$scratch/reg.txt" || fail "no InstallLocation"
# The size of the install in KiB, as the list of programs shows it.
has_key "$uninstall_key" EstimatedSize || fail "no EstimatedSize"
size=$(sed -n 's/.*REG_DWORD *0x\([0-9a-f]*\).*/\1/p' "$scratch/reg.txt")
expected=$(du -sk "$installed" | cut -f1)
[ -n "$size" ] && [ $((0x$size)) -gt $((expected / 2)) ] && [ $((0x$size)) -le $((expected * 2)) ] ||
  fail "EstimatedSize 0x$size KiB for an install of about $expected KiB"

echo "the demonstration record placed once, never overwritten"
cmp -s "$demo" "$demo_placed" || fail "no demonstration record at $demo_placed"
printf 'the user'"'"'s own' >"$demo_placed"
wine "$setup" /S || fail "the second silent install failed"
[ "$(cat "$demo_placed")" = "the user's own" ] || fail "the demonstration record was overwritten"

echo "a record in a folder named with Czech letters, opened through its file type"
cp "$recorder" "$c/browser_recorder.exe"
wine reg add 'HKLM\Software\Classes\http\shell\open\command' /ve /f \
  /d '"C:\browser_recorder.exe" "C:\browsed.txt" "%1"' >/dev/null
mkdir -p "$c/Včelín Horní Řasnice"
printf '%s' '{"device":{"name":"Úly u lesa","sn":"1"},"hives":[],"history":[]}' \
  >"$c/Včelín Horní Řasnice/Záznam úlu č. 1.korzuv"
mark_install "$installed"
wine start 'C:\Včelín Horní Řasnice\Záznam úlu č. 1.korzuv'
# reg prints in the console's code page, where the Czech letters become other bytes (not UTF-8).
last_file() {
  has_key 'HKCU\Software\KOR s.r.o.\Zuvraview\Settings' LastFile &&
    LC_ALL=C grep -qi 'C:\\V.*el.n Horn. .asnice\\Z.znam .lu .\. 1\.korzuv' "$scratch/reg.txt"
}
wait_for last_file || fail "LastFile was not written"
browsed() {
  count=$(grep -cE '^http://localhost:[1-9][0-9]*$' "$c/browsed.txt" 2>/dev/null || true)
  [ "${count:-0}" -ge "$1" ]
}
wait_for browsed 1 || fail "the browser was not opened at the server's address"
address=$(tail -n 1 "$c/browsed.txt")
curl -s "$address/" | grep -q '<title>Úly u lesa' || fail "the record is not served at $address"
wait_for window_shown || fail "no window of Zuvraview on the display"
# It has its taskbar entry: an ordinary window that the window manager is not asked to keep off
# the taskbar.
xprop -name Zuvraview _NET_WM_WINDOW_TYPE _NET_WM_STATE >"$scratch/xprop.txt"
grep -q '_NET_WM_WINDOW_TYPE_NORMAL' "$scratch/xprop.txt" || fail "$(cat "$scratch/xprop.txt")"
! grep -q 'SKIP_TASKBAR' "$scratch/xprop.txt" || fail "kept off the taskbar: $(cat "$scratch/xprop.txt")"

echo "a silent upgrade while Zuvraview runs ends it cleanly and installs whole"
wine "$setup" /S || fail "the silent upgrade failed"
window_gone || fail "Zuvraview still runs after the upgrade"
whole_install "$installed"

echo "the wizard, answered by the test, while Zuvraview runs, on a Czech Windows"
wine "$installed/zuvraview.exe" &
wait_for window_shown || fail "Zuvraview did not start"
cp "$driver" "$c/wizard_driver.exe"
mkdir -p "$c/shots"
LC_ALL=cs_CZ.UTF-8 LANG=cs_CZ.UTF-8 wine "$setup" &
setup_run=$!
wine 'C:\wizard_driver.exe' 'C:\wizard.txt' 'C:\shots' yes || fail "the wizard went otherwise: $(cat "$c/wizard.txt")"
wait "$setup_run" || fail "the wizard's install failed"
cat "$c/wizard.txt"
mkdir -p "$shots/install" && cp "$c"/shots/*.bmp "$shots/install/" 2>/dev/null || true
grep -q '^box: .*Zuvraview právě běží. Instalace ho musí ukončit' "$c/wizard.txt" ||
  fail "the wizard did not ask to end Zuvraview"
grep -q '^page: Instalace Zuvraview .*Vítejte v průvodci' "$c/wizard.txt" || fail "no Czech welcome page"
grep -q '^page: .*Volba umístění instalace .*C:\\Program Files\\Zuvraview' "$c/wizard.txt" ||
  fail "the folder page proposed another folder"
grep -q '^page: .*Dokončení instalace .*&Spustit program Zuvraview' "$c/wizard.txt" ||
  fail "the finish page does not offer to start Zuvraview"
whole_install "$installed"
# The finish page's choice started the program.
wait_for window_shown || fail "the finish page did not start Zuvraview"

echo "the uninstaller's wizard while Zuvraview runs, on a Windows in another language (English)"
wait_for window_shown || fail "Zuvraview does not run"
rm -rf "$c/shots" && mkdir -p "$c/shots"
wine "$installed/Uninstall.exe" &
wine 'C:\wizard_driver.exe' 'C:\unwizard.txt' 'C:\shots' yes || fail "the uninstaller's wizard went otherwise: $(cat "$c/unwizard.txt")"
cat "$c/unwizard.txt"
mkdir -p "$shots/uninstall" && cp "$c"/shots/*.bmp "$shots/uninstall/" 2>/dev/null || true
grep -q '^box: .*Zuvraview is running' "$c/unwizard.txt" || fail "the uninstaller did not ask to end Zuvraview"
# The uninstaller runs on from a copy of itself: wait until it has finished.
gone() { [ ! -e "$installed" ]; }
wait_for gone || fail "the program folder is still there"
"$wineserver" -w
window_gone || fail "Zuvraview still runs after the uninstall"
[ ! -e "$shortcut" ] || fail "the shortcut is still there"
for key in 'HKLM\Software\Classes\.korzuv' 'HKLM\Software\Classes\Zuvraview.Record' "$uninstall_key"; do
  ! has_key "$key" || fail "still in the registry: $key"
done
last_file || fail "the user's settings were removed"
[ -f "$demo_placed" ] || fail "the user's demonstration record was removed"

echo "an install into the folder given with /D, and an upgrade without /D into the same folder"
wine "$setup" /S '/D=C:\Apps\Zuvraview' || fail "the install with /D failed"
whole_install "$c/Apps/Zuvraview"
[ ! -e "$installed" ] || fail "installed into Program Files despite /D"
mark_install "$c/Apps/Zuvraview"
wine "$setup" /S || fail "the upgrade without /D failed"
whole_install "$c/Apps/Zuvraview"
[ ! -e "$installed" ] || fail "the upgrade made a second copy in Program Files"

# (In a folder without spaces: the uninstaller runs in place, and so gives its exit code, only
# when "_?=FOLDER" reaches it unquoted.)
echo "a silent upgrade while a copy without a window keeps the files in use changes nothing"
apps=$c/Apps/Zuvraview
mark_install "$apps"
"$wine64" "$apps/zuvraview.exe" --headless >"$scratch/headless.txt" 2>&1 &
headless=$!
wait_for grep -q '^http://localhost:' "$scratch/headless.txt" || fail "the headless copy did not start"
status=0
wine "$setup" /S || status=$?
[ "$status" -ne 0 ] || fail "the silent upgrade reported success with the files in use"
marked_install "$apps"
echo "... and so does a silent uninstall"
status=0
wine "$apps/Uninstall.exe" /S '_?=C:\Apps\Zuvraview' || status=$?
[ "$status" -ne 0 ] || fail "the silent uninstall reported success with the files in use"
marked_install "$apps"
[ -f "$apps/web/index.htm" ] || fail "the failed uninstall took the web folder"
has_key "$uninstall_key" || fail "the failed uninstall took the entry in the list of programs"
kill "$headless"
wait "$headless" 2>/dev/null || true

echo "the uninstall once nothing runs"
status=0
wine "$apps/Uninstall.exe" /S '_?=C:\Apps\Zuvraview' || status=$?
[ "$status" -eq 0 ] || fail "the uninstall from C:\\Apps\\Zuvraview failed ($status): $(ls "$apps"; wine tasklist 2>&1 | grep -i zuv)"
[ ! -e "$apps/zuvraview.exe" ] && [ ! -e "$apps/web" ] || fail "the uninstall left files behind"
! has_key "$uninstall_key" || fail "the uninstall left its entry in the list of programs"
echo "PASS"
