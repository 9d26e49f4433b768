#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The transport that the test host shows the plug-in: a fixed tempo in 4/4 and a playing flag,
// with a sample position that moves on by each processed block while playing. It can also
// pretend to know nothing, as a host without a transport would.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    void setTempo (double beatsPerMinute) { bpm = beatsPerMinute; }
    void setPlaying (bool shouldPlay) { playing = shouldPlay; }
    void setSampleRate (double newSampleRate) { sampleRate = newSampleRate; }

    // With false, getPosition reports no position at all.
    void setProvidesPosition (bool shouldProvide) { providesPosition = shouldProvide; }

    void rewind() { samplePosition = 0; }
    void advance (int numSamples);

    double getTempo() const { return bpm; }
    bool isPlaying() const { return playing; }
    juce::int64 getSamplePosition() const { return samplePosition; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm = 120.0;
    double sampleRate = 48000.0;
    bool playing = false;
    bool providesPosition = true;
    juce::int64 samplePosition = 0;
};
