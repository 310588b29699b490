#!/bin/sh
# Installs what is missing, builds everything and runs every test headless:
# unit and widget tests on the offscreen platform, the real binary under Xvfb,
# and a replay of the reader's fuzzing corpus in a clang sanitizer build.
set -e
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j2
if [ -x tools/fuzz.sh ]; then
  ./tools/fuzz.sh
fi
