#!/bin/sh
# Builds the libFuzzer targets (recording reader, template loading) with clang in their own build
# directory and replays both corpora. With a duration in seconds it then fuzzes one target that
# long (the reader unless "templateload", "templatestructure" or "verifyreader" is named); new findings land in
# build-fuzz/artifacts-TARGET, new interesting inputs in build-fuzz/corpus-new-TARGET.
#
#   tools/fuzz.sh [seconds [recordingreader|templateload|templatestructure|verifyreader]]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
duration=${1:-}
target=${2:-recordingreader}

CC=${CC:-clang-14} CXX=${CXX:-clang++-14} \
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRACEBOOK_FUZZ=ON -DTRACEBOOK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_recordingreader fuzz_templateload \
    fuzz_templatestructure fuzz_verifyreader

"$build/tests/fuzz/fuzz_recordingreader" -runs=0 "$root/tests/fuzz/corpus"
# Qt and fontconfig keep caches to the end, so leaks are not checked for the template target.
export QT_QPA_PLATFORM=offscreen
template_asan=detect_leaks=0
ASAN_OPTIONS=$template_asan "$build/tests/fuzz/fuzz_templateload" -runs=0 \
    "$root/tests/fuzz/corpus_template"
ASAN_OPTIONS=$template_asan "$build/tests/fuzz/fuzz_templatestructure" -runs=0 \
    "$root/tests/fuzz/corpus_structure" "$root/tests/fuzz/corpus_template"
"$build/tests/fuzz/fuzz_verifyreader" -runs=0 "$root/tests/fuzz/corpus_verify"

if [ -n "$duration" ]; then
    new=$build/corpus-new-$target
    artifacts=$build/artifacts-$target
    mkdir -p "$new" "$artifacts"
    # The first directory receives what the fuzzer finds; the seed corpus stays as committed.
    case $target in
    recordingreader)
        "$build/tests/fuzz/fuzz_recordingreader" -max_total_time="$duration" -rss_limit_mb=4096 \
            -max_len=65536 -dict="$root/tests/fuzz/recording.dict" -print_final_stats=1 \
            -artifact_prefix="$artifacts/" "$new" "$root/tests/fuzz/corpus"
        ;;
    templateload)
        ASAN_OPTIONS=$template_asan "$build/tests/fuzz/fuzz_templateload" \
            -max_total_time="$duration" -rss_limit_mb=4096 -timeout=20 \
            -max_len=65536 -dict="$root/tests/fuzz/template.dict" -print_final_stats=1 \
            -artifact_prefix="$artifacts/" "$new" "$root/tests/fuzz/corpus_template"
        ;;
    templatestructure)
        ASAN_OPTIONS=$template_asan "$build/tests/fuzz/fuzz_templatestructure" \
            -max_total_time="$duration" -rss_limit_mb=2048 -timeout=10 \
            -max_len=131072 -dict="$root/tests/fuzz/template.dict" -print_final_stats=1 \
            -artifact_prefix="$artifacts/" "$new" "$root/tests/fuzz/corpus_structure"
        ;;
    verifyreader)
        "$build/tests/fuzz/fuzz_verifyreader" -max_total_time="$duration" -rss_limit_mb=4096 \
            -timeout=20 -max_len=262144 -dict="$root/tests/fuzz/pdf.dict" -print_final_stats=1 \
            -artifact_prefix="$artifacts/" "$new" "$root/tests/fuzz/corpus_verify"
        ;;
    *)
        echo "unknown target $target" >&2
        exit 2
        ;;
    esac
fi
