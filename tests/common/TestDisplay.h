#pragma once

// Test binaries whose tests open windows call this first thing in main, with the arguments as the
// process got them. Without it, a process with no X display lets JUCE fall back on ":0", which is
// either nothing (and the first window or OpenGL context crashes the process) or somebody else's
// screen.
namespace testdisplay
{
// Makes sure the tests have an X display that opens. When the process has none (DISPLAY unset or
// unreachable), it starts again on a virtual display of its own through scripts/with-display.sh and
// this call does not return; where no virtual display can be had (no Xvfb), every test is reported
// skipped with a message that says how to run them. Listing the tests needs no display.
void provide (int argc, char** argv);
} // namespace testdisplay
