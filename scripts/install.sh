#!/usr/bin/env bash
# Builds the plug-in in Release and installs vulmer.vst3 where Linux VST3 hosts look (~/.vst3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

jobs="${VULMER_JOBS:-$(nproc)}"
cmake --preset plugin
cmake --build --preset plugin -j "$jobs"

bundle="build/plugin/vulmer_artefacts/Release/VST3/vulmer.vst3"
destination="${HOME}/.vst3"
mkdir -p "$destination"
rm -rf "${destination}/vulmer.vst3"
cp -r "$bundle" "$destination/"
echo "Installed ${destination}/vulmer.vst3"
