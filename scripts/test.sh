#!/usr/bin/env bash
# Builds everything (plug-in, tests, tools, benchmarks) in Release and runs all tests with CTest.
# Tests that open windows or OpenGL run on a virtual display when none is available.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-preset.sh release

jobs="${VULMER_JOBS:-$(nproc)}"
run_ctest() { ctest --preset release -j "$jobs" "$@"; }

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
    run_ctest "$@"
else
    bash scripts/with-display.sh ctest --preset release -j "$jobs" "$@"
fi
