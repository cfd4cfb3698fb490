# Sourced by the scripts that build libraries from Debian's sources (scripts/debian-source.sh
# fetches them) into a folder of headers, archives and pkg-config files, for programs that link
# them in: scripts/handheld-sysroot.sh (cross-compiled for the handheld) and
# scripts/fuzz-libraries.sh (instrumented for the fuzzers). The functions compile with $CC and
# $CXX, add $CFLAGS and $CXXFLAGS to each library's own flags, make archives with $AR and use
# $JOBS cores. A pkg-config file names the folder as $PC_PREFIX (default: the folder itself; a
# sysroot's files name their place inside the sysroot).

# MuPDF as the handheld carries it: without its large built-in fonts (only the 14 standard PDF
# fonts stay), without JavaScript, which the reader never runs, and without colour management, as
# Debian builds it.
MUPDF_FLAGS="-DTOFU -DTOFU_CJK -DTOFU_SIL -DNO_CJK -DFZ_ENABLE_JS=0 -DFZ_ENABLE_ICC=0"

# compile_archive SOURCE_FOLDER OBJECT_FOLDER ARCHIVE "COMMAND" FILE...
# Compiles each FILE of SOURCE_FOLDER with COMMAND (the compiler and its flags), side by side,
# and gathers the objects into the archive ARCHIVE.
compile_archive() {
    # (The shell has no local variables: these names are the functions' own.)
    ca_from="$1"
    ca_objects="$2"
    ca_archive="$3"
    ca_command="$4"
    shift 4
    [ $# -gt 0 ] || { echo "$ca_archive: no sources" >&2; exit 1; }
    mkdir -p "$ca_objects" "$(dirname "$ca_archive")"
    for ca_file in "$@"; do echo "$ca_file"; done |
        xargs -P "$JOBS" -I FILE sh -c "$ca_command -c '$ca_from/FILE' -o '$ca_objects/FILE.o'"
    for ca_file in "$@"; do
        [ -f "$ca_objects/$ca_file.o" ] || { echo "$ca_archive: $ca_file did not compile" >&2; exit 1; }
    done
    rm -f "$ca_archive"
    (cd "$ca_objects" && for ca_file in "$@"; do echo "$ca_file.o"; done | xargs "$AR" rcs "$ca_archive")
}

# write_pc PREFIX NAME VERSION DESCRIPTION LIBS CFLAGS [REQUIRES_PRIVATE [LIBS_PRIVATE]]
write_pc() {
    mkdir -p "$1/lib/pkgconfig"
    cat > "$1/lib/pkgconfig/$2.pc" <<EOF
prefix=${PC_PREFIX:-$1}
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $2
Description: $4
Version: $3
Requires.private: $7
Libs: -L\${libdir} $5
Libs.private: $8
Cflags: $6
EOF
}

# build_harfbuzz SOURCE OBJECT_FOLDER PREFIX
# HarfBuzz with FreeType, without threads, as MuPDF's own build of it: the sources harfbuzz.cc
# gathers into one, compiled one by one so that they share the cores.
build_harfbuzz() {
    hb_src="$1/src"
    hb_flags="-std=c++11 $CXXFLAGS -DHAVE_FREETYPE -DHB_NO_MT -fno-exceptions -fno-rtti -fno-threadsafe-statics"
    hb_flags="$hb_flags -fvisibility-inlines-hidden -w $(pkg-config --cflags freetype2)"
    # shellcheck disable=SC2046
    compile_archive "$hb_src" "$2" "$3/lib/libharfbuzz.a" "$CXX $hb_flags" \
        $(sed -n 's/^#include "\(hb-.*\.cc\)"$/\1/p' "$hb_src/harfbuzz.cc")
    rm -rf "$3/include/harfbuzz"
    mkdir -p "$3/include/harfbuzz"
    cp "$hb_src"/hb.h "$hb_src"/hb-*.h "$3/include/harfbuzz/"
    write_pc "$3" harfbuzz "$(sed -n 's/^#define HB_VERSION_STRING "\(.*\)"/\1/p' "$hb_src/hb-version.h")" \
        "HarfBuzz text shaping library, built from Debian's source" "-lharfbuzz" "-I\${includedir}/harfbuzz" \
        freetype2 "-lm"
}

# build_mupdf SOURCE PREFIX DESCRIPTION
# MuPDF's libraries with the flags above, on the libraries pkg-config finds; its build folder is
# left in SOURCE/build/release, its log in SOURCE/build.log.
build_mupdf() {
    # Debian's source carries the 14 standard fonts already turned into C (the others are left
    # out by the flags); they are named to the build directly, which would otherwise make them
    # anew from Debian's font packages.
    mu_fonts="$(cd "$1/generated" && ls resources/fonts/urw/*.cff.c | sed 's/\.c$//' | tr '\n' ' ')"
    make -C "$1" -j"$JOBS" libs build=release OS=Linux verbose=no \
        CC="$CC" CXX="$CXX" AR="$AR" LD="${LD:-ld}" PKG_CONFIG=pkg-config \
        USE_SYSTEM_LIBS=yes USE_SYSTEM_MUJS=yes USE_SYSTEM_LCMS2=yes \
        HAVE_X11=no HAVE_GLUT=no HAVE_CURL=no HAVE_LIBCRYPTO=no HAVE_OBJCOPY=no HAVE_PTHREAD=no \
        FONT_BIN="$mu_fonts" XCFLAGS="$MUPDF_FLAGS $CFLAGS" \
        > "$1/build.log" 2>&1 || { tail -30 "$1/build.log" >&2; exit 1; }
    mkdir -p "$2/lib" "$2/include"
    cp "$1/build/release/libmupdf.a" "$1/build/release/libmupdf-third.a" "$2/lib/"
    rm -rf "$2/include/mupdf"
    cp -r "$1/include/mupdf" "$2/include/"
    write_pc "$2" mupdf "$(sed -n 's/^#define FZ_VERSION "\(.*\)"/\1/p' "$1/include/mupdf/fitz/version.h")" \
        "$3" "-lmupdf -lmupdf-third" "-I\${includedir}" "freetype2 harfbuzz" "-lgumbo -lopenjp2 -ljbig2dec -ljpeg -lz -lm"
}
