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
libunistring-dev
libunibreak-dev
libhyphen-dev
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
fonts-inconsolata
fonts-wqy-zenhei
hyphen-bg
hyphen-ca
hyphen-cs
hyphen-da
hyphen-de
hyphen-el
hyphen-en-gb
hyphen-en-us
hyphen-es
hyphen-fr
hyphen-gl
hyphen-hr
hyphen-hu
hyphen-is
hyphen-it
hyphen-lt
hyphen-lv
hyphen-nl
hyphen-no
hyphen-pl
hyphen-pt-br
hyphen-pt-pt
hyphen-ro
hyphen-ru
hyphen-sk
hyphen-sl
hyphen-sr
hyphen-sv
hyphen-uk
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
