#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every target at once from its seed
# corpus for the given number of seconds (default 600). Any crash, hang, leak
# or broken property fails the run; new inputs and the inputs that fail are
# written to a temporary folder, never into the repository.
#   tools/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-600}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
tools/install-deps.sh
# A folder already set up for the fuzz targets (the tests' build of
# tools/test.sh is one) is built as it is.
if ! grep -q '^VX_FUZZ:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_FUZZ=ON -DVX_BENCHMARKS=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$BUILD" -j"${FUZZ_JOBS:-$(nproc)}" --target vx_fuzz

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
OUT=$(mktemp -d "${TMPDIR:-/tmp}/vx-fuzz.XXXXXX")
targets=()
for src in tests/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$src" .cpp)")
done

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$OUT/$t/corpus"
  # The first folder takes the new inputs; the seeds are only read.
  "$BUILD/tests/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$OUT/$t/" "$OUT/$t/corpus" "tests/fuzz/corpus/$t" \
    >"$OUT/$t/log.txt" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed+=("${targets[$i]}")
  fi
done

for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/$t/log.txt" | grep -o '[0-9]*$' || true)
  echo "fuzz: $t: ${runs:-?} inputs"
done
if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "---- $t (log and failing input in $OUT/$t/)"
    grep -v -E '^#[0-9]+|^INFO:|^\s*$' "$OUT/$t/log.txt" | tail -n 40 || true
  done
  echo "fuzz: FAILED: ${failed[*]} (of ${#targets[@]} targets, ${SECONDS_EACH} s each)"
  exit 1
fi
echo "fuzz: passed: ${#targets[@]} targets, ${SECONDS_EACH} s each, no crash, hang, leak or broken property"
rm -rf "$OUT"
