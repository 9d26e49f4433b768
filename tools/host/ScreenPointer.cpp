#include "host/ScreenPointer.h"

#include "host/PluginHost.h"

namespace
{
juce::StringArray xdotool (std::initializer_list<juce::String> arguments)
{
    juce::StringArray command ("xdotool");

    for (const auto& argument : arguments)
        command.add (argument);

    return command;
}
} // namespace

bool ScreenPointer::isAvailable()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
           && run (xdotool ({ "getmouselocation" }));
}

bool ScreenPointer::run (const juce::StringArray& arguments, juce::String* output)
{
    // Far more than any of these commands takes, even on a starved machine.
    constexpr juce::uint32 timeoutMs = 20000;

    juce::ChildProcess process;

    if (!process.start (arguments, output != nullptr ? juce::ChildProcess::wantStdOut : 0))
        return false;

    const auto start = juce::Time::getMillisecondCounter();

    while (process.isRunning() && juce::Time::getMillisecondCounter() - start < timeoutMs)
        PluginHost::pumpMessages (1);

    if (process.isRunning())
    {
        process.kill();
        return false;
    }

    // The output of these commands is a line or two, well within the pipe's buffer.
    if (output != nullptr)
        *output = process.readAllProcessOutput();

    return process.getExitCode() == 0;
}

std::optional<juce::Point<int>> ScreenPointer::position()
{
    juce::String output;

    if (!run (xdotool ({ "getmouselocation", "--shell" }), &output))
        return {};

    // Lines of NAME=value: X, Y, SCREEN and WINDOW.
    juce::StringPairArray values;

    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.containsChar ('='))
            values.set (line.upToFirstOccurrenceOf ("=", false, false),
                        line.fromFirstOccurrenceOf ("=", false, false));

    if (!values.containsKey ("X") || !values.containsKey ("Y"))
        return {};

    return juce::Point<int> (values["X"].getIntValue(), values["Y"].getIntValue());
}

bool ScreenPointer::moveTo (juce::Point<int> p)
{
    // --sync waits until the pointer has moved, which it never does when it is there already.
    if (position() == p)
        return true;

    return run (xdotool ({ "mousemove", "--sync", juce::String (p.x), juce::String (p.y) }));
}

bool ScreenPointer::press (int button) { return run (xdotool ({ "mousedown", juce::String (button) })); }

bool ScreenPointer::release (int button) { return run (xdotool ({ "mouseup", juce::String (button) })); }

bool ScreenPointer::click (juce::Point<int> p, int button)
{
    return moveTo (p) && press (button) && release (button);
}

bool ScreenPointer::doubleClick (juce::Point<int> p)
{
    // One process for both clicks keeps them well inside the double-click time.
    return moveTo (p) && run (xdotool ({ "click", "--repeat", "2", "--delay", "60", "1" }));
}

bool ScreenPointer::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    auto ok = moveTo (from) && press();

    for (int i = 1; ok && i <= steps; ++i)
        ok = moveTo (from + (to - from) * i / steps);

    return release() && ok;
}
