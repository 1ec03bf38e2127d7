#!/usr/bin/env bash
# Sets up, builds and starts slidebank on the bundled sample assay database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVINE_BUILD_TESTS=OFF \
  -DTARVINE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
# slidebank finds its plug-ins through the plug-in host, a component that
# must be registered (for this user; no root needed).
"$build/bin/comreg" --user "$build/bin/libaddinhost.so"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "slidebank needs a desktop and none was found (DISPLAY is not set)." >&2
  echo "Run it under a virtual display instead:  xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
sample="$build/sample/assay_sample.qdb"
if [[ -f "$sample" ]]; then
  exec "$build/bin/slidebank" "$sample"
fi
exec "$build/bin/slidebank"
