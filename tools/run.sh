#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the sample
# program folder (sample database and skin, made on the first build).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target VxOffline program_folder
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a build/VxOffline/VxOffline
fi
exec build/VxOffline/VxOffline
