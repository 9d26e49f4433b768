/*
 * Makes sure tests that open windows get an X display, or are reported as skipped when none can be
 * had. provide first returns at once if the run only lists tests or DISPLAY already opens.
 * Otherwise it tries once to exec the same binary, with the same arguments, under the with-display
 * script and Xvfb. It sets an environment variable before the exec so that the restarted process
 * never tries a second time. If the exec cannot happen, or the restarted process still has no
 * display, a listener skips every test with a message saying how to run them.
 */
#include "common/TestDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Set before the process starts itself again, so that a virtual display that does not open ends in
// skipped tests instead of another round.
constexpr auto restartedVariable = "VULMER_TESTS_ON_OWN_DISPLAY";

constexpr auto howToRun = "this test opens windows and the process has no X display that opens (and "
                          "no Xvfb to start one): run the tests with `bash scripts/test.sh`, which "
                          "installs what they need and gives them a virtual display";

// Reading DISPLAY alone is not enough, so this really opens a connection and closes it again; an
// unset or empty name counts as no display.
bool displayOpens()
{
    const auto* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return false;

    auto* display = XOpenDisplay (name);

    if (display == nullptr)
        return false;

    XCloseDisplay (display);
    return true;
}

// This is a prefix match, so "--gtest_list_tests" followed by any suffix also counts as listing.
bool onlyListing (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--gtest_list_tests", std::strlen ("--gtest_list_tests")) == 0)
            return true;

    return false;
}

// An empty PATH gives no directories, and empty entries are skipped, so the current directory is
// never searched.
bool onPath (const char* program)
{
    const auto* path = std::getenv ("PATH");
    std::istringstream directories (path != nullptr ? path : "");

    for (std::string directory; std::getline (directories, directory, ':');)
        if (!directory.empty() && access ((directory + "/" + program).c_str(), X_OK) == 0)
            return true;

    return false;
}

// readlink does not zero-terminate and is given one byte less than the buffer. The length it
// returns is used directly, and a failure (-1) gives an empty string.
std::string ownExecutable()
{
    char buffer[PATH_MAX];
    const auto length = readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);
    return length > 0 ? std::string (buffer, (std::size_t) length) : std::string();
}

// Runs the same test binary with the same arguments on a display of its own; returns only if that
// could not be started.
void restartOnOwnDisplay (int argc, char** argv)
{
    const auto executable = ownExecutable();

    // Each of these is needed for the restart to work, so if any is missing the function returns
    // early and the caller falls back on skipping.
    if (executable.empty() || access (VULMER_WITH_DISPLAY_SCRIPT, R_OK) != 0 || !onPath ("Xvfb"))
        return;

    std::vector<char*> command{ const_cast<char*> ("bash"),
                                const_cast<char*> (VULMER_WITH_DISPLAY_SCRIPT),
                                const_cast<char*> (executable.c_str()) };
    command.insert (command.end(), argv + 1, argv + argc);
    command.push_back (nullptr);

    // This is set before exec so the new process inherits it and goes straight to skipping if its
    // display still fails.
    setenv (restartedVariable, "1", 1);
    // On success execvp replaces this process and never returns; it only returns if it failed.
    execvp ("bash", command.data());
}

struct SkipEveryTest : ::testing::EmptyTestEventListener
{
    // Appended as a listener, this skips each test at its start without touching the tests
    // themselves.
    void OnTestStart (const ::testing::TestInfo&) override { GTEST_SKIP() << howToRun; }
};
} // namespace

void testdisplay::provide (int argc, char** argv)
{
    if (onlyListing (argc, argv) || displayOpens())
        return;

    // The restart happens only once; a process that is already restarted and still has no display
    // skips instead of exec'ing again.
    if (std::getenv (restartedVariable) == nullptr)
        restartOnOwnDisplay (argc, argv);

    ::testing::UnitTest::GetInstance()->listeners().Append (new SkipEveryTest);
}
