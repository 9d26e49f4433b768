#!/usr/bin/env bash
# Installs the dependencies and builds one CMake preset (release, plugin, ...) from the repository
# root; the first step of install.sh and test.sh. VULMER_JOBS sets the build jobs (all cores if unset).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs="${VULMER_JOBS:-$(nproc)}"
cmake --preset "$1"
cmake --build --preset "$1" -j "$jobs"
