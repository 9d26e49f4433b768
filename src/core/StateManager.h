#pragma once

#include "core/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <unordered_map>

// Owner of the host parameters and the small trees that make up the saved state, and the only door
// through which the engine, the controls and the visualiser touch a parameter. Parameter changes from
// any thread are turned into lock-free flags (one per parameter plus one "preset dirty" flag) that the
// editor consumes on the message thread.
class StateManager : public juce::ValueTree::Listener, public juce::AudioProcessorValueTreeState::Listener
{
public:
    // The parameters are registered with this processor, which owns them.
    explicit StateManager (juce::AudioProcessor* processor);
    ~StateManager() override;

    // Parameter access by index (0..13).
    float getParameterValue (int index) const noexcept;
    void setParameterValue (int index, float value);
    void setParameterNormalised (int index, float normalisedValue);
    juce::String getParameterText (int index) const;
    void beginParameterGesture (int index);
    void endParameterGesture (int index);

    // Flags raised by parameter changes, consumed by the editor's per-frame update.
    bool consumeParameterChanged (int index) noexcept;
    void flushPresetModified();
    bool isPresetDirty() const noexcept { return presetDirty.load(); }

    // Components repainted when their parameter's changed flag is consumed (not owned).
    void addRepaintListener (int index, juce::Component* component);
    void removeRepaintListener (int index, juce::Component* component);
    const juce::Array<juce::Component*>& getRepaintListeners (int index) const noexcept;

    // The saved state as a STATE tree, and taking a parsed one back (root may be null). A state that
    // could ever save into more text than a restore reads (StateBlockDecoder::maxTextBytes: the writer
    // escapes characters that a restore reads plainly, and values and the modified flag change after
    // the restore) is refused and changes nothing, so every session that plays also loads again.
    juce::ValueTree getState();
    void setState (const juce::XmlElement* root);

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return *apvts; }
    juce::ValueTree& getPropertiesTree() noexcept { return propertiesTree; }
    juce::ValueTree& getPresetTree() noexcept { return presetTree; }
    juce::RangedAudioParameter* getParameter (int index) const noexcept { return parameters[(size_t) index]; }

    // The value<->text conversions bound to each host parameter.
    static juce::String valueToText (int index, float value, int maximumLength);
    static float textToValue (int index, const juce::String& text);

    // juce::ValueTree::Listener (propertiesTree only)
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // juce::AudioProcessorValueTreeState::Listener
    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    juce::ValueTree getRestoredState (const juce::XmlElement& root) const;

    std::atomic<bool> presetDirty{ true };
    std::unique_ptr<juce::AudioProcessorValueTreeState> apvts;
    juce::ValueTree propertiesTree;
    // Keys are fixed at construction: other threads look entries up without a lock.
    std::unordered_map<juce::String, std::atomic<bool>> changedFlags;
    std::array<juce::Array<juce::Component*>, ParameterTable::numParameters> repaintListeners;
    juce::ValueTree presetTree;

    // Looked up once so that the audio thread reads values with a single atomic load.
    std::array<juce::RangedAudioParameter*, ParameterTable::numParameters> parameters{};
    std::array<std::atomic<float>*, ParameterTable::numParameters> rawValues{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateManager)
};
