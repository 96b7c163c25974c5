#!/usr/bin/env bash
# How ctest starts a test program of the mingw-w64 build (CMake's emulator for it): under Wine, in the build
# folder's own prefix and home (scripts/wine-env.sh), also when ctest is run by hand in the build folder.
# Wine's error messages are on: a program that Wine cannot start then says why rather than ending with status 1
# and nothing printed.
# Usage: wine-test.sh BUILD_DIR PROGRAM [ARGS...]
set -euo pipefail
# shellcheck source=scripts/wine-env.sh
. "$(dirname "$0")/wine-env.sh" "$1"
shift
export WINEDEBUG=-all,err+all
# shellcheck disable=SC2086 # VT_WINE_LAUNCH is a command and its switch, or nothing
exec $VT_WINE_LAUNCH wine "$@"
