#!/usr/bin/env bash
# Checks every tracked C++ file against the root .clang-format (Debian's clang-format); lists the
# files that differ and exits non-zero if there are any. `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: run scripts/install-deps.sh"; exit 1; }

offenders=()
while IFS= read -r -d '' file; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        offenders+=("$file")
    fi
done < <(git ls-files -z -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.c')

if [ ${#offenders[@]} -ne 0 ]; then
    echo "Not formatted with the root .clang-format:"
    printf '    %s\n' "${offenders[@]}"
    exit 1
fi
echo "All C++ files are formatted."
