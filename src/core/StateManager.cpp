#include "core/StateManager.h"

#include "core/PluginProcessor.h"

#include <locale>
#include <sstream>

namespace
{
    constexpr int parameterVersionHint = 0x10000;
    constexpr int parameterTextLength = 20;

    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (
        std::unordered_map<juce::String, std::atomic<bool>>& changedFlags)
    {
        using namespace ParameterTable;
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        for (int i = 0; i < numParameters; ++i)
        {
            const auto index = (size_t) i;
            auto attributes = juce::AudioParameterFloatAttributes()
                                  .withLabel ({})
                                  .withCategory (juce::AudioProcessorParameter::genericParameter)
                                  .withStringFromValueFunction ([i] (float value, int maximumLength)
                                                                { return StateManager::valueToText (i, value, maximumLength); })
                                  .withValueFromStringFunction ([i] (const juce::String& text)
                                                                { return StateManager::textToValue (i, text); });

            layout.add (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { parameterIDs[index], parameterVersionHint },
                parameterNames[index],
                parameterRanges[index],
                parameterDefaults[index],
                attributes));

            changedFlags.emplace (std::piecewise_construct,
                                  std::forward_as_tuple (parameterIDs[index]),
                                  std::forward_as_tuple (false));
        }

        return layout;
    }
} // namespace

StateManager::StateManager (PluginProcessor* processor)
    : propertiesTree (StateIds::PROPERTIES)
{
    changedFlags.reserve ((size_t) ParameterTable::numParameters);

    apvts = std::make_unique<juce::AudioProcessorValueTreeState> (
        *processor, nullptr, StateIds::PARAMETERS, createParameterLayout (changedFlags));

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& id = ParameterTable::parameterIDs[(size_t) i];
        parameters[(size_t) i] = apvts->getParameter (id);
        rawValues[(size_t) i] = apvts->getRawParameterValue (id);
        jassert (parameters[(size_t) i] != nullptr && rawValues[(size_t) i] != nullptr);
    }

    propertiesTree.addListener (this);

    for (const auto& id : ParameterTable::parameterIDs)
        apvts->addParameterListener (id, this);

    presetTree = juce::ValueTree (StateIds::PRESET);
    presetTree.setProperty (StateIds::PRESET_NAME, "INIT", nullptr);
}

StateManager::~StateManager()
{
    propertiesTree.removeListener (this);

    for (const auto& id : ParameterTable::parameterIDs)
        apvts->removeParameterListener (id, this);
}

float StateManager::getParameterValue (int index) const noexcept
{
    return rawValues[(size_t) index]->load();
}

void StateManager::setParameterValue (int index, float value)
{
    const auto& range = ParameterTable::parameterRanges[(size_t) index];
    setParameterNormalised (index, range.convertTo0to1 (range.snapToLegalValue (value)));
}

void StateManager::setParameterNormalised (int index, float normalisedValue)
{
    parameters[(size_t) index]->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
}

juce::String StateManager::getParameterText (int index) const
{
    const auto& range = ParameterTable::parameterRanges[(size_t) index];
    return parameters[(size_t) index]->getText (range.convertTo0to1 (getParameterValue (index)),
                                                parameterTextLength);
}

void StateManager::beginParameterGesture (int index)
{
    parameters[(size_t) index]->beginChangeGesture();
}

void StateManager::endParameterGesture (int index)
{
    parameters[(size_t) index]->endChangeGesture();
}

bool StateManager::consumeParameterChanged (int index) noexcept
{
    const auto found = changedFlags.find (ParameterTable::parameterIDs[(size_t) index]);
    return found != changedFlags.end() && found->second.exchange (false);
}

void StateManager::flushPresetModified()
{
    if (presetDirty.exchange (false))
        presetTree.setProperty (StateIds::PRESET_MODIFIED, true, nullptr);
}

void StateManager::addRepaintListener (int index, juce::Component* component)
{
    repaintListeners[(size_t) index].add (component);
}

