/*
 * Gives the host the plug-in's fixed behaviour: one stereo input bus and one stereo output bus,
 * both enabled by default; no MIDI in or out; a single program whose name comes from the state
 * ids; a ten-second tail; and a layout check. The program calls are no-ops, so switching or
 * renaming a program changes nothing.
 */
#include "core/PluginProcessorBase.h"

#include "core/ParameterTable.h"

PluginProcessorBase::PluginProcessorBase()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

PluginProcessorBase::~PluginProcessorBase() = default;

const juce::String PluginProcessorBase::getName() const { return "vulmer"; }

// Units keep their buffers until the next prepareToPlay or destruction.
void PluginProcessorBase::releaseResources() {}

// Tells the host how long output may go on after the input stops. The same ten seconds is reported
// whatever the parameter values are.
double PluginProcessorBase::getTailLengthSeconds() const { return 10.0; }

bool PluginProcessorBase::acceptsMidi() const { return false; }

bool PluginProcessorBase::producesMidi() const { return false; }

bool PluginProcessorBase::isMidiEffect() const { return false; }

bool PluginProcessorBase::hasEditor() const { return true; }

int PluginProcessorBase::getNumPrograms() { return 1; }

int PluginProcessorBase::getCurrentProgram() { return 0; }

void PluginProcessorBase::setCurrentProgram (int) {}

const juce::String PluginProcessorBase::getProgramName (int) { return StateIds::initialPresetName; }

void PluginProcessorBase::changeProgramName (int, const juce::String&) {}

// Only stereo in to stereo out passes: the output must be stereo and the input must be the same
// set. A mono, surround or missing input bus is refused.
bool PluginProcessorBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}
