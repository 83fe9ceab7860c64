#!/usr/bin/env bash
# Builds the test programs of the sending and of the program's connection
# with ThreadSanitizer (clang) in build-tsan/ and runs the suites where more
# than one thread uses the database: the sending thread beside the windows'
# thread, plug-ins on the program's connection and its kept statements, the
# sections read at once; and the memory the start writes ahead beside the
# windows' thread (a window's backing store, the heap). Any report fails the run.
#
# SQLite and Qt come from Debian uninstrumented: their own memory is not
# watched, but their mutexes and threads are seen through ThreadSanitizer's
# interceptors, and so is every access of the program's code and of the test
# plug-ins. tools/tsan.supp names what Qt does inside itself only.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
BUILD=${TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_TSAN=ON -DVX_SANITIZE=OFF -DVX_FUZZ=OFF \
  -DVX_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target tests_exchange tests_sections tests_mainwindow tests_platform
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/tools/tsan.supp"
export QT_QPA_PLATFORM=offscreen
# The runtime maps its shadow memory at fixed addresses, which a kernel's
# widest address randomisation can overlap: the programs run without it.
run() { setarch "$(uname -m)" -R "$@"; }
status=0
run "$BUILD/tests/tests_exchange" --gtest_filter='SendThread.*:SendStop.*:SendAlongside.*:SendHardship.*:SendDialog.*:SendRecord.*' \
  || status=$?
run "$BUILD/tests/tests_sections" --gtest_filter='SharedConnection.*:StatementCache.*' || status=$?
run "$BUILD/tests/tests_mainwindow" --gtest_filter='SectionsAtOnce.*:Startup.FirstStartAndClose' || status=$?
run "$BUILD/tests/tests_platform" --gtest_filter='PagesAhead.*' || status=$?
if [ "$status" -ne 0 ]; then
  echo "ThreadSanitizer: a report or a failing test (see above)"
  exit "$status"
fi
echo "ThreadSanitizer: no report"