void StateManager::removeRepaintListener (int index, juce::Component* component)
{
    repaintListeners[(size_t) index].removeAllInstancesOf (component);
}

const juce::Array<juce::Component*>& StateManager::getRepaintListeners (int index) const noexcept
{
    return repaintListeners[(size_t) index];
}

juce::ValueTree StateManager::getState()
{
    juce::ValueTree state (StateIds::STATE);
    state.appendChild (apvts->copyState(), nullptr);
    state.appendChild (propertiesTree.createCopy(), nullptr);
    state.appendChild (presetTree.createCopy(), nullptr);
    return state;
}

void StateManager::setState (const juce::XmlElement* root)
{
    if (root == nullptr)
        return;

    const auto restored = juce::ValueTree::fromXml (*root);

    // Values of parameters the restored data does not mention are kept, and their PARAM children are
    // re-created so that every later save still carries all parameters.
    ParameterTable::PerParameter<float> previousValues {};
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        previousValues[(size_t) i] = getParameterValue (i);

    const auto savedParameters = restored.getChildWithName (StateIds::PARAMETERS);
    auto& parameterState = apvts->state;
    parameterState.copyPropertiesFrom (savedParameters.isValid() ? savedParameters
                                                                 : juce::ValueTree (StateIds::PARAMETERS),
                                       nullptr);
    parameterState.removeAllChildren (nullptr);

    for (const auto& child : savedParameters)
        parameterState.appendChild (child.createCopy(), nullptr);

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& id = ParameterTable::parameterIDs[(size_t) i];

        if (! parameterState.getChildWithProperty (idProperty, id).isValid())
        {
            juce::ValueTree child (paramType);
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, previousValues[(size_t) i], nullptr);
            parameterState.appendChild (child, nullptr);
        }
    }

    const auto takeOverProperties = [&restored] (juce::ValueTree& target, const juce::Identifier& type)
    {
        const auto saved = restored.getChildWithName (type);
        target.copyPropertiesFrom (saved.isValid() ? saved : juce::ValueTree (type), nullptr);
    };

    takeOverProperties (propertiesTree, StateIds::PROPERTIES);
    takeOverProperties (presetTree, StateIds::PRESET);

    presetDirty.exchange (false);
}

juce::String StateManager::valueToText (int index, float value, int maximumLength)
{
    const auto& choices = ParameterTable::parameterChoices[(size_t) index];
    juce::String text;

    const auto truncated = std::trunc (value);
    if (! choices.empty() && truncated >= 0.0f && truncated < (float) choices.size())
    {
        text = choices[(size_t) truncated];
    }
    else
    {
        // Formatted independently of the host's C locale: a point as separator, no grouping.
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream.setf (std::ios::fixed);
        stream.precision (2);
        stream << (double) value;
        text = juce::String (stream.str());
    }

    text << " " << ParameterTable::parameterUnits[(size_t) index];

    if (maximumLength > 0 && text.length() > maximumLength)
        text = text.substring (0, maximumLength);

    return text;
}

float StateManager::textToValue (int index, const juce::String& text)
{
    const auto suffix = " " + ParameterTable::parameterUnits[(size_t) index];
    const auto suffixStart = text.indexOf (suffix);
    const auto body = suffixStart >= 0 ? text.substring (0, suffixStart) : text;

    const auto& choices = ParameterTable::parameterChoices[(size_t) index];
    for (size_t k = 0; k < choices.size(); ++k)
        if (choices[k] == body)
            return (float) k;

    return body.getFloatValue();
}

void StateManager::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    presetDirty.exchange (true);

    // Restored data may carry properties that are not parameter IDs; those raise no changed flag and
    // must never add keys to the map.
    const auto found = changedFlags.find (property.toString());
    if (found != changedFlags.end())
        found->second.exchange (true);
}

void StateManager::parameterChanged (const juce::String& parameterID, float)
{
    presetDirty.exchange (true);

    const auto found = changedFlags.find (parameterID);
    if (found != changedFlags.end())
        found->second.exchange (true);
}
