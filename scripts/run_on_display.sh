#!/usr/bin/env bash
# Runs the command given on the desktop there is, or, without one (no
# DISPLAY, no Wayland, no Qt platform chosen), on a virtual display of its
# own (Xvfb, as large as a common screen), which ends with the command.
set -euo pipefail
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No desktop found (DISPLAY is not set): starting $(basename "$1") on a virtual display." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
fi
exec "$@"
