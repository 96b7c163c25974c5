#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need; skips what is there.
# usage: deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
  googletest libgtest-dev libgmock-dev
  mingw-w64 wine wine64 locales bsdutils
  xvfb xdotool x11-apps imagemagick fonts-noto-cjk
  python3 clang-format
)
# Names given as arguments narrow the run to those packages: a test that needs one tool installs
# just that tool.
if [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another run of this script (scripts/run.sh in one terminal, scripts/test.sh in another) or any other
# program may be using the package manager: its locks are waited for, up to ten minutes each.
wait_for_lock=(-o DPkg::Lock::Timeout=600)

# apt-get update does not wait for the lock of the package lists, whatever it is told, so it is tried
# again while another program holds that lock.
update() {
  local out i
  for ((i = 0; i < 120; i++)); do
    if out=$(LC_ALL=C apt-get "${wait_for_lock[@]}" update -qq 2>&1); then
      return 0
    fi
    case "$out" in
      *"Could not get lock"*) sleep 5 ;;
      *) break ;;
    esac
  done
  printf '%s\n' "$out" >&2
  return 1
}

if ! apt-get "${wait_for_lock[@]}" install -y -qq "${missing[@]}" >/dev/null; then
  update
  apt-get "${wait_for_lock[@]}" install -y -qq "${missing[@]}" >/dev/null
fi
