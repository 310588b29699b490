#!/bin/sh
# Builds the recording reader's libFuzzer target with clang in its own build directory and
# replays the corpus. With a duration in seconds it then fuzzes that long; new findings land
# in build-fuzz/artifacts, new interesting inputs in build-fuzz/corpus-new.
#
#   tools/fuzz.sh [seconds]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
duration=${1:-}
corpus=$root/tests/fuzz/corpus

CC=${CC:-clang-14} CXX=${CXX:-clang++-14} \
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRACEBOOK_FUZZ=ON -DTRACEBOOK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_recordingreader

fuzzer=$build/tests/fuzz/fuzz_recordingreader
"$fuzzer" -runs=0 "$corpus"

if [ -n "$duration" ]; then
    mkdir -p "$build/corpus-new" "$build/artifacts"
    # The first directory receives what the fuzzer finds; the seed corpus stays as committed.
    "$fuzzer" -max_total_time="$duration" -rss_limit_mb=4096 -max_len=65536 \
        -dict="$root/tests/fuzz/recording.dict" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/" "$build/corpus-new" "$corpus"
fi
