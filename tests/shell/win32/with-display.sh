#!/bin/sh
# Runs a command with an X display, as windows under Wine need one: the current display, or else
# a virtual X server of its own.
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" "$@"
