#!/bin/sh
# Runs a command with the Wine prefix's screen at another DPI (the LogPixels of the user's desktop
# settings) and ZUV_EXPECT_DPI naming it; 96 is put back afterwards, whatever the outcome.
#
#   at-dpi.sh WINE64 DPI COMMAND...
wine64=$1 dpi=$2
shift 2
set_dpi() {
  "$wine64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    >/dev/null 2>&1
}
set_dpi "$dpi" || { echo "the DPI could not be set" >&2; exit 1; }
status=0
ZUV_EXPECT_DPI=$dpi "$@" || status=$?
set_dpi 96
exit $status
