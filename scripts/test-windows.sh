#!/usr/bin/env bash
# The Qt-free core built with mingw-w64; its tests run under Wine in a private prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "(Windows build not wired yet)"
