#!/bin/sh
# Usage: scripts/soak.sh [SEED [PRESSES [BUILD [RUNS]]]]   (defaults: 1, 200000, release, restarts)
#
# The soak: the real program, headless, under a script of PRESSES random presses drawn from SEED
# over a memory stick holding every kind of document the tests make, the fuzz corpora's hostile
# ones too (tests/e2e/soak.h). BUILD is "release" (build/, under the handheld's 24 MiB heap) or
# "sanitize" (build-asan/, with AddressSanitizer, UndefinedBehaviorSanitizer and the leak check at
# every exit). RUNS "restarts" draws from every button, so that the main menu's Exit ends runs
# and the program starts again on the same stick; "one-run" keeps away from it (Start only ever
# followed by "Open file", no Cross), so that one run takes every press and its heap at the start
# and the end can be compared. Prints a line per run
# of the program, the heap's readings and what it found; a find (a crash, a sanitizer's report, a
# hang) keeps its folder with the script and kept files and ends the script with status 1. The
# same seed gives the same presses. Not part of the test command (a short soak is: Soak.* in
# tests/e2e).
set -e
cd "$(dirname "$0")/.."
seed="${1:-1}"
presses="${2:-200000}"
kind="${3:-release}"
runs="${4:-restarts}"
jobs="${PAGREL_JOBS:-8}"

case "$kind" in
    release)
        build=build
        cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        set -- PAGREL_HEAP_LIMIT=25165824
        ;;
    sanitize)
        build=build-asan
        cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPAGREL_SANITIZE=ON >/dev/null
        # The heap limit does not work under the sanitizer, whose allocator replaces the C library's.
        export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
        export UBSAN_OPTIONS="print_stacktrace=1"
        set --
        ;;
    *)
        echo "$0: BUILD is release or sanitize, not $kind" >&2
        exit 2
        ;;
esac
cmake --build "$build" -j"$jobs" --target pagrel pagrel_soak >/dev/null

case "$runs" in
    restarts) mode="" ;;
    one-run) mode=one-run ;;
    *)
        echo "$0: RUNS is restarts or one-run, not $runs" >&2
        exit 2
        ;;
esac
work="$(mktemp -d "${TMPDIR:-/tmp}/pagrel-soak-XXXXXX")"
echo "Soak of $presses presses, seed $seed, $kind build, $runs, in $work"
status=0
# shellcheck disable=SC2086
"$build/tests/e2e/pagrel_soak" "$build/stick/PSP/GAME/PAGREL/pagrel" "$work" "$seed" "$presses" $mode "$@" || status=$?
if [ "$status" -eq 0 ]; then
    if cp "$work/heap.txt" "$build/soak-heap-$kind-$runs-$seed.txt" 2>/dev/null; then
        echo "The heap's readings (presses, bytes) are kept in $build/soak-heap-$kind-$runs-$seed.txt"
    fi
    rm -rf "$work"
else
    echo "The stick, the script and the finds are kept in $work"
fi
exit "$status"
