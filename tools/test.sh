#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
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
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_BENCHMARKS=OFF
cmake --build "$BUILD" -j"$(nproc)"
fuzz=0
tools/fuzz.sh 60 || fuzz=$?
ctest --test-dir "$BUILD" -j"$(nproc)" --output-on-failure --timeout 300
if [ "$fuzz" -ne 0 ]; then
  echo "the fuzz targets failed (see above)"
  exit "$fuzz"
fi
