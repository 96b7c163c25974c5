#!/usr/bin/env bash
# Times the installer's whole start-up (--help: forms loaded, interface built, then exit) against
# a minimal Qt Widgets program, offscreen, in one run. Not part of CI.
# Usage: bash bench/startup/run.sh [ROUNDS]   (VT_BUILD_DIR picks the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VT_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target InstallSetup qt_hello >/dev/null
exec python3 bench/startup/bench.py "$build" "${1:-21}"
