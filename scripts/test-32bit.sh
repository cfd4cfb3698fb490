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
apt_dir="$top/build/sysroot-i386.apt"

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

stamp="$(echo "$DEV_PACKAGES $RUNTIME_PACKAGES" | tr -s ' \n' '  ')"
if [ ! -f "$root/.complete" ] || [ "$(cat "$root/.complete")" != "$stamp" ]; then
    echo "Unpacking Debian's i386 packages into $root"
    rm -rf "$root" "$apt_dir"
    mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/debs" "$root"
    : > "$apt_dir/state/status"
    # apt with its own state and only the i386 architecture: the machine's package lists and
    # configuration of architectures stay as they are.
    APT_OPTS="-o APT::Sandbox::User=root -o APT::Architecture=i386 -o APT::Architectures::=i386 -o Dir::State=$apt_dir/state
        -o Dir::State::status=$apt_dir/state/status -o Dir::Cache=$apt_dir/cache -o Debug::NoLocking=1"
    # shellcheck disable=SC2086
    apt-get $APT_OPTS update -qq
    # shellcheck disable=SC2086
    runtime="$(apt-cache $APT_OPTS depends --recurse --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances --no-pre-depends $RUNTIME_PACKAGES |
        grep -v '^[ <]' | sort -u)"
    # shellcheck disable=SC2086
    (cd "$apt_dir/debs" && apt-get $APT_OPTS download -qq $DEV_PACKAGES $runtime)
    for deb in "$apt_dir/debs"/*.deb; do
        dpkg-deb -x "$deb" "$root"
    done
    # Absolute links (libz.so -> /lib/i386-linux-gnu/...) point into the machine: point them
    # into the sysroot instead.
    find "$root" -type l | while read -r link; do
        target="$(readlink "$link")"
        case "$target" in
            /*) ln -sfn "$root$target" "$link" ;;
        esac
    done
    rm -rf "$apt_dir"
    echo "$stamp" > "$root/.complete"
fi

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
