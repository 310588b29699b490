#!/bin/sh
# A build without tests and benchmarks must configure on a machine without
# Qt Test: configure one with Qt Test hidden from CMake.
set -eu
SRC=$1
BUILD=$(mktemp -d)
trap 'rm -rf "$BUILD"' EXIT
cmake -S "$SRC" -B "$BUILD" -DTRACEBOOK_TESTS=OFF -DTRACEBOOK_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt5Test=ON >"$BUILD/configure.log" 2>&1 || {
  cat "$BUILD/configure.log"
  echo "FAIL: configure without Qt Test"
  exit 1
}
grep -q 'tracebook' "$BUILD/Makefile" || { echo "FAIL: no tracebook target"; exit 1; }
echo "configure without tests passed"
