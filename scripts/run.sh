#!/bin/sh
# Builds Pagrel and starts it in its window, from its program folder
# build/stick/PSP/GAME/PAGREL/ (the memory stick is the whole file system, as the README says).
# Extra arguments are passed to cmake's configure step (for example -DCMAKE_BUILD_TYPE=Debug).
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)" --target pagrel
demoHint="To see Pagrel without a display, run ./scripts/demo.sh: a scripted tour whose snapshots and contact sheet land in build/demo/."
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$SDL_VIDEODRIVER" ]; then
    echo "run.sh: there is no display to open Pagrel's window on." >&2
    echo "$demoHint" >&2
    exit 1
fi
status=0
./build/stick/PSP/GAME/PAGREL/pagrel || status=$?
# The program ends with 2 when it cannot open its window (a display that is set but unreachable).
if [ "$status" -eq 2 ]; then echo "$demoHint" >&2; fi
exit "$status"
