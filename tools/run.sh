#!/bin/sh
# Installs what is missing, builds Tracebook and starts it from the source root
# (so the data, templates and pdf folders are found there).
set -e
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target tracebook
exec ./build/tracebook
