#!/usr/bin/env bash
# Proves that the README's start works: configures the run configuration
# (tests and benchmarks off, as scripts/run.sh does), starts slidebank
# offscreen on the sample database and has it quit once its first window is
# shown. Fails when the configuration or the build fails, the program does
# not start, the sample does not open, or the program does not end cleanly.
#
# Usage: start_check.sh [BUILT_TREE]
# Without an argument the run configuration's slidebank and sample database
# are built and started. With the folder of a tree that is already built
# (the test command passes its test build), the run configuration is only
# configured and that tree's slidebank is started on that tree's sample: the
# same program, built for the tests, without a second build of it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${START_CHECK_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVINE_BUILD_TESTS=OFF \
  -DTARVINE_BUILD_BENCH=OFF >/dev/null
if (($# > 0)); then
  build=$1
  [[ -x "$build/bin/slidebank" ]] || { echo "start check: no slidebank in $build" >&2; exit 1; }
else
  cmake --build "$build" --target slidebank assay_sample_db
fi

sample="$(cd "$build" && pwd)/sample/assay_sample.qdb"
[[ -f "$sample" ]] || { echo "start check: the sample database was not made: $sample" >&2; exit 1; }
before=$(sha256sum "$sample")

# A home of its own, so that the check neither reads nor writes the user's
# session settings.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
set +e
output=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  QT_QPA_PLATFORM=offscreen timeout 300 "$build/bin/slidebank" --quit-when-shown "$sample" 2>&1)
rc=$?
set -e
if ((rc != 0)); then
  echo "start check: slidebank ended with status $rc on the sample database" >&2
  ((rc == 124)) && echo "start check: it did not quit (a dialog may be waiting)" >&2
  echo "$output" >&2
  exit 1
fi
if ! grep -qxF "Database Open: $sample" <<<"$output"; then
  echo "start check: the sample database did not open; slidebank said:" >&2
  echo "$output" >&2
  exit 1
fi
if [[ "$(sha256sum "$sample")" != "$before" ]]; then
  echo "start check: viewing the sample changed it" >&2
  exit 1
fi
echo "start check: slidebank started on the sample database and quit cleanly"
