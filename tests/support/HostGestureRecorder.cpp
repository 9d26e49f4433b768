/*
 * Records a processor's parameter notifications as begin, change and end events under one lock,
 * then analyses them. The constructor adds the recorder as a listener and the destructor removes
 * it, so the processor must outlive the recorder. Every callback goes through add, which drops
 * events while ignoring runs a host change. Each reader first copies the list through getEvents
 * and works on that copy. pairingFault walks the events in order with one open flag per parameter,
 * while hasOpenGesture only sums a depth per parameter.
 */
#include "HostGestureRecorder.h"

#include <algorithm>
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

    // The flag is read under the same lock that ignoring sets it with, so an event from another
    // thread during hostChange is dropped as well.
    if (recording)
        events.push_back ({ kind, parameterIndex, value });
}

float HostGestureRecorder::valueOf (int parameterIndex) const
{
    const auto& parameters = processor.getParameters();
    // Gesture callbacks carry no value, so the parameter's current normalised value is recorded
    // instead. An index outside the parameter list records 0.
    return juce::isPositiveAndBelow (parameterIndex, parameters.size())
               ? parameters[parameterIndex]->getValue()
               : 0.0f;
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
    add (Kind::begin, parameterIndex, valueOf (parameterIndex));
}

void HostGestureRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    add (Kind::end, parameterIndex, valueOf (parameterIndex));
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

void HostGestureRecorder::ignoring (const std::function<void()>& hostChange)
{
    {
        const juce::ScopedLock sl (lock);
        // The lock is released before hostChange runs, so callbacks on other threads do not wait
        // for the whole change. Recording resumes only once hostChange returns.
        recording = false;
    }

    hostChange();

    const juce::ScopedLock sl (lock);
    recording = true;
}

std::vector<HostGestureRecorder::Event> HostGestureRecorder::eventsFor (int parameterIndex) const
{
    std::vector<Event> result;

    for (const auto& event : getEvents())
        if (event.parameterIndex == parameterIndex)
            result.push_back (event);

    return result;
}

int HostGestureRecorder::count (Kind kind, int parameterIndex) const
{
    const auto all = getEvents();
    return (int) std::count_if (all.begin(),
                                all.end(),
                                [=] (const Event& e) {
                                    // A negative index counts the kind over all parameters. For
                                    // example, count (Kind::begin) over "b3 e3 b5" gives 2.
                                    return e.kind == kind
                                           && (parameterIndex < 0 || e.parameterIndex == parameterIndex);
                                });
}

juce::String HostGestureRecorder::describe() const
{
    juce::StringArray words;

    for (const auto& event : getEvents())
        words.add ((event.kind == Kind::begin ? "b"
                    : event.kind == Kind::end ? "e"
                                              : "c")
                   + juce::String (event.parameterIndex));

    return words.joinIntoString (" ");
}

juce::String HostGestureRecorder::pairingFault() const
{
    const auto all = getEvents();
    std::map<int, bool> open;
    // Each message ends with the event's position and the full describe text, for example " at
    // event 2 of b3 e3 c3".
    const auto at = [this] (size_t i) { return " at event " + juce::String ((int) i) + " of " + describe(); };

    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& event = all[i];
        // operator[] creates a closed entry the first time a parameter appears.
        auto& isOpen = open[event.parameterIndex];

        switch (event.kind)
        {
            case Kind::begin:
                // A second begin for the same parameter before its end.
                if (isOpen)
                    return "gesture begun again while open" + at (i);
                isOpen = true;
                break;
            case Kind::end:
                // An end with no open gesture, including one that comes before any begin of that
                // parameter.
                if (!isOpen)
                    return "end without a begin" + at (i);
                isOpen = false;
                break;
            case Kind::change:
                // A change counts only while its own parameter's gesture is open; an open gesture
                // of another parameter does not cover it.
                if (!isOpen)
                    return "change outside a gesture" + at (i);
                break;
        }
    }

    // This runs only when the walk found nothing wrong. std::map is ordered, so the lowest open
    // index is reported first.
    for (const auto& [index, isOpen] : open)
        if (isOpen)
            return "gesture of parameter " + juce::String (index) + " left open: " + describe();

    return {};
}

bool HostGestureRecorder::gesturesArePaired() const { return pairingFault().isEmpty(); }

bool HostGestureRecorder::hasOpenGesture() const
{
    std::map<int, int> depth;

    for (const auto& event : getEvents())
        depth[event.parameterIndex] += event.kind == Kind::begin ? 1 : event.kind == Kind::end ? -1 : 0;

    return std::any_of (depth.begin(), depth.end(), [] (const auto& entry) { return entry.second > 0; });
}
