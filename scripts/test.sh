#!/usr/bin/env bash
# Every test: dependencies, the source format, host build and tests, sanitizer build and tests, Windows build and
# its tests under Wine. Fails on the first failing step.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/deps.sh

echo "== format"
bash scripts/check-format.sh

echo "== host build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
echo "== host tests"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
echo "== sanitizer tests"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs")

echo "== Windows build (mingw-w64) and tests under Wine"
bash scripts/test-windows.sh
