#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer (address and undefined
# behaviour sanitizers) and fuzzes it for the given number of seconds.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is a name given to tarvine_add_fuzz_target (with or without
# "_fuzz"), or its end after a library's prefix when no other target ends
# so. The target's seeds are read as corpus; inputs that libFuzzer adds
# go to build/fuzz/corpus/TARGET and crashing inputs to build/fuzz/artifacts/.
# A single allocation above FUZZ_MALLOC_LIMIT_MB (default 1024) is a finding:
# no reader may ask for more than its input can hold.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# < 2)); then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
name=${1%_fuzz}
seconds=$2
shift 2

build=build/fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTARVINE_FUZZ=ON -DTARVINE_SANITIZE=OFF -DTARVINE_BUILD_BENCH=OFF \
  "${launcher[@]}" >/dev/null

# A library may prefix its targets' names (plotpane_region_file): the name
# without the prefix finds the target when no other ends in it.
if [[ ! -f $build/fuzz-seeds/$name ]]; then
  shopt -s nullglob
  matches=("$build"/fuzz-seeds/*_"$name")
  shopt -u nullglob
  if ((${#matches[@]} == 1)); then
    name=$(basename "${matches[0]}")
  else
    echo "fuzz: no target named $name; known targets:" >&2
    ls "$build/fuzz-seeds" >&2
    exit 2
  fi
fi
seeds=$(<"$build/fuzz-seeds/$name")

cmake --build "$build" --target "${name}_fuzz" -- -j "${FUZZ_JOBS:-3}"

mkdir -p "$build/corpus/$name" "$build/artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$build/bin/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -malloc_limit_mb="${FUZZ_MALLOC_LIMIT_MB:-1024}" \
  -artifact_prefix="$build/artifacts/${name}-" "$@" "$build/corpus/$name" "$seeds"
