#!/bin/sh
# Builds Pagrel and runs every test: the unit and end-to-end tests, then the unit tests again
# in a build with AddressSanitizer and UndefinedBehaviorSanitizer, then in a 32-bit build with both,
# then built for the handheld's MIPS processor under qemu-mipsel, with the 24 MiB matrix.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPAGREL_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs" -L unit)

PAGREL_JOBS="$jobs" ./scripts/test-32bit.sh
PAGREL_JOBS="$jobs" ./scripts/test-mipsel.sh
