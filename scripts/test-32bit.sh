#!/bin/sh
# Builds the unit tests for i386 with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# them. The compiler is Debian's cross compiler for i686 (an amd64 package); the libraries, and
# the C library and runtimes the tests run on, are Debian's own i386 packages, unpacked into a
# private sysroot kept in build/sysroot-i386, so nothing of i386 is installed on the machine
# (the i386 MuPDF cannot sit beside the machine's own).
set -e
cd "$(dirname "$0")/.."
top="$(pwd)"
jobs="${PAGREL_JOBS:-$(nproc)}"
root="$top/build/sysroot-i386"

# Headers and link-time files of the libraries the program and its tests are built with (GLib,
# Graphite and PCRE2 only for the pkg-config files HarfBuzz's names; Xlib's headers for SDL's
# window information).
DEV_PACKAGES="libmupdf-dev libfreetype-dev libpng-dev zlib1g-dev libtinyxml-dev libsdl2-dev
libgtest-dev libharfbuzz-dev libjbig2dec0-dev libopenjp2-7-dev libjpeg62-turbo-dev libgumbo-dev
libmujs-dev libbrotli-dev libglib2.0-dev libgraphite2-dev libpcre2-dev libuchardet-dev libx11-dev x11proto-dev
libunistring-dev libunibreak-dev libhyphen-dev"
# Shared libraries the binaries load, the C library (with its loader and character set
# converters) and the sanitizers' runtimes included; their dependencies are added.
RUNTIME_PACKAGES="libc6 libstdc++6 libgcc-s1 libasan8 libubsan1 libfreetype6 libpng16-16 zlib1g
libtinyxml2.6.2v5 libsdl2-2.0-0 libharfbuzz0b libjbig2dec0 libopenjp2-7 libjpeg62-turbo libgumbo1
libmujs2 libbrotli1 libuchardet0 libunistring2 libunibreak1 libhyphen0"

# The cross compiler (g++-i686-linux-gnu).
./scripts/install-deps.sh

./scripts/debian-sysroot.sh i386 "$root" "$DEV_PACKAGES" "$RUNTIME_PACKAGES"

# Tests that fail on 32 bits until the faults they show are mended elsewhere: a regular
# expression of test names for ctest -E, empty when there are none. A ZIP directory's wild
# offset makes the format guess throw std::length_error; a PDF outline entry's place is a number
# where the 64-bit build finds none.
UNTIL_FIXED_32BIT=''

cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i386-linux.cmake" -DPAGREL_SYSROOT="$root" \
    -DCMAKE_BUILD_TYPE=Debug -DPAGREL_SANITIZE=ON >/dev/null
cmake --build build-i386 -j"$jobs"
if [ -n "$UNTIL_FIXED_32BIT" ]; then
    echo "Left out on 32 bits until fixed: $UNTIL_FIXED_32BIT"
    set -- -E "$UNTIL_FIXED_32BIT"
fi
(cd build-i386 && ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs" -L unit "$@")
