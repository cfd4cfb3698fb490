#!/bin/sh
# Installs the Debian packages Pagrel builds, runs and tests with. Idempotent: apt is only
# called when something is missing.
set -e

PACKAGES="
cmake
g++
g++-i686-linux-gnu
g++-mipsel-linux-gnu
qemu-user
dpkg-dev
make
pkg-config
libfreetype-dev
libuchardet-dev
libpng-dev
zlib1g-dev
libtinyxml-dev
libmupdf-dev
libharfbuzz-dev
libjbig2dec0-dev
libopenjp2-7-dev
libjpeg-dev
libgumbo-dev
libmujs-dev
libbrotli-dev
libsdl2-dev
libx11-dev
libgtest-dev
libbenchmark-dev
fonts-urw-base35
fonts-dejavu-core
xfonts-base
xvfb
xdotool
imagemagick
shared-mime-info
libtasn1-doc
clang
libclang-rt-14-dev
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
