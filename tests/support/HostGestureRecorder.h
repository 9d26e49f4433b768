#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// Records what a host hears from a processor about its parameters: change gestures beginning and
// ending, and values set while the plug-in edits, per parameter index. The GUI tests attach it to
// the plug-in's own processor, the host tests to the instance that JUCE's VST3 hosting makes of the
// built bundle (which turns the plug-in's beginEdit / performEdit / endEdit into the same listener
// calls). Calls may come from any thread; reading is safe from any thread.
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

    // Runs a change that the host makes itself (automation, a value it sends), which needs no
    // gesture; nothing it causes is recorded.
    void ignoring (const std::function<void()>& hostChange);

    // The events of one parameter, how many of a kind there are (of one parameter, or of all when
    // the index is negative), and a short text of all events ("b3 c3 e3") for messages.
    std::vector<Event> eventsFor (int parameterIndex) const;
    int count (Kind kind, int parameterIndex = -1) const;
    juce::String describe() const;

    // Whether every gesture that began also ended, in order, none begun again for the same
    // parameter while open, and every change the plug-in sent fell inside a gesture of its
    // parameter.
    bool gesturesArePaired() const;

    // What breaks the pairing first, for messages; empty when the gestures are paired.
    juce::String pairingFault() const;

    // Whether some gesture has begun and not yet ended.
    bool hasOpenGesture() const;

private:
    void add (Kind kind, int parameterIndex, float value);
    float valueOf (int parameterIndex) const;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    juce::AudioProcessor& processor;
    mutable juce::CriticalSection lock;
    std::vector<Event> events;
    bool recording = true;
};
