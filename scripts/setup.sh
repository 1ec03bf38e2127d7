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
  libsqlite3-dev libfontconfig-dev mdbtools-dev libssl-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # running the program without a desktop
  xvfb xauth fonts-dejavu-core
  # OpenGL on the virtual display (Mesa's software renderer), for the
  # orientation cube's OpenGL drawing test
  libgl1-mesa-dri libglx-mesa0
  # the German locale of the decimal comma test (generated below)
  locales
  # the X cursor library that Qt's desktop platform loads by name, which
  # the stand-alone CD folder carries
  libxcursor1
  # the PDF viewer that Help opens the manual in
  xdg-utils mupdf
  # "Arial" of printed images maps to a face with the same metrics
  fonts-liberation2
  # independent oracles used by the tests
  python3 python3-numpy python3-scipy python3-skimage python3-tifffile
  python3-pil python3-opencv libtiff-tools imagemagick netpbm
  libjpeg-turbo-progs libics-dev ffmpeg sqlite3 mdbtools openssl
  poppler-utils
  # the reference of the TIFF benchmark (never linked into the product)
  libtiff-dev
  # the reference of the image arithmetic benchmark (never linked into the product)
  libopencv-core-dev
  # the reference of the filter benchmark (never linked into the product)
  libopencv-imgproc-dev
  # the reference of the 3-D viewer benchmark, VTK's CPU ray caster called
  # through Python (never linked into the product)
  python3-vtk9
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# The locales the tests switch to, generated where they are missing.
generate_locales() {
  local wanted=de_DE.UTF-8
  if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    return 0
  fi
  echo "setup: generating the $wanted locale"
  if grep -q "^# *$wanted UTF-8" /etc/locale.gen; then
    $SUDO sed -i "s/^# *$wanted UTF-8/$wanted UTF-8/" /etc/locale.gen
  elif ! grep -q "^$wanted UTF-8" /etc/locale.gen; then
    echo "$wanted UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
}

if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  generate_locales
  exit 0
fi

echo "setup: installing ${missing[*]}"

# Another package manager (an unattended upgrade, a second shell) may hold
# the package database's lock: wait for it, up to SETUP_LOCK_TIMEOUT seconds,
# instead of failing at once.
lock_timeout=${SETUP_LOCK_TIMEOUT:-600}
apt_waiting() {
  local waited=0 log
  log=$(mktemp)
  while true; do
    if $SUDO apt-get -o DPkg::Lock::Timeout=10 "$@" 2>"$log"; then
      rm -f "$log"
      return 0
    fi
    if ! grep -qiE "could not get lock|unable to acquire|is another process using it" "$log"; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    if ((waited >= lock_timeout)); then
      cat "$log" >&2
      rm -f "$log"
      echo "setup: another package manager still holds the package database after" \
        "${lock_timeout} s; let it finish (or raise SETUP_LOCK_TIMEOUT) and run setup again" >&2
      return 1
    fi
    ((waited == 0)) && echo "setup: another package manager holds the package database; waiting" >&2
    sleep 5
    waited=$((waited + 15))
  done
}
apt_waiting update -qq
apt_waiting install -y -qq --no-install-recommends "${missing[@]}"
generate_locales
