#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the sample
# program folder (sample database and skin, made on the first build).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)" --target VxOffline VxPluginInfo program_folder
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a "$BUILD/VxOffline/VxOffline"
fi
exec "$BUILD/VxOffline/VxOffline"
