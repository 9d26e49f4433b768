/*
 * Collects one processor's listener calls into a single list guarded by a lock, stamping each
 * begin and end with the parameter's value at that moment. Each query first takes a copy through
 * getEvents and then works on that copy outside the lock, so recording can go on meanwhile.
 * Registration as a listener lasts from construction to destruction.
 */
#include "host/HostGestureRecorder.h"

#include <map>

HostGestureRecorder::HostGestureRecorder (juce::AudioProcessor& p)
    : processor (p)
{
    processor.addListener (this);
}

HostGestureRecorder::~HostGestureRecorder() { processor.removeListener (this); }

void HostGestureRecorder::add (Kind kind, int parameterIndex, float value)
{
    const juce::ScopedLock sl (lock);
    events.push_back ({ kind, parameterIndex, value });
}

void HostGestureRecorder::audioProcessorParameterChanged (juce::AudioProcessor*,
                                                          int parameterIndex,
                                                          float newValue)
{
    add (Kind::change, parameterIndex, newValue);
}

void HostGestureRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*,
                                                                     int parameterIndex)
{
    const auto& parameters = processor.getParameters();
    // An index outside the processor's parameter list records 0 instead of reading a parameter.
    add (Kind::begin,
         parameterIndex,
         juce::isPositiveAndBelow (parameterIndex, parameters.size()) ? parameters[parameterIndex]->getValue()
                                                                      : 0.0f);
}

void HostGestureRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    const auto& parameters = processor.getParameters();
    add (Kind::end,
         parameterIndex,
         juce::isPositiveAndBelow (parameterIndex, parameters.size()) ? parameters[parameterIndex]->getValue()
                                                                      : 0.0f);
}

std::vector<HostGestureRecorder::Event> HostGestureRecorder::getEvents() const
{
    const juce::ScopedLock sl (lock);
    return events;
}

void HostGestureRecorder::clear()
{
    const juce::ScopedLock sl (lock);
    events.clear();
}

std::vector<HostGestureRecorder::Event> HostGestureRecorder::eventsFor (int parameterIndex) const
{
    std::vector<Event> result;

    for (const auto& event : getEvents())
        if (event.parameterIndex == parameterIndex)
            result.push_back (event);

    return result;
}

juce::String HostGestureRecorder::describe() const
{
    juce::StringArray words;

    // Changes show as c, so a begin, a change and an end of parameter 3 read "b3 c3 e3".
    for (const auto& event : getEvents())
        words.add ((event.kind == Kind::begin ? "b"
                    : event.kind == Kind::end ? "e"
                                              : "c")
                   + juce::String (event.parameterIndex));

    return words.joinIntoString (" ");
}

bool HostGestureRecorder::gesturesArePaired() const
{
    // Keeps one open flag per parameter. The sequence b3 c3 e3 passes, while c3 alone, b3 b3, or
    // b3 with no e3 fails. Events of different parameters may interleave.
    std::map<int, bool> open;

    for (const auto& event : getEvents())
    {
        auto& isOpen = open[event.parameterIndex];

        switch (event.kind)
        {
            case Kind::begin:
                if (isOpen)
                    return false;
                isOpen = true;
                break;
            case Kind::end:
                if (!isOpen)
                    return false;
                isOpen = false;
                break;
            case Kind::change:
                if (!isOpen)
                    return false;
                break;
        }
    }

    // Gestures still open after the last event count as unpaired.
    for (const auto& [index, isOpen] : open)
        if (isOpen)
            return false;

    return true;
}

bool HostGestureRecorder::hasOpenGesture() const
{
    // Counts depth instead of a flag, so b3 b3 e3 is still open. An end with no begin drives the
    // depth below zero, which does not count as open.
    std::map<int, int> depth;

    for (const auto& event : getEvents())
        depth[event.parameterIndex] += event.kind == Kind::begin ? 1 : event.kind == Kind::end ? -1 : 0;

    for (const auto& [index, open] : depth)
        if (open > 0)
            return true;

    return false;
}
