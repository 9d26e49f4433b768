#!/usr/bin/env bash
# Runs a command on a fresh virtual X display of its own (Xvfb with Mesa's software OpenGL) with a
# small window manager, which JUCE's windows need to map cleanly. The server picks a free display
# number itself, so any number of these can start at once (tests that move the real pointer or read
# the screen each get a screen nobody else draws on).
set -euo pipefail

# The server and the window manager die with this script however it ends (even killed outright),
# so that no run leaves a display behind.
dir="$(mktemp -d)"
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX +render -noreset -nolisten tcp \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
server=$!
cleanup() {
    kill "${wm:-}" 2>/dev/null || true
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        cat "$dir/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done

export DISPLAY=":$(head -n1 "$dir/display")"
setpriv --pdeathsig KILL openbox >/dev/null 2>&1 &
wm=$!
# The window manager is up once it has claimed the screen's window-manager selection.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done

status=0
"$@" || status=$?
exit $status
