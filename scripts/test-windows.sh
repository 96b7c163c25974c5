#!/usr/bin/env bash
# The Qt-free core built with mingw-w64; its tests run under Wine in a private prefix. The Qt side
# is compile-checked for Windows, and the console output is read back from a pseudo-terminal.
# VT_WIN_BUILD_DIR names another build folder (default build-win).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VT_WIN_BUILD_DIR:-build-win}
jobs=${VT_JOBS:-$(nproc)}

# Configure quietly but for the line saying what the build leaves out.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo | { grep -F 'left out' || true; }
cmake --build "$build" -j"$jobs"

# The Qt side, for which there is no Windows Qt here: compile-checked for Windows, not linked.
VT_JOBS="$jobs" bash scripts/check-qt-windows.sh

# A prefix of our own: the tests write to its registry, and the user's ~/.wine stays untouched.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init
  wineserver -w
fi
# One wineserver for the whole run instead of one per test program start.
wineserver -p 2>/dev/null || true  # already running for this prefix is fine
trap 'wineserver -k || true' EXIT
# Wine's background services start with the first program and inherit its descriptors; started
# here with none of ctest's pipes, they cannot keep a test's output open after the test ended.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1

# Every test removes the registry keys it made, as it must where the registry is a user's own. What
# an earlier version of the tests left in this prefix goes first, so that the check speaks of this run.
tests_key='HKCU\Software\VantoraTests'
wine reg delete "$tests_key" /f >/dev/null 2>&1 || true
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 120)
if wine reg query "$tests_key" >/dev/null 2>&1; then
  echo "the Windows tests left registry keys behind:" >&2
  wine reg query "$tests_key" /s >&2 || true
  exit 1
fi
echo "registry after the tests: $tests_key does not exist"

# Chinese text on a Windows console (pseudo-terminal), a pipe and a file.
bash scripts/check-windows-console.sh "$build"

# The registry stand-in's hive as Windows' own reg import reads it.
bash scripts/test-reg-import.sh
