#!/usr/bin/env bash
# Builds the program optimised (Release, no tests, no benchmarks) in
# build-pkg/, makes its Debian package there with CPack (twice: the two must
# be the same bytes) and checks the package (tools/check-package.sh). Install
# it with
#   apt install ./build-pkg/vxoffline_<version>_<arch>.deb
# BUILD_DIR names another build folder, JOBS the build's parallel jobs (all
# the processors unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
BUILD=${BUILD_DIR:-build-pkg}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCHMARKS=OFF
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
tools/check-package.sh "$BUILD" "$BUILD"
debs=("$BUILD"/*.deb)
echo "${debs[0]}"
