#!/usr/bin/env bash
# Builds the benchmarks on their own (optimised, no sanitizers, no tests) in
# build-rel/ and runs them; arguments go to the benchmark program, e.g.
#   tools/bench.sh --benchmark_filter='FillAllGrids|StartUp'
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
BUILD=${BUILD_DIR:-build-rel}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_SANITIZE=OFF -DVX_TESTS=OFF
cmake --build "$BUILD" --target vx_bench
QT_QPA_PLATFORM=offscreen "$BUILD/bench/vx_bench" "$@"
