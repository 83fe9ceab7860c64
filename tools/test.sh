#!/usr/bin/env bash
# Installs what is missing, builds everything with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every fuzz target for 60 seconds (all at
# once) and then every test once; either failing fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
BUILD=${BUILD_DIR:-build-test}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# One clang build serves the tests and the fuzz targets: the core is compiled
# once, with the sanitizers and the fuzzers' coverage marks. Any compiler
# warning fails it.
# Line tables are all the sanitizers' reports need, and far cheaper to build
# than full debug information.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_FUZZ=ON -DVX_BENCHMARKS=OFF -DVX_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only
cmake --build "$BUILD" -j"$(nproc)"
fuzz=0
FUZZ_BUILD_DIR="$BUILD" tools/fuzz.sh 60 || fuzz=$?
ctest --test-dir "$BUILD" -j"$(nproc)" --output-on-failure --timeout 1500
if [ "$fuzz" -ne 0 ]; then
  echo "the fuzz targets failed (see above)"
  exit "$fuzz"
fi
