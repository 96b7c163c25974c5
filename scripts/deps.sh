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
  python3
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
if ! apt-get install -y -qq "${missing[@]}" >/dev/null; then
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
