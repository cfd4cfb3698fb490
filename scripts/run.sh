#!/bin/sh
# Builds Pagrel and starts it in its window. Extra arguments are passed to cmake's configure
# step (for example -DCMAKE_BUILD_TYPE=Debug).
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)" --target pagrel
exec ./build/app/pagrel
