#!/bin/sh
# Prints the folder of the libraries the fuzz build links (scripts/fuzz.sh), making it first when
# it is not there: MuPDF and the libraries it parses with (FreeType, HarfBuzz, libjpeg, OpenJPEG,
# jbig2dec, Gumbo), and the ones the program parses with itself (TinyXML, libpng), built with
# clang from Debian's sources with the fuzzer's coverage and the address and undefined-behaviour
# sanitizers, so that the fuzzers see and check the code that reads the hostile bytes, not only
# ours. Debian's packages are not instrumented.
#
# The folder holds headers, archives only and pkg-config files. It lives in the cache folder
# PAGREL_CACHE (default ~/.cache/pagrel), outside any checkout, under a name drawn from the recipe
# (this script, the ones it uses and the compiler's version), so that a second run finds it at
# once and a changed recipe gets a folder of its own; folders unused for a fortnight are removed.
# Runs at once (of several checkouts) take turns.
#
# MuPDF is built as the handheld carries it (scripts/debian-builds.sh). Undefined behaviour in
# these libraries is reported and the run goes on (it halts with UBSAN_OPTIONS=halt_on_error=1):
# a fault of the program's own code stops the fuzzer, the libraries' overflows of a signed number
# would drown it. zlib stays Debian's.
set -e
cd "$(dirname "$0")/.."
top="$(pwd)"
cache="${PAGREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pagrel}"

key="$( (cat scripts/fuzz-libraries.sh scripts/debian-source.sh scripts/debian-builds.sh; clang --version) |
    sha1sum | cut -c1-12)"
home="$cache/fuzz-$key"
prefix="$home/prefix"
mkdir -p "$cache"
. "$top/scripts/debian-builds.sh"

CC=clang
CXX=clang++
AR=ar
JOBS="${PAGREL_JOBS:-8}"
SANITIZE="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
CFLAGS="-O1 -gline-tables-only $SANITIZE"
CXXFLAGS="$CFLAGS"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"

# cmake_build SOURCE OPTION... : a library's own CMake build, installed into the prefix.
cmake_build() {
    cm_src="$1"
    shift
    # The library folder is given whole: libjpeg-turbo would take a relative one from its source.
    cmake -S "$cm_src" -B "$cm_src/build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
        -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        "$@" > "$cm_src/build.log" 2>&1 &&
        cmake --build "$cm_src/build" -j"$JOBS" >> "$cm_src/build.log" 2>&1 &&
        cmake --install "$cm_src/build" >> "$cm_src/build.log" 2>&1 ||
        { tail -30 "$cm_src/build.log" >&2; exit 1; }
}

# The upstream version of an unpacked Debian source.
upstream_version() {
    dpkg-parsechangelog -l "$1/debian/changelog" -S Version | sed 's/^[0-9]*://; s/[+~-].*//'
}

build_libraries() {
    src="$home/src"
    "$top/scripts/debian-source.sh" "$src" freetype harfbuzz libjpeg-turbo openjpeg2 jbig2dec gumbo-parser \
        tinyxml libpng1.6 mupdf
    # FreeType as the program and MuPDF use it (outlines, TrueType, CFF, Type 1, compressed fonts
    # through zlib), without the optional libraries Debian adds for colour and WOFF2 fonts.
    cmake_build "$src/freetype" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
        -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
    build_harfbuzz "$src/harfbuzz" "$src/harfbuzz-build" "$prefix"
    # Without the SIMD code: it is assembler, which the sanitizers cannot see into.
    cmake_build "$src/libjpeg-turbo" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    cmake_build "$src/openjpeg2" -DBUILD_SHARED_LIBS=OFF -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF
    cmake_build "$src/libpng1.6" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    # jbig2dec, Gumbo and TinyXML: the library's sources alone, as MuPDF's own build and Debian's
    # compile them (TinyXML with its STL interface, as Debian's header asks).
    # shellcheck disable=SC2046
    compile_archive "$src/jbig2dec" "$src/jbig2dec-build" "$prefix/lib/libjbig2dec.a" \
        "$CC $CFLAGS -w -DHAVE_STDINT_H" $(cd "$src/jbig2dec" && ls jbig2*.c | grep -v -e jbig2dec.c -e jbig2_image_png.c)
    mkdir -p "$prefix/include"
    cp "$src/jbig2dec/jbig2.h" "$prefix/include/"
    write_pc "$prefix" jbig2dec "$(upstream_version "$src/jbig2dec")" \
        "JBIG2 decoder, built from Debian's source" "-ljbig2dec" "-I\${includedir}"
    # shellcheck disable=SC2046
    compile_archive "$src/gumbo-parser/src" "$src/gumbo-build" "$prefix/lib/libgumbo.a" "$CC -std=c99 $CFLAGS -w" \
        $(cd "$src/gumbo-parser/src" && ls ./*.c | sed 's|^\./||')
    cp "$src/gumbo-parser/src/gumbo.h" "$src/gumbo-parser/src/tag_enum.h" "$prefix/include/"
    write_pc "$prefix" gumbo "$(upstream_version "$src/gumbo-parser")" "HTML5 parser, built from Debian's source" "-lgumbo" "-I\${includedir}"
    compile_archive "$src/tinyxml" "$src/tinyxml-build" "$prefix/lib/libtinyxml.a" "$CXX $CXXFLAGS -w -DTIXML_USE_STL" \
        tinyxml.cpp tinystr.cpp tinyxmlerror.cpp tinyxmlparser.cpp
    cp "$src/tinyxml/tinyxml.h" "$src/tinyxml/tinystr.h" "$prefix/include/"
    write_pc "$prefix" tinyxml "$(upstream_version "$src/tinyxml")" "XML parser, built from Debian's source" "-ltinyxml" "-I\${includedir}"
    build_mupdf "$src/mupdf" "$prefix" "MuPDF built with the fuzzer's coverage and the sanitizers"
    rm -rf "$src"
}

(
    flock 9
    if [ ! -f "$home/.complete" ]; then
        rm -rf "$home"
        mkdir -p "$home"
        echo "Building MuPDF and the libraries it parses with, instrumented, in $home" >&2
        build_libraries >&2
        touch "$home/.complete"
    fi
    # Marked as used; the folders of recipes nobody used for a fortnight go.
    touch "$home/.complete"
    find "$cache" -maxdepth 2 -path "$cache/fuzz-*/.complete" -mtime +14 | while read -r old; do
        rm -rf "$(dirname "$old")"
    done
) 9> "$cache/.fuzz-lock"
echo "$prefix"
