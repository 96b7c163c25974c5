#!/usr/bin/env bash
# Times a whole quiet install (InstallSetup --quiet: start-up, the copy of 20,000 small files, the finishing
# steps, exit) against `cp -a` of the same payload, in one run. Not part of CI.
# Usage: bash bench/quiet/run.sh [ROUNDS]   (VT_BUILD_DIR picks the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VT_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${VT_JOBS:-3}" --target InstallSetup >/dev/null
exec python3 bench/quiet/bench.py "$build" "${1:-7}"
