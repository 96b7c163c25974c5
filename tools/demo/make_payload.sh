#!/usr/bin/env bash
# Makes a small demo payload in SCRATCH/payload and prints its path. The launcher is a shell
# script, so it runs on this host and shows that the client was started: it appends a line with
# its working folder to SCRATCH/launcher.log and prints it.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 SCRATCH" >&2
  exit 2
fi
scratch=$(cd "$1" && pwd)
payload="$scratch/payload"
log="$scratch/launcher.log"
rm -rf "$payload"
mkdir -p "$payload"

# Single quotes inside the log path would break the script's quoting; refuse them.
case "$log" in *"'"*) echo "make_payload: the scratch path must not hold a single quote" >&2; exit 2 ;; esac

cat >"$payload/VtLauncher.exe" <<LAUNCHER
#!/bin/sh
line="\$(date '+%Y-%m-%d %H:%M:%S') Vantora client started in \$(pwd)"
echo "\$line" >> '$log'
echo "\$line"
LAUNCHER
cat >"$payload/uninst.exe" <<'UNINST'
#!/bin/sh
echo "The demo uninstaller removes nothing."
UNINST
chmod 755 "$payload/VtLauncher.exe" "$payload/uninst.exe"
printf 'MZ demo shell extension\n' >"$payload/VtShellExt.dll"

mkdir -p "$payload/plugins/render engine" "$payload/资源/图片" "$payload/config"
head -c 200000 /dev/urandom >"$payload/plugins/render engine/core.dat"
printf '渲染农场客户端演示文件\n' >"$payload/资源/说明.txt"
head -c 4096 /dev/urandom >"$payload/资源/图片/logo.bin"
printf '[client]\nserver=demo.invalid\n' >"$payload/config/settings.ini"
chmod a-w "$payload/config/settings.ini"

echo "$payload"
