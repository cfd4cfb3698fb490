#!/bin/sh
# Prints the folder of the handheld profile's sysroot, making it first when it is not there:
# Debian's mipsel packages unpacked (scripts/debian-sysroot.sh), and MuPDF and HarfBuzz built
# for mipsel from Debian's sources into its usr/local. It lives in the cache folder PAGREL_CACHE
# (default ~/.cache/pagrel), outside any checkout, under a name drawn from this script, so that a
# second run finds it at once and a changed recipe gets a folder of its own. Runs at once (of
# several checkouts) take turns.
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

MUPDF_FLAGS="-DTOFU -DTOFU_CJK -DTOFU_SIL -DNO_CJK -DFZ_ENABLE_JS=0 -DFZ_ENABLE_ICC=0"
# HarfBuzz compiled as MuPDF's release build is: code for a program at a fixed place (as the
# handheld loads it), with each function's frame size written out for the stack report of
# scripts/build-handheld.sh.
HARFBUZZ_CFLAGS="-O2 -DNDEBUG -fno-pie -ffunction-sections -fdata-sections -fstack-usage"

key="$(cat scripts/handheld-sysroot.sh scripts/debian-sysroot.sh | sha1sum | cut -c1-12)"
home="$cache/handheld-$key"
root="$home/sysroot"
mkdir -p "$cache"

# Debian's source packages NAME... unpacked into $home/src/NAME, through apt with a private state
# and a private list of the machine's archives with their sources.
fetch_sources() {
    apt_dir="$home/src/apt"
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources" "$apt_dir/get"
    : > "$apt_dir/state/status"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources/$(basename "$f")"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/sources/machine.list"
    fi
    opts="-o APT::Sandbox::User=root -o Dir::State=$apt_dir/state -o Dir::State::status=$apt_dir/state/status
        -o Dir::Cache=$apt_dir/cache -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt_dir/sources
        -o Debug::NoLocking=1"
    # shellcheck disable=SC2086
    apt-get $opts update -qq
    for name in "$@"; do
        rm -rf "$home/src/$name"
        # shellcheck disable=SC2086
        (cd "$apt_dir/get" && apt-get $opts source -qq --download-only "$name")
        dpkg-source --no-check -x "$apt_dir/get/$name"_*.dsc "$home/src/$name" >/dev/null
    done
    rm -rf "$apt_dir"
}

# The sysroot's libraries as the compiler and pkg-config see them.
cross_env() {
    export PKG_CONFIG_SYSROOT_DIR="$root"
    export PKG_CONFIG_LIBDIR="$root/usr/local/lib/pkgconfig:$root/usr/lib/$triplet/pkgconfig:$root/usr/share/pkgconfig"
    unset PKG_CONFIG_PATH
    SYSROOT_INCLUDES="-isystem $root/usr/include/$triplet -isystem $root/usr/include"
}

