#!/usr/bin/env bash
# Builds the installer and runs it on a demo payload. Everything it touches lies in a scratch
# folder: the payload, the application-data folder with the pointer file, HOME and the XDG
# folders (desktop, Start menu, registry stand-in). With a display the installer runs
# interactively; without one ($DISPLAY empty) it installs quietly and shows where things went.
# Extra arguments go to the installer. VT_BUILD_DIR picks another build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VT_BUILD_DIR:-build}"

bash scripts/deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target InstallSetup >/dev/null
build=$(cd "$build" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantora-demo.XXXXXX")
payload=$(bash tools/demo/make_payload.sh "$scratch")
export APPDATA="$scratch/appdata"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$APPDATA/VtClient" "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '%s' "$payload" >"$APPDATA/VtClient/tmp.txt"

echo "scratch folder: $scratch"
echo "payload:        $payload"
# The stylesheets name their pictures relative to the working folder, as beside the shipped executable.
cd "$build"
status=0
if [ -n "${DISPLAY:-}" ]; then
  ./InstallSetup "$@" || status=$?
else
  echo "no display: quiet install"
  ./InstallSetup --quiet "$@" || status=$?
fi
echo "installer exit code: $status"

hive=$(find "$XDG_CONFIG_HOME" -type f -name '*.reg' 2>/dev/null | head -1)
# The hive is UTF-16LE with CRLF line ends, as a Windows .reg export; shown as UTF-8 text.
hive_text() { iconv -f UTF-16 -t UTF-8 "$hive" | tr -d '\r'; }
# Where the client went: the uninstall entry's InstallLocation, Windows-form text of a host path.
client=""
if [ -n "$hive" ]; then
  client=$(hive_text | sed -n 's/^"InstallLocation"="\(.*\)"$/\1/p' | head -1 | sed 's/\\\\/\\/g; s/\\/\//g')
fi
echo
echo "client folder:     ${client:-(none)}"
if [ -n "$client" ] && [ -d "$client" ]; then
  (cd "$client" && find . -type f | sort | sed 's/^/  /')
fi
echo "desktop shortcut:  $(ls -d "$HOME"/Desktop/*.lnk 2>/dev/null || echo '(none)')"
echo "Start-menu folder: $XDG_DATA_HOME/applications/Vantora"
ls "$XDG_DATA_HOME/applications/Vantora" 2>/dev/null | sed 's/^/  /' || true
echo "registry file:     ${hive:-(none)}"
if [ -n "$hive" ]; then
  hive_text | sed 's/^/  /'
fi
# The launcher runs detached; give it a moment to leave its line.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  [ -n "${DISPLAY:-}" ] && [ "$status" -eq 0 ] && [ ! -s "$scratch/launcher.log" ] || break
  sleep 0.3
done
if [ -s "$scratch/launcher.log" ]; then
  echo "client started:"
  sed 's/^/  /' "$scratch/launcher.log"
fi
exit "$status"
