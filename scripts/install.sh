#!/usr/bin/env bash
# Builds the plug-in in Release and installs vulmer.vst3 where Linux VST3 hosts look (~/.vst3).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-preset.sh plugin

bundle="build/plugin/vulmer_artefacts/Release/VST3/vulmer.vst3"
destination="${HOME}/.vst3"
mkdir -p "$destination"
rm -rf "${destination}/vulmer.vst3"
cp -r "$bundle" "$destination/"
echo "Installed ${destination}/vulmer.vst3"
