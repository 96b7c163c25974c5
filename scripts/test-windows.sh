#!/usr/bin/env bash
# The Qt-free core built with mingw-w64; its tests run under Wine in a prefix and home of the build
# folder's own (scripts/wine-env.sh). The Qt side is compile-checked for Windows, and the console
# output is read back from a pseudo-terminal.
# VT_WIN_BUILD_DIR names another build folder (default build-win).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VT_WIN_BUILD_DIR:-build-win}
jobs=${VT_JOBS:-$(nproc)}

# One run at a time in a build folder: two would build into the same files and run their tests in
# one Wine prefix. The lock goes with this script however it ends; what the script starts does not
# hold it.
mkdir -p "$build"
lock="$build/.test-windows.lock"
if [ "${VT_WIN_RUN_LOCKED:-}" != "$lock" ]; then
  if ! flock -n "$lock" true; then
    echo "another Windows test run is using $build: waiting until it ends"
  fi
  exec env VT_WIN_RUN_LOCKED="$lock" flock -o "$lock" bash "$PWD/scripts/test-windows.sh" "$@"
fi

# Configure quietly but for the line saying what the build leaves out.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo | { grep -F 'left out' || true; }
cmake --build "$build" -j"$jobs"

# The Qt side, for which there is no Windows Qt here: compile-checked for Windows, not linked.
VT_JOBS="$jobs" bash scripts/check-qt-windows.sh

# From here on every Wine start, ours and ctest's, runs in the build folder's own prefix and home.
# shellcheck source=scripts/wine-env.sh
. scripts/wine-env.sh "$build"
vt_wine_prefix
# One wineserver for the whole run instead of one per test program start. It ends by itself ten
# seconds after the last program in this prefix: ending it here would end the test programs of a
# ctest that someone runs in this build folder meanwhile, and a run cut short leaves none behind.
wineserver -p10 2>/dev/null || true  # already running for this prefix is fine
# Wine's background services start with the first program and inherit its descriptors; started
# here with none of ctest's pipes, they cannot keep a test's output open after the test ended.
vt_wine cmd.exe /c exit </dev/null >/dev/null 2>&1

# A registry key of the current user as it stands: the key and each key below it ("KEY\"), each
# value ("KEY\NAME = TYPE DATA"), one line each and sorted; "absent" when the key is not there. Wine's
# reg lists an empty key as nothing at all, so the parent's listing tells whether it is there.
key_state() {
  local key=$1 full listing
  full="HKEY_CURRENT_USER\\${key#HKCU\\}"
  listing=$(vt_wine reg query "${key%\\*}" | tr -d '\r') || {
    echo "registry: cannot read ${key%\\*}" >&2
    return 1
  }
  if ! grep -qixF "$full" <<<"$listing"; then
    echo absent
    return
  fi
  { echo "$full\\"; vt_wine reg query "$key" /s | tr -d '\r'; } | awk '
    /^HKEY_/ { key = $0; sub(/\\$/, "", key); print key "\\"; next }
    /^    / {
      line = substr($0, 5)
      at = index(line, "    REG_")
      if (at == 0) { print key "\\" line; next }
      rest = substr(line, at + 4)
      sep = index(rest, "    ")
      print key "\\" substr(line, 1, at - 1) " = " (sep ? substr(rest, 1, sep - 1) " " substr(rest, sep + 4) : rest)
    }' | sort -u
}

# The tests write only under their own key. The command shell's settings, which every cmd.exe of
# the user reads, are taken before the run and compared after it.
shell_key='HKCU\Software\Microsoft\Command Processor'
shell_before=$(key_state "$shell_key")

# Every test removes the registry keys it made, as it must where the registry is a user's own. What
# an earlier version of the tests left in this prefix goes first, so that the check speaks of this run.
tests_key='HKCU\Software\VantoraTests'
vt_wine reg delete "$tests_key" /f >/dev/null 2>&1 || true
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 120)

failed=0
if vt_wine reg query "$tests_key" >/dev/null 2>&1; then
  echo "the Windows tests left registry keys behind:" >&2
  vt_wine reg query "$tests_key" /s >&2 || true
  failed=1
else
  echo "registry after the tests: $tests_key does not exist"
fi
shell_after=$(key_state "$shell_key")
if [ "$shell_after" != "$shell_before" ]; then
  echo "the Windows tests changed $shell_key (- before the run, + after it):" >&2
  diff <(printf '%s\n' "$shell_before") <(printf '%s\n' "$shell_after") | grep '^[<>]' \
    | sed 's/^</  -/; s/^>/  +/' >&2 || true
  failed=1
else
  echo "registry after the tests: $shell_key as before"
fi
[ "$failed" = 0 ]

# Chinese text on a Windows console (pseudo-terminal), a pipe and a file.
bash scripts/check-windows-console.sh "$build"

# The registry stand-in's hive as Windows' own reg import reads it.
VT_WIN_BUILD_DIR="$build" bash scripts/test-reg-import.sh
