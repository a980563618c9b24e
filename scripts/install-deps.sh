#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, test and run, and generates
# the German locale the test suite runs under once more (de_DE.UTF-8).
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev libshp-dev zlib1g-dev libminizip-dev liblzo2-dev
  qt6-base-dev liblitehtml-dev libgumbo-dev
  libbluetooth-dev libudev-dev libsystemd-dev
  fonts-dejavu-core fonts-liberation fonts-wqy-microhei xvfb xauth poppler-utils
  ccache locales
  octave python3-scipy libmatio-dev matio-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}; run this script as root to install them." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The test suite runs a second time under de_DE.UTF-8 (numbers in files and on the wire
# must not follow the user's locale).
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Locale de_DE.UTF-8 missing; run this script as root to generate it." >&2
    exit 1
  fi
  localedef -i de_DE -c -f UTF-8 -A /usr/share/locale/locale.alias de_DE.UTF-8
fi
