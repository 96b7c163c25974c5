#!/usr/bin/env bash
# Windows' own reg.exe (Wine's) must read the registry stand-in's file: a hive written on this host
# through the stand-in is imported with `reg import`, and `reg query` must give back the ten values
# of the uninstall entry exactly, Chinese included. Runs in the Wine prefix and home of the mingw-w64
# build folder (scripts/wine-env.sh), VT_WIN_BUILD_DIR (default build-win); VT_BUILD_DIR names the
# host build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
host_build=${VT_BUILD_DIR:-build}
win_build=${VT_WIN_BUILD_DIR:-build-win}
cmake -S . -B "$host_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$host_build" -j"${VT_JOBS:-$(nproc)}" --target vt_reg_tool >/dev/null
tool=$(find "$host_build" -type f -name vt_reg_tool -perm -u+x | head -1)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vt-reg-import.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantora'
folder='C:\Users\测试 用户\AppData\Roaming\Vantora\VtClient'
# name, type, data: as the installer writes the entry for that folder, and as reg query shows it.
values=(
  "DisplayName|REG_SZ|Vantora渲染农场"
  "InstallLocation|REG_SZ|$folder"
  "UninstallString|REG_SZ|$folder\\uninst.exe"
  "DisplayIcon|REG_SZ|$folder\\VtLauncher.exe"
  "Publisher|REG_SZ|Kelvane科技有限公司"
  "DisplayVersion|REG_SZ|2.10.0"
  "HelpLink|REG_SZ|https://www.vantora-render.com"
  "NoModify|REG_DWORD|1"
  "NoRepair|REG_DWORD|1"
  "EstimatedSize|REG_DWORD|204800"
)
args=()
expected=""
for v in "${values[@]}"; do
  IFS='|' read -r name type data <<<"$v"
  if [ "$type" = REG_SZ ]; then
    args+=("$name=sz:$data")
    expected+="    $name    REG_SZ    $data"$'\n'
  else
    args+=("$name=dword:$data")
    expected+="    $name    REG_DWORD    $(printf '0x%x' "$data")"$'\n'
  fi
done
XDG_CONFIG_HOME="$scratch" "$tool" set "$key" "${args[@]}"
hive="$scratch/VantoraInstaller/HKEY_CURRENT_USER.reg"

mkdir -p "$win_build"
# shellcheck source=scripts/wine-env.sh
. scripts/wine-env.sh "$win_build"
vt_wine_prefix

# A value left by an earlier run must not answer for this import.
vt_wine reg delete "HKCU\\$key" /f >/dev/null 2>&1 || true
cp "$hive" "$scratch/hive.reg"
if ! (cd "$scratch" && vt_wine reg import hive.reg); then
  echo "reg import refused the stand-in's hive" >&2
  exit 1
fi
# reg.exe prints in the console's code page: under a Chinese locale that is GBK. The locale goes to
# Wine alone (not through vt_wine: bash would take it for itself and warn where it is not installed).
# shellcheck disable=SC2086 # VT_WINE_LAUNCH is a command and its switch, or nothing
actual=$(LC_ALL=zh_CN.UTF-8 $VT_WINE_LAUNCH wine reg query "HKCU\\$key" | iconv -f GBK -t UTF-8 | tr -d '\r' \
  | grep '^    ' | sort)
vt_wine reg delete "HKCU\\$key" /f >/dev/null 2>&1 || true

if [ "$actual" != "$(printf '%s' "$expected" | sort)" ]; then
  echo "reg import of the stand-in's hive: reg query does not give back the values written" >&2
  diff <(printf '%s' "$expected" | sort) <(printf '%s\n' "$actual") >&2 || true
  exit 1
fi
echo "reg import of the stand-in's hive: reg query gives back the ten uninstall values"
