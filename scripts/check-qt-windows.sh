#!/usr/bin/env bash
# Compile check of the Qt side for Windows: there is no Windows Qt to link against here, so every
# source that the Windows build with Qt compiles is checked with the mingw-w64 compiler against
# Debian's Qt 5 headers (-fsyntax-only, our flags). Qt's own dllimport attribute warnings are the
# only diagnostics tolerated: a POSIX header or call on the Qt side fails the check.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VT_JOBS:-$(nproc)}
cxx=${VT_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
qt=${VT_QT5_INCLUDE:-/usr/include/x86_64-linux-gnu/qt5}
gtest=${VT_GOOGLETEST_SOURCE_DIR:-/usr/src/googletest}

# The program's Qt side (src/, outside the platform layer, which the cross build compiles for real),
# and the tests and tools that the Windows build with Qt adds.
mapfile -t sources < <(
  { find src -name '*.cpp' -not -path 'src/platform/*'
    find tests/worker tests/resources tests/window tools/window_demo -name '*.cpp'
  } | sort)

# -Werror is this script's own filter below: the compiler cannot tell Qt's dllimport warnings from ours.
flags=(-std=c++17 -fsyntax-only -Wall -Wextra
  -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN
  -DQT_NO_DEBUG -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_UITOOLS_LIB -DQT_TESTLIB_LIB
  -Isrc -Itests/support -Itests/worker_core
  -I"$gtest/googletest/include" -I"$gtest/googlemock/include"
  -I"$qt")
for module in QtCore QtGui QtWidgets QtUiTools QtTest; do
  flags+=(-I"$qt/$module")
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '"$0" "$@" {} 2>&1 || echo "FAILED: {}"' \
  "$cxx" "${flags[@]}" >"$log" || status=1

# Every warning left must be the dllimport one, raised inside Qt's own headers.
unexpected=$(grep -E '(warning|error):' "$log" \
  | grep -vE "^$qt/[^:]+:[0-9]+:[0-9]+: warning: .*dllimport" || true)
if [ $status -ne 0 ] || grep -q '^FAILED: ' "$log" || [ -n "$unexpected" ]; then
  { printf '%s\n' "$unexpected"; grep -E '^FAILED: ' "$log"; } | head -60 >&2 || true
  echo "Qt side for Windows: compile check FAILED" >&2
  exit 1
fi
echo "Qt side for Windows: ${#sources[@]} sources compile-checked with $cxx," \
  "$(grep -c 'dllimport' "$log" || true) dllimport warnings from Qt's headers tolerated"
