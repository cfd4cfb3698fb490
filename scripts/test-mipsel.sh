#!/bin/sh
# Builds Pagrel and its tests for the handheld's processor as scripts/build-handheld.sh builds the
# program image (32-bit little-endian MIPS, the libraries linked in, MuPDF without its large
# fonts and without JavaScript), and runs them under qemu-mipsel: the unit tests, then the
# 24 MiB heap matrix of every kind of test document (tests/e2e/memory_e2e_test.cpp). The
# end-to-end tests start the program through the same emulator.
set -e
cd "$(dirname "$0")/.."
jobs="${PAGREL_JOBS:-$(nproc)}"

# Tests that fail on MIPS until the faults they show are mended elsewhere: a regular expression
# of test names for ctest -E, empty when there are none.
UNTIL_FIXED_MIPSEL=''

PAGREL_JOBS="$jobs" ./scripts/build-handheld.sh all
if [ -n "$UNTIL_FIXED_MIPSEL" ]; then
    echo "Left out on MIPS until fixed: $UNTIL_FIXED_MIPSEL"
    set -- -E "$UNTIL_FIXED_MIPSEL"
fi
cd build-handheld
ctest --output-on-failure -j"$jobs" -L unit "$@"
ctest --output-on-failure -j"$jobs" -R '^Fixtures/HeapOf24MiB\.|^HeapLimitSetting\.' "$@"
