#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Records what the host hears from the plug-in about its parameters: change gestures beginning and
// ending, and values the plug-in sets while it edits. JUCE's VST3 hosting turns the plug-in's
// beginEdit / performEdit / endEdit into these listener calls on the hosted instance. Calls may come
// from any thread; reading is safe from any thread.
class HostGestureRecorder : private juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        change,
        end
    };

    struct Event
    {
        Kind kind = Kind::change;
        int parameterIndex = 0;
        float value = 0.0f; // normalised; the new value for a change, else the value at that moment
    };

    explicit HostGestureRecorder (juce::AudioProcessor& processor);
    ~HostGestureRecorder() override;

    std::vector<Event> getEvents() const;
    void clear();

    // The events of one parameter, and a short text of all events ("b3 c3 e3") for messages.
    std::vector<Event> eventsFor (int parameterIndex) const;
    juce::String describe() const;

    // Whether every gesture that began also ended, in order, none nested for the same parameter,
    // and every change the plug-in sent fell inside a gesture of its parameter.
    bool gesturesArePaired() const;

    // Whether some gesture has begun and not yet ended.
    bool hasOpenGesture() const;

private:
    void add (Kind kind, int parameterIndex, float value);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    juce::AudioProcessor& processor;
    mutable juce::CriticalSection lock;
    std::vector<Event> events;
};
