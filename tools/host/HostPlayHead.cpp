/*
 * Turns the sample counter into the position reported to the plug-in, using the fixed tempo and
 * 4/4.
 */
#include "host/HostPlayHead.h"

void HostPlayHead::advance (int numSamples)
{
    // A stopped transport stays where it is, as in a real host.
    if (playing)
        samplePosition += numSamples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    if (!providesPosition)
        return {};

    // For example, 144000 samples at 48000 Hz and 120 bpm give 3 seconds, 6 quarter notes, a bar
    // start at 4 and a bar count of 1.
    const auto seconds = (double) samplePosition / sampleRate;
    const auto quarterNotes = seconds * bpm / 60.0;
    const auto barStart = std::floor (quarterNotes / 4.0) * 4.0;

    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature{ 4, 4 });
    info.setIsPlaying (playing);
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (quarterNotes);
    info.setPpqPositionOfLastBarStart (barStart);
    info.setBarCount ((juce::int64) (barStart / 4.0));
    return info;
}
