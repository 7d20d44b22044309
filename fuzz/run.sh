#!/bin/sh
# Builds the fuzz programs with clang and runs each for a bounded time.
#   fuzz/run.sh [seconds per target] [target...]
# Findings (crashes, hangs, leaks, broken properties) land in
# build-fuzz/findings/<target>/; copy the ones worth keeping to
# fuzz/crashes/<target>/ so that the regression tests replay them.
set -u

SECONDS_PER_TARGET=${1:-60}
[ $# -gt 0 ] && shift
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VESPER_FUZZ_BUILD:-$SOURCE/build-fuzz}
ALL="settings_file numbers dates phrases time_formats"
TARGETS=${*:-$ALL}

missing=""
command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1 || missing="clang"
if [ -z "$missing" ]; then
    fuzzer_lib=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)
    [ -f "$fuzzer_lib" ] || fuzzer_lib=$(find "$(clang++ -print-resource-dir)" -name 'libclang_rt.fuzzer*.a' 2>/dev/null | head -n 1)
    [ -n "$fuzzer_lib" ] && [ -f "$fuzzer_lib" ] || missing="libFuzzer"
fi
if [ -n "$missing" ]; then
    echo "run.sh: $missing is not installed. On Debian: sudo apt-get install clang libclang-rt-14-dev" >&2
    exit 2
fi

CC=clang CXX=clang++ cmake -S "$SOURCE" -B "$BUILD" -DVESPER_FUZZ=ON -DVESPER_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
for target in $TARGETS; do
    cmake --build "$BUILD" --target "fuzz_$target" -j2 || exit 2
done

status=0
for target in $TARGETS; do
    # New inputs go to the build's own corpus; the kept seeds and past
    # findings stay as they are in the source tree.
    work="$BUILD/corpus/$target"
    findings="$BUILD/findings/$target"
    mkdir -p "$work" "$findings"
    seeds="$SOURCE/fuzz/corpus/$target"
    kept="$SOURCE/fuzz/crashes/$target"
    [ -d "$kept" ] || kept=""
    log="$BUILD/fuzz_$target.log"
    echo "== $target: $SECONDS_PER_TARGET s"
    "$BUILD/fuzz/fuzz_$target" "$work" "$seeds" $kept \
        -max_total_time="$SECONDS_PER_TARGET" -timeout=5 -rss_limit_mb=2048 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1
    result=$?
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | sed 's/^/   /'
    if [ $result -ne 0 ]; then
        status=1
        echo "   FOUND a fault: see $log"
        grep -E 'ERROR: |runtime error|property failed|Test unit written' "$log" | head -n 5 | sed 's/^/   /'
    fi
done
exit $status
