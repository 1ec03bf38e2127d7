#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test. Extra arguments go to ctest (for example -L unit).
# TARVINE_JOBS caps the parallel build and test jobs (default: all cores);
# TARVINE_CMAKE_ARGS adds configure options (e.g. -DTARVINE_FAST_TEST_BUILD=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TARVINE_JOBS:-$(nproc)}

# Wall time of each phase, printed when the command ends (also on failure).
phases=()
phase_start=$SECONDS
end_phase() {
  phases+=("$(printf '%-10s %4d s' "$1" $((SECONDS - phase_start)))")
  phase_start=$SECONDS
}
report_phases() {
  echo "test.sh phase times:"
  printf '  %s\n' "${phases[@]}"
}
trap report_phases EXIT

bash scripts/setup.sh
end_phase setup
build=build/test
# The benchmarks are not built here: they are measured in a release build of
# their own (cmake -B build/release -DCMAKE_BUILD_TYPE=Release), and leaving
# them out keeps the test command inside its time on a two-core machine.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVINE_SANITIZE=ON \
  -DTARVINE_WERROR=ON -DTARVINE_BUILD_BENCH=OFF ${TARVINE_CMAKE_ARGS:-} >/dev/null
end_phase configure
cmake --build "$build" -j "$jobs"
end_phase build
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The README's start, checked with the slidebank just built (under the
# sanitizers) rather than with a release build of its own.
bash scripts/start_check.sh "$build"
end_phase start
status=0
ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs" "$@" || status=$?
end_phase test
exit $status
