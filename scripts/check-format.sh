#!/usr/bin/env bash
# Every C++ file that git tracks is as .clang-format lays it out (Debian's clang-format).
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: files above differ from .clang-format; bash scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format lays them out ($(clang-format --version | grep -o 'version [0-9.]*'))"