build_harfbuzz() {
    src="$home/src/harfbuzz/src"
    out="$home/src/harfbuzz-build"
    mkdir -p "$out"
    # The sources harfbuzz.cc gathers into one, compiled one by one so that they share the cores.
    # MuPDF's own build of HarfBuzz uses these options.
    flags="-std=c++11 $HARFBUZZ_CFLAGS -DHAVE_FREETYPE -DHB_NO_MT -fno-exceptions -fno-rtti"
    flags="$flags -fno-threadsafe-statics -fvisibility-inlines-hidden -w $(pkg-config --cflags freetype2) $SYSROOT_INCLUDES"
    sed -n 's/^#include "\(hb-.*\.cc\)"$/\1/p' "$src/harfbuzz.cc" |
        xargs -P "$jobs" -I SOURCE sh -c "$triplet-g++ $flags -c '$src/SOURCE' -o '$out/SOURCE.o'"
    for s in $(sed -n 's/^#include "\(hb-.*\.cc\)"$/\1/p' "$src/harfbuzz.cc"); do
        [ -f "$out/$s.o" ] || { echo "HarfBuzz: $s did not compile" >&2; exit 1; }
    done
    mkdir -p "$root/usr/local/lib/pkgconfig" "$root/usr/local/include/harfbuzz"
    rm -f "$root/usr/local/lib/libharfbuzz.a"
    "$triplet-ar" rcs "$root/usr/local/lib/libharfbuzz.a" "$out"/*.o
    cp "$src"/hb.h "$src"/hb-*.h "$root/usr/local/include/harfbuzz/"
    mkdir -p "$home/stack-usage"
    find "$out" -name '*.su' -exec cat {} + > "$home/stack-usage/harfbuzz.su"
    cat > "$root/usr/local/lib/pkgconfig/harfbuzz.pc" <<EOF
prefix=/usr/local
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: harfbuzz
Description: HarfBuzz text shaping library, built for the handheld
Version: $(sed -n 's/^#define HB_VERSION_STRING "\(.*\)"/\1/p' "$src/hb-version.h")
Requires.private: freetype2
Libs: -L\${libdir} -lharfbuzz
Libs.private: -lm
Cflags: -I\${includedir}/harfbuzz
EOF
    rm -rf "$out" "$home/src/harfbuzz"
}

build_mupdf() {
    src="$home/src/mupdf"
    # Debian's source carries the 14 standard fonts already turned into C (the others are left
    # out by the flags); they are named to the build directly, which would otherwise make them
    # anew from Debian's font packages.
    fonts="$(cd "$src/generated" && ls resources/fonts/urw/*.cff.c | sed 's/\.c$//' | tr '\n' ' ')"
    # shellcheck disable=SC2086
    make -C "$src" -j"$jobs" libs build=release OS=Linux verbose=no \
        CC="$triplet-gcc" CXX="$triplet-g++" AR="$triplet-ar" LD="$triplet-ld" PKG_CONFIG=pkg-config \
        USE_SYSTEM_LIBS=yes USE_SYSTEM_MUJS=yes USE_SYSTEM_LCMS2=yes \
        HAVE_X11=no HAVE_GLUT=no HAVE_CURL=no HAVE_LIBCRYPTO=no HAVE_OBJCOPY=no HAVE_PTHREAD=no \
        FONT_BIN="$fonts" \
        XCFLAGS="$MUPDF_FLAGS -fno-pie -fstack-usage $SYSROOT_INCLUDES -I$root/usr/local/include/harfbuzz" \
        > "$home/mupdf-build.log" 2>&1 || { tail -30 "$home/mupdf-build.log" >&2; exit 1; }
    mkdir -p "$root/usr/local/lib/pkgconfig" "$root/usr/local/include" "$home/stack-usage"
    cp "$src/build/release/libmupdf.a" "$src/build/release/libmupdf-third.a" "$root/usr/local/lib/"
    rm -rf "$root/usr/local/include/mupdf"
    cp -r "$src/include/mupdf" "$root/usr/local/include/"
    (cd "$src/build/release" && find . -name '*.su' -exec cat {} + > "$home/stack-usage/mupdf.su")
    cat > "$root/usr/local/lib/pkgconfig/mupdf.pc" <<EOF
prefix=/usr/local
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: mupdf
Description: MuPDF built for the handheld (the 14 standard fonts, no JavaScript)
Version: $(sed -n 's/^#define FZ_VERSION "\(.*\)"/\1/p' "$src/include/mupdf/fitz/version.h")
Requires.private: freetype2 harfbuzz
Libs: -L\${libdir} -lmupdf -lmupdf-third
Libs.private: -lgumbo -lopenjp2 -ljbig2dec -ljpeg -lz -lm
Cflags: -I\${includedir}
EOF
    rm -rf "$src"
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
        fetch_sources harfbuzz mupdf >&2
        build_harfbuzz >&2
        build_mupdf >&2
        touch "$home/.complete"
    fi
    # Marked as used; the folders of recipes nobody used for a fortnight go.
    touch "$home/.complete"
    find "$cache" -maxdepth 2 -path "$cache/handheld-*/.complete" -mtime +14 | while read -r old; do
        rm -rf "$(dirname "$old")"
    done
) 9> "$cache/.lock"
echo "$root"
