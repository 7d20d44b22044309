#!/usr/bin/env bash
# Builds the benchmarks in build-bench (an optimised build of its own) and
# runs them. Arguments go to the benchmark program, for example
#   ./scripts/bench.sh --benchmark_filter=Tick
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"

# Google Benchmark and the rest come with the project's packages.
"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESPER_BUILD_BENCH=ON -DVESPER_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vesper_bench -j"$(nproc)" >/dev/null
exec "$build/bench/vesper_bench" "$@"
