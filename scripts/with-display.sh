#!/usr/bin/env bash
# Runs a command on a fresh virtual X display (Xvfb with Mesa's software OpenGL) with a small window
# manager, which JUCE's windows need to map cleanly.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render -noreset" "$0" --inside "$@"
fi
shift

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
sleep 1
"$@"
