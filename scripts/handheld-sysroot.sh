#!/bin/sh
# Prints the folder of the handheld profile's sysroot, making it first when it is not there:
# Debian's mipsel packages unpacked (scripts/debian-sysroot.sh), and MuPDF and HarfBuzz built
# for mipsel from Debian's sources into its usr/local. It lives in the cache folder PAGREL_CACHE
# (default ~/.cache/pagrel), outside any checkout, under a name drawn from its recipe (this script
# and the ones it uses), so that a second run finds it at once and a changed recipe gets a folder
# of its own. Runs at once (of several checkouts) take turns.
#
# MuPDF is built as the handheld needs it: without its large built-in fonts (only the 14 standard
# PDF fonts stay) and without JavaScript, which the reader never runs. Debian's HarfBuzz has no
# archive to link statically, so it is built here too, from Debian's source.
set -e
cd "$(dirname "$0")/.."
top="$(pwd)"
jobs="${PAGREL_JOBS:-$(nproc)}"
cache="${PAGREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pagrel}"
triplet=mipsel-linux-gnu

# Headers and archives of the libraries the program, its tests and MuPDF are built with (Xlib's
# headers for SDL's window information).
DEV_PACKAGES="libfreetype-dev libpng-dev zlib1g-dev libtinyxml-dev libsdl2-dev libgtest-dev
libjbig2dec0-dev libopenjp2-7-dev libjpeg62-turbo-dev libgumbo-dev libbrotli-dev libuchardet-dev
libunistring-dev libunibreak-dev libhyphen-dev libx11-dev x11proto-dev"
# What the binaries load when they run: the C library (with its loader and character set
# converters), the stand-in's window library, SDL, and libunibreak, which Debian ships without
# an archive (its source is not to be had), with their dependencies. Everything else is linked
# in.
RUNTIME_PACKAGES="libc6 libsdl2-2.0-0 libunibreak1"

# HarfBuzz compiled as MuPDF's release build is: code for a program at a fixed place (as the
# handheld loads it), with each function's frame size written out for the stack report of
# scripts/build-handheld.sh.
HARFBUZZ_CFLAGS="-O2 -DNDEBUG -fno-pie -ffunction-sections -fdata-sections -fstack-usage"

key="$(cat scripts/handheld-sysroot.sh scripts/debian-sysroot.sh scripts/debian-source.sh scripts/debian-builds.sh |
    sha1sum | cut -c1-12)"
home="$cache/handheld-$key"
root="$home/sysroot"
mkdir -p "$cache"
. "$top/scripts/debian-builds.sh"

# The sysroot's libraries as the compiler and pkg-config see them.
cross_env() {
    export PKG_CONFIG_SYSROOT_DIR="$root"
    export PKG_CONFIG_LIBDIR="$root/usr/local/lib/pkgconfig:$root/usr/lib/$triplet/pkgconfig:$root/usr/share/pkgconfig"
    unset PKG_CONFIG_PATH
    SYSROOT_INCLUDES="-isystem $root/usr/include/$triplet -isystem $root/usr/include"
    CC="$triplet-gcc"
    CXX="$triplet-g++"
    AR="$triplet-ar"
    LD="$triplet-ld"
    JOBS="$jobs"
    PC_PREFIX=/usr/local
}

build_libraries() {
    "$top/scripts/debian-source.sh" "$home/src" harfbuzz mupdf
    mkdir -p "$home/stack-usage"
    CXXFLAGS="$HARFBUZZ_CFLAGS $SYSROOT_INCLUDES"
    build_harfbuzz "$home/src/harfbuzz" "$home/src/harfbuzz-build" "$root/usr/local"
    find "$home/src/harfbuzz-build" -name '*.su' -exec cat {} + > "$home/stack-usage/harfbuzz.su"
    CFLAGS="-fno-pie -fstack-usage $SYSROOT_INCLUDES -I$root/usr/local/include/harfbuzz"
    build_mupdf "$home/src/mupdf" "$root/usr/local" "MuPDF built for the handheld (the 14 standard fonts, no JavaScript)"
    (cd "$home/src/mupdf/build/release" && find . -name '*.su' -exec cat {} + > "$home/stack-usage/mupdf.su")
    rm -rf "$home/src"
}

(
    flock 9
    if [ ! -f "$home/.complete" ]; then
        rm -rf "$home"
        mkdir -p "$home"
        "$top/scripts/debian-sysroot.sh" mipsel "$root" "$DEV_PACKAGES" "$RUNTIME_PACKAGES" >&2
        # The program's libraries are offered as archives only, so that every link takes them
        # in; SDL, the stand-in's window library that the handheld has no use for, stays shared,
        # and its own dependencies are the loader's business.
        for a in "$root/usr/lib/$triplet"/*.a; do
            case "$a" in */libSDL2*) ;; *) rm -f "${a%.a}.so" ;; esac
        done
        rm -f "$root/usr/lib/$triplet/libSDL2.a"
        sed -i '/^Libs.private:/d' "$root/usr/lib/$triplet/pkgconfig/sdl2.pc"
        # The C++ runtime comes from the compiler, linked in: a library that names it (uchardet)
        # would make the image load it.
        sed -i 's/ -lstdc++//' "$root/usr/lib/$triplet/pkgconfig"/*.pc
        cross_env
        echo "Building HarfBuzz and MuPDF for the handheld in $home" >&2
        build_libraries >&2
        touch "$home/.complete"
    fi
    # Marked as used; the folders of recipes nobody used for a fortnight go.
    touch "$home/.complete"
    find "$cache" -maxdepth 2 -path "$cache/handheld-*/.complete" -mtime +14 | while read -r old; do
        rm -rf "$(dirname "$old")"
    done
) 9> "$cache/.lock"
echo "$root"
