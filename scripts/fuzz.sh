#!/bin/sh
# Runs one fuzz target for SECONDS seconds: ./scripts/fuzz.sh TARGET SECONDS [libFuzzer options]
# (targets are the fuzz/*_fuzz.cpp names: palmdoc, markup, layout, hyphendict, textview, userxml,
# bookmarkxml, bookmarkstore, pngmem, pngfile, pdf, pdfviewdata, outline, reflow, ebook,
# picture). Builds build-fuzz with clang on first use, linked with MuPDF and the libraries it and
# the program parse with built instrumented from Debian's sources (scripts/fuzz-libraries.sh,
# made once in the cache folder).
# New inputs go to build-fuzz/corpus/TARGET, finds to build-fuzz/artifacts/TARGET/; the seeds
# and regression inputs in fuzz/corpus/TARGET are read, never written.
set -e
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
    echo "usage: $0 TARGET SECONDS [libFuzzer options]" >&2
    exit 2
fi
target="$1"
seconds="$2"
shift 2
if [ ! -f "fuzz/${target}_fuzz.cpp" ]; then
    echo "$0: no fuzz target $target" >&2
    exit 2
fi

mkdir -p build-fuzz
# Targets started side by side configure and build one after another: two configurations of
# one build folder at once spoil it.
(
    flock 9
    libraries="$(./scripts/fuzz-libraries.sh)"
    # CMake keeps the libraries pkg-config found: a build configured against other ones (a
    # changed recipe, or before they were instrumented) is configured anew.
    if [ -f build-fuzz/CMakeCache.txt ] && ! grep -q "^CMAKE_PREFIX_PATH:[A-Z]*=$libraries\$" build-fuzz/CMakeCache.txt; then
        rm -rf build-fuzz/CMakeCache.txt build-fuzz/CMakeFiles
    fi
    if [ ! -f build-fuzz/CMakeCache.txt ]; then
        CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGREL_FUZZ=ON \
            -DPAGREL_TEST_DIRS=none -DCMAKE_PREFIX_PATH="$libraries" >/dev/null
    else
        # Configured again, so that a target added since the first use is known.
        cmake build-fuzz >/dev/null
    fi
    cmake --build build-fuzz -j4 --target "fuzz_$target" >/dev/null
) 9>build-fuzz/.lock

case "$target" in
    userxml | bookmarkxml) dict=xml ;;
    markup) dict=markup ;;
    textview | layout) dict=markup ;;
    pdf | pdfviewdata | outline | reflow) dict=pdf ;;
    ebook) dict=ebook ;;
    pngmem | pngfile | picture) dict=png ;;
    palmdoc) dict=palm ;;
    *) dict="" ;;
esac
case "$target" in
    layout | textview | pdf | pdfviewdata | outline | reflow | markup | ebook | picture) maxlen=16384 ;;
    *) maxlen=4096 ;;
esac

work="build-fuzz/corpus/$target"
artifacts="build-fuzz/artifacts/$target"
mkdir -p "$work" "$artifacts"
export PAGREL_HEADLESS=1
# The targets write the files they read into a base folder of their own, and every save is
# flushed to the medium: in memory that costs nothing.
if [ -z "$TMPDIR" ] && [ -d /dev/shm ]; then export TMPDIR=/dev/shm; fi
# A target whose input is no text of its own (bookmarkstore: numbers that shape a store) has no
# dictionary.
if [ -n "$dict" ]; then set -- -dict="fuzz/dict/$dict.dict" "$@"; fi
# The handheld gives the program's main thread 256 KiB of stack; the sanitizers' frames are about
# twice as large (an EPUB nested 300 deep overflows both the release build's 256 KiB and this
# build's 512 KiB, 200 deep neither), so a recursion the handheld cannot afford fails here too.
ulimit -s 512
exec "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$maxlen" -timeout=20 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" "$work" "fuzz/corpus/$target"
