#!/usr/bin/env bash
# Times the install worker's copy against cp -a: bash bench/worker/run.sh [--rounds N] [--dir D] [--keep]
# The build folder is VT_BENCH_BUILD_DIR (default build-bench); the payloads (about 1.1 GB) go into
# a fresh folder of their own (vt-worker-bench.XXXXXX) in the system's temporary folder, or in D with
# --dir D, and only that folder is removed at the end (--keep keeps it).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${VT_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${VT_JOBS:-3}" --target worker_bench >/dev/null
exec "$build/bench/worker/worker_bench" "$@"
