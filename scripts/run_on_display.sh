#!/usr/bin/env bash
# Runs the command given on the desktop there is, or, without one (no
# DISPLAY, no Wayland, no Qt platform chosen), on a virtual display of its
# own (Xvfb, as large as a common screen), which ends with the command. It
# then says which display that is and how to look at it.
set -euo pipefail
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  # xvfb-run picks a free display and an authority file of its own and
  # hands them to the command as DISPLAY and XAUTHORITY: the command's
  # first step tells them before the program starts.
  exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    cat >&2 <<TELL
No desktop found (DISPLAY is not set): $(basename "$1") runs on virtual display $DISPLAY
(Xvfb, 1600x1000, authority file $XAUTHORITY), which ends with it.
To look at it, take a picture of its screen (ImageMagick):
  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root screen.png
or watch and use it live: after apt-get install x11vnc, run
  x11vnc -display $DISPLAY -auth $XAUTHORITY -localhost
and connect a VNC viewer to localhost:5900.
TELL
    exec "$@"' run_on_display "$@"
fi
exec "$@"
