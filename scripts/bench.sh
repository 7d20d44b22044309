#!/usr/bin/env bash
# Builds the benchmarks in build-bench (an optimised build of its own) and
# runs them. Arguments go to the benchmark program, for example
#   ./scripts/bench.sh --benchmark_filter=Tick
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"

if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "The benchmarks need Google Benchmark: apt-get install libbenchmark-dev" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESPER_BUILD_BENCH=ON -DVESPER_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vesper_bench -j"$(nproc)" >/dev/null
exec "$build/bench/vesper_bench" "$@"
