# shellcheck shell=bash
# Sourced by every script that starts Wine for a mingw-w64 build folder: `. scripts/wine-env.sh BUILD_DIR`.
# Wine then writes only under BUILD_DIR:
# - its prefix is BUILD_DIR/wineprefix, not the caller's ~/.wine;
# - its HOME and XDG folders are BUILD_DIR/winehome. Wine's menu builder makes menu, MIME and desktop-entry
#   folders under the XDG folders, and the prefix's Desktop, Documents, ... are links into HOME, so a program
#   that saves to its desktop would otherwise write into the caller's home.
# Defines vt_wine (wine as it must be started here, see VT_WINE_LAUNCH) and vt_wine_prefix.

# Made absolute without a subshell: ctest's wrapper sources this for every test program it starts.
vt_wine_caller_dir=$PWD
CDPATH="" cd "${1:?usage: . scripts/wine-env.sh BUILD_DIR}" || return 1
vt_wine_root=$PWD
cd "$vt_wine_caller_dir" || return 1
export WINEPREFIX="$vt_wine_root/wineprefix"
export HOME="$vt_wine_root/winehome"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$vt_wine_root/wineruntime"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$XDG_STATE_HOME" ] || mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
# shellcheck disable=SC2174 # its parent is the build folder; -p only because ctest may start several at once
[ -d "$XDG_RUNTIME_DIR" ] || mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# Wine's loader here (Debian's, built without Wine's preloader) sits at the fixed address 0x7d000000, and the
# kernel starts its heap anywhere in the gigabyte above it, a range that holds the page Wine must map at
# 0x7ffe0000 (the shared user data). About one start in several thousand the heap is already there: Wine ends at
# once with status 1, before the program runs, and says why ("failed to map the shared user data") only with its
# error messages on. Started without address-space randomisation, the heap follows the loader, far below that
# page, and every program Wine starts from there inherits the setting.
if [ -z "${VT_WINE_LAUNCH+set}" ]; then
  if setarch -R true 2>/dev/null; then
    VT_WINE_LAUNCH="setarch -R"
  else
    VT_WINE_LAUNCH=""
    echo "wine-env: setarch cannot turn address-space randomisation off here; now and then Wine may fail to" \
      "start a program (status 1, \"failed to map the shared user data\")" >&2
  fi
  export VT_WINE_LAUNCH
fi

vt_wine() {
  # shellcheck disable=SC2086 # VT_WINE_LAUNCH is a command and its switch, or nothing
  $VT_WINE_LAUNCH wine "$@"
}

# Makes the prefix where it is missing. A prefix that an earlier version of these scripts made with the caller's
# home has its Desktop, Documents, ... linked there; it is made anew.
vt_wine_prefix() {
  local link target
  if [ -f "$WINEPREFIX/system.reg" ]; then
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      [ -L "$link" ] || continue
      target=$(readlink "$link")
      if [ "$target" != "$HOME" ] && [[ $target != "$HOME"/* ]]; then
        echo "the Wine prefix $WINEPREFIX links ${link#"$WINEPREFIX"/} to $target: making it anew"
        wineserver -k 2>/dev/null && wineserver -w
        rm -rf "$WINEPREFIX"
        break
      fi
    done
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    vt_wine wineboot --init
    wineserver -w
  fi
}
