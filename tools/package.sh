#!/usr/bin/env bash
# Builds the program optimised (Release, no tests, no benchmarks) in
# build-pkg/, makes its Debian package there with CPack and checks the
# package (tools/check-package.sh). Install it with
#   apt install ./build-pkg/vxoffline_<version>_<arch>.deb
# BUILD_DIR names another build folder, JOBS the build's parallel jobs (all
# the processors unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
BUILD=${BUILD_DIR:-build-pkg}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCHMARKS=OFF
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
rm -f "$BUILD"/*.deb
(cd "$BUILD" && cpack -G DEB)
debs=("$BUILD"/*.deb)
tools/check-package.sh "${debs[0]}"
echo "${debs[0]}"
