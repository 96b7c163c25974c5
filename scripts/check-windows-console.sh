#!/usr/bin/env bash
# Chinese text on a Windows console: the Windows build's console helper (the installer's console
# set-up and line printer) runs under Wine on a pseudo-terminal, once on a code page 437 console and
# once on a code page 936 one, and its lines must read back intact; through a pipe and into a file
# it must still write the UTF-8 bytes. Usage: check-windows-console.sh BUILD_DIR (a mingw-w64 build).
# Runs in the build folder's own Wine prefix and home (scripts/wine-env.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check-windows-console.sh BUILD_DIR}
helper="$PWD/$build/tests/platform/vt_console_helper.exe"
[ -f "$helper" ] || { echo "console check: $helper is missing" >&2; exit 1; }
# shellcheck source=scripts/wine-env.sh
. scripts/wine-env.sh "$build"
vt_wine_prefix

expected=$'目标文件夹 C:\\用户\\渲染农场\\VtClient\n安装失败：拒绝访问 D:\\Vantora渲染农场\n卸载Vantora渲染农场.lnk'

# Wine takes the console's code page from the Unix locale; zh_CN is made in the build folder, so the
# machine's own locales stay as they are.
locales="$PWD/$build/locale"
if [ ! -d "$locales/zh_CN.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8"
fi

# What a terminal shows: Wine's console draws with escape sequences (cursor on and off around each
# character, a blank as "erase, move right"), and the terminal adds carriage returns.
screen_text() {
  python3 -c '
import re, sys
text = sys.stdin.buffer.read().decode("utf-8", "replace")
text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", "", text)
print("\n".join(line.rstrip() for line in text.replace("\r", "").split("\n")).strip("\n"))'
}

failed=0
check_console() {  # NAME CODE_PAGE ENV...
  local name=$1 code_page=$2
  shift 2
  local chcp shown
  chcp=$(env "$@" script -qec "$VT_WINE_LAUNCH wine cmd /c chcp" /dev/null </dev/null | screen_text)
  if [[ $chcp != *": $code_page" ]]; then
    echo "console check ($name): expected a code page $code_page console, Wine reports: $chcp" >&2
    failed=1
    return
  fi
  shown=$(env "$@" script -qec "$VT_WINE_LAUNCH wine '$helper'" /dev/null </dev/null | screen_text)
  if [ "$shown" != "$expected" ]; then
    printf 'console check (%s, code page %s): the terminal shows\n%s\ninstead of\n%s\n' \
      "$name" "$code_page" "$shown" "$expected" >&2
    failed=1
    return
  fi
  echo "console check ($name): code page $code_page console shows the Chinese lines intact"
}
check_console "LANG=C.UTF-8" 437 LANG=C.UTF-8 LC_ALL=
check_console "LANG=zh_CN.UTF-8" 936 LOCPATH="$locales" LANG=zh_CN.UTF-8 LC_ALL=

# A pipe and a file get the UTF-8 bytes, each line ended by CR LF as the C runtime writes text.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
vt_wine "$helper" 2>"$scratch/err" </dev/null | cat >"$scratch/out"
printf '%s\r\n' "$(sed -n 1p <<<"$expected")" "$(sed -n 3p <<<"$expected")" >"$scratch/want-out"
printf '%s\r\n' "$(sed -n 2p <<<"$expected")" >"$scratch/want-err"
if cmp -s "$scratch/out" "$scratch/want-out" && cmp -s "$scratch/err" "$scratch/want-err"; then
  echo "console check (pipe and file): UTF-8 bytes unchanged"
else
  echo "console check (pipe and file): bytes differ" >&2
  od -c "$scratch/out" "$scratch/err" | head -20 >&2
  failed=1
fi
exit $failed
