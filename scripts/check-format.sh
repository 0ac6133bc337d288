#!/usr/bin/env bash
# Fails, naming them, when C++ files of the tree do not follow the house style
# file .clang-format; `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(find source tests tools/host bench -name '*.cpp' -o -name '*.h' | sort)

command -v clang-format > /dev/null || { echo "needs clang-format (scripts/install-deps.sh installs it)"; exit 1; }

# A message for every place clang-format would change, each naming its file.
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1 || true)
unformatted=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<< "$report" | sort -u)

if [ -n "$unformatted" ]; then
    echo "These files do not follow .clang-format (clang-format -i FILE formats one):"
    echo "$unformatted" | sed 's/^/  /'
    exit 1
fi

echo "${#files[@]} C++ files follow .clang-format"
