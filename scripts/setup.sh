#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests
# need. Packages already present are skipped; safe to run any number of times.
set -euo pipefail

packages=(
  # build tools
  build-essential cmake ninja-build pkg-config clang-format git ccache lld
  # fuzzing with libFuzzer (scripts/fuzz.sh)
  clang libfuzzer-14-dev
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
  libqt6svg6 libgl-dev libglx-dev
  libsqlite3-dev mdbtools-dev libssl-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # running the program without a desktop
  xvfb xauth fonts-dejavu-core
  # independent oracles used by the tests
  python3 python3-numpy python3-scipy python3-skimage python3-tifffile
  python3-pil python3-opencv libtiff-tools imagemagick netpbm
  libjpeg-turbo-progs libics-dev ffmpeg sqlite3 mdbtools openssl
  poppler-utils
  # the reference of the TIFF benchmark (never linked into the product)
  libtiff-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
