#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Fennec needs.
# Idempotent: packages already present are skipped; runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm1 libsdl2-dev xvfb xauth
  libluajit-5.1-dev luajit libtolua++5.1-dev lua-cjson-dev lua-socket-dev lua-filesystem-dev lua-zlib-dev
  libsqlite3-dev libopenal-dev libsndfile1-dev libchipmunk-dev libwebsockets-dev libcurl4-openssl-dev
  libminizip-dev libtinyxml2-dev libjsoncpp-dev uthash-dev libwebp-dev libpng-dev libjpeg-dev libtiff-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei fonts-noto-color-emoji libssl-dev zlib1g-dev ca-certificates
  libplist-dev libexpat1-dev python3 libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev sox
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
