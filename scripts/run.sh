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
command=("$build/bin/slidebank")
sample="$build/sample/assay_sample.qdb"
if [[ -f "$sample" ]]; then
  command+=("$sample")
fi
# Without a desktop the program starts on a virtual display of its own
# (setup installed Xvfb), as large as a common screen.
exec bash scripts/run_on_display.sh "${command[@]}"
