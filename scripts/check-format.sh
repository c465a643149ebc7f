#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as .clang-format lays it out
# (fix with: clang-format -i FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing" >&2; exit 1; }
failures=0
while IFS= read -r file; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file"
    failures=$((failures + 1))
  fi
done < <(git ls-files '*.h' '*.cpp')
if ((failures > 0)); then
  echo "check-format: $failures file(s) differ from .clang-format" >&2
  exit 1
fi
echo "check-format: every file is formatted"
