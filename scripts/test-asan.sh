#!/usr/bin/env bash
# Builds everything the "asan" preset builds (Debug, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs all of its tests on a virtual display: unit, GUI, host and corpus replay tests alike,
# except those labelled "no-asan". A sanitizer report fails the test in which it occurs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

jobs="${VULMER_JOBS:-$(nproc)}"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
bash scripts/with-display.sh ctest --preset asan -j "$jobs" "$@"
