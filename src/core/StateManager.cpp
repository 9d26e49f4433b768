#include "core/StateManager.h"

#include "core/StateBlockDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
constexpr int parameterVersionHint = 0x10000;
constexpr int parameterTextLength = 20;

const juce::Identifier paramType{ "PARAM" };
const juce::Identifier idProperty{ "id" };
const juce::Identifier valueProperty{ "value" };

// The parameter a PARAM child connects to, or -1.
int parameterIndexOf (const juce::ValueTree& child)
{
    if (!child.hasType (paramType))
        return -1;

    const auto id = child[idProperty].toString();
    const auto& ids = ParameterTable::parameterIDs;
    const auto found = std::find (ids.begin(), ids.end(), id);
    return found != ids.end() ? (int) std::distance (ids.begin(), found) : -1;
}

// The framework's number reader collects an exponent in an int, which overflows on ten or more
// digits (leading zeros aside). A number like that lies far outside any float, so such text is not
// handed to the reader at all.
bool hasReadableExponent (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    while (p.isDigit())
        ++p;

    if (*p == '.')
    {
        ++p;

        while (p.isDigit())
            ++p;
    }

    if (*p != 'e' && *p != 'E')
        return true;

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    while (*p == '0')
        ++p;

    int digits = 0;

    for (; p.isDigit(); ++p)
        ++digits;

    return digits < 10;
}

juce::ValueTree makeStateTree (const juce::ValueTree& parameterState,
                               const juce::ValueTree& properties,
                               const juce::ValueTree& preset)
{
    juce::ValueTree state (StateIds::STATE);
    state.appendChild (parameterState, nullptr);
    state.appendChild (properties, nullptr);
    state.appendChild (preset, nullptr);
    return state;
}

// The length of the XML text that a save writes for this tree: the processor hands the tree's XML to
// the framework's block writer, which writes it in its single-line form.
std::size_t savedTextBytes (const juce::ValueTree& state)
{
    juce::MemoryOutputStream text;

    if (const auto xml = state.createXml())
        xml->writeTo (text, juce::XmlElement::TextFormat().singleLine());

    return text.getDataSize();
}

// The longest text the framework writes for a number held as a double, as every parameter value is:
// a sign, "0." and twenty decimals (below 1e-4), or a sign and fifteen significant digits with a
// three-digit exponent. Digits, signs, points and exponents are written as they are.
constexpr int longestNumberText = 23;
constexpr int shortestNumberText = 3; // "0.0", "1.0", "0.5"

static_assert (StateBlockDecoder::saveGrowthBytes
                   == (std::size_t) ParameterTable::numParameters * (longestNumberText - shortestNumberText)
                          + sizeof (" PRESET_MODIFIED=\"1\"") - 1,
               "the read limit's room for growth is what the parameters' values and the flag can add");

// The longest save of a state as restored, whatever happens to it afterwards: after the restore only
// the parameters' values and the modified flag ever change (automation, controls, a host's round trip
// through the normalised values, an open editor), so the longest save has every connected PARAM
// child's value at its longest text and the flag set. Any later save is at most this long, and
// restores to a state with the same longest save.
std::size_t longestSaveBytes (const juce::ValueTree& restored)
{
    auto longest = restored.createCopy();
    const auto longestValue = juce::String::repeatedString ("9", longestNumberText);

    for (auto child : longest.getChildWithName (StateIds::PARAMETERS))
        if (parameterIndexOf (child) >= 0)
            child.setProperty (valueProperty, longestValue, nullptr);

    auto preset = longest.getChildWithName (StateIds::PRESET);
    if (preset[StateIds::PRESET_MODIFIED].toString().isEmpty())
        preset.setProperty (StateIds::PRESET_MODIFIED, true, nullptr);

    return savedTextBytes (longest);
}

// Whether a value reads as a number a float parameter can take, read as the parameter tree reads
// it: the framework's number reading in double precision, then narrowed to float.
bool isFiniteFloat (const juce::var& value)
{
    if (value.isString() && !hasReadableExponent (value.toString()))
        return false;

    const auto number = (double) value;
    return std::isfinite (number) && std::abs (number) <= (double) std::numeric_limits<float>::max();
}

// A parameter keeps its value as a plain number and tells the host (and the framework's parameter
// tree, which keeps the value that plays and is saved) its normalised value, and every reader takes
// the value back from that. Where one float step of the normalised value spans more than one step of
// the grid (MIN and MAX above about 10 kHz), a grid value can convert to a normalised value that
// converts back to its neighbour on the grid, so the value would move at every such round trip: a
// saved session would not load as it was saved. The grid value is therefore settled onto one that the
// round trip gives back unchanged, at most five grid steps away where it moves at all (0.05 Hz), so
// that every value a parameter can take comes back as it is.
constexpr int maxSettleSteps = 16;

float settledOnGrid (const juce::NormalisableRange<float>& tableRange, float value)
{
    auto settled = tableRange.snapToLegalValue (value);

    for (int step = 0; step < maxSettleSteps; ++step)
    {
        const auto back =
            tableRange.snapToLegalValue (tableRange.convertFrom0to1 (tableRange.convertTo0to1 (settled)));

        if (back == settled)
            break;

        settled = back;
    }

    return settled;
}

// The range a parameter snaps with: values settle on the grid as above. Host automation can also
// deliver a NaN normalised value, which passes every clamp on its way into a parameter; it snaps to
// the value the parameter already holds, so such a change leaves it as it was.
juce::NormalisableRange<float> parameterRange (const juce::NormalisableRange<float>& tableRange,
                                               const juce::AudioParameterFloat& parameter)
{
    const auto snap = [tableRange, &parameter] (float, float, float value)
    { return std::isnan (value) ? parameter.get() : settledOnGrid (tableRange, value); };

    juce::NormalisableRange<float> range (tableRange.start, tableRange.end, {}, {}, snap);
    range.interval = tableRange.interval;
    range.skew = tableRange.skew;
    range.symmetricSkew = tableRange.symmetricSkew;
    return range;
}

juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout (std::unordered_map<juce::String, std::atomic<bool>>& changedFlags)
{
    using namespace ParameterTable;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < numParameters; ++i)
    {
        const auto index = (size_t) i;
        auto attributes =
            juce::AudioParameterFloatAttributes()
                .withLabel ({})
                .withCategory (juce::AudioProcessorParameter::genericParameter)
                .withStringFromValueFunction ([i] (float value, int maximumLength)
                                              { return StateManager::valueToText (i, value, maximumLength); })
                .withValueFromStringFunction ([i] (const juce::String& text)
                                              { return StateManager::textToValue (i, text); });

        auto parameter = std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{ parameterIDs[index], parameterVersionHint },
            parameterNames[index],
            parameterRanges[index],
            parameterDefaults[index],
            attributes);
        parameter->range = parameterRange (parameterRanges[index], *parameter);
        layout.add (std::move (parameter));

        changedFlags.emplace (std::piecewise_construct,
                              std::forward_as_tuple (parameterIDs[index]),
                              std::forward_as_tuple (false));
    }

    return layout;
}
} // namespace

StateManager::StateManager (juce::AudioProcessor* processor)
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
    presetTree.setProperty (StateIds::PRESET_NAME, StateIds::initialPresetName, nullptr);
}

StateManager::~StateManager()
{
    propertiesTree.removeListener (this);

    for (const auto& id : ParameterTable::parameterIDs)
        apvts->removeParameterListener (id, this);
}

float StateManager::getParameterValue (int index) const noexcept { return rawValues[(size_t) index]->load(); }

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

void StateManager::beginParameterGesture (int index) { parameters[(size_t) index]->beginChangeGesture(); }

void StateManager::endParameterGesture (int index) { parameters[(size_t) index]->endChangeGesture(); }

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
    return makeStateTree (apvts->copyState(), propertiesTree.createCopy(), presetTree.createCopy());
}

// The state as a restore of root leaves it, worked out without touching anything: the parameter tree
// with the saved children (each connected PARAM child carrying a value the parameter can read, or
// none for its default), a PARAM child for every parameter the data does not mention, and the saved
// PROPERTIES and PRESET properties.
juce::ValueTree StateManager::getRestoredState (const juce::XmlElement& root) const
{
    const auto restored = juce::ValueTree::fromXml (root);
    const auto savedParameters = restored.getChildWithName (StateIds::PARAMETERS);
    // A copy of the first saved child of that type without its children (copied whole, not property
    // by property: setting each one searches those already set).
    const auto propertiesOf = [&restored] (const juce::Identifier& type)
    {
        const auto saved = restored.getChildWithName (type);
        auto tree = saved.isValid() ? saved.createCopy() : juce::ValueTree (type);
        tree.removeAllChildren (nullptr);
        return tree;
    };

    auto parameterState = propertiesOf (StateIds::PARAMETERS);

    // Each PARAM child appended takes its parameter's connection over, so of several with one ID the
    // last sets the value; the earlier ones are left out, since they would be saved again beside it
    // with values that never played.
    ParameterTable::PerParameter<int> lastChildOf;
    lastChildOf.fill (-1);

    for (int k = 0; k < savedParameters.getNumChildren(); ++k)
        if (const auto index = parameterIndexOf (savedParameters.getChild (k)); index >= 0)
            lastChildOf[(size_t) index] = k;

    for (int k = 0; k < savedParameters.getNumChildren(); ++k)
    {
        const auto index = parameterIndexOf (savedParameters.getChild (k));
        if (index >= 0 && lastChildOf[(size_t) index] != k)
            continue;

        auto child = savedParameters.getChild (k).createCopy();

        // A value that is no finite number counts as missing: the parameter takes its default.
        if (index >= 0 && child.hasProperty (valueProperty) && !isFiniteFloat (child[valueProperty]))
            child.removeProperty (valueProperty, nullptr);

        parameterState.appendChild (child, nullptr);
    }

    // Parameters the restored data does not mention keep their values, and get their PARAM child
    // back so that every later save carries all of them.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        if (lastChildOf[(size_t) i] >= 0)
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, ParameterTable::parameterIDs[(size_t) i], nullptr);
        child.setProperty (valueProperty, getParameterValue (i), nullptr);
        parameterState.appendChild (child, nullptr);
    }

    return makeStateTree (
        parameterState, propertiesOf (StateIds::PROPERTIES), propertiesOf (StateIds::PRESET));
}

// A state is taken only if its longest save fits what a restore reads. Then every save that can
// follow, whatever the host and the user change, fits as well and restores to a state with the same
// longest save, which is taken again: what the plug-in saves, it loads.
void StateManager::setState (const juce::XmlElement* root)
{
    if (root == nullptr)
        return;

    const auto restored = getRestoredState (*root);

    if (longestSaveBytes (restored) > StateBlockDecoder::maxTextBytes)
        return;

    const auto savedParameters = restored.getChildWithName (StateIds::PARAMETERS);
    auto& parameterState = apvts->state;
    parameterState.copyPropertiesFrom (savedParameters, nullptr);
    parameterState.removeAllChildren (nullptr);

    for (const auto& child : savedParameters)
        parameterState.appendChild (child.createCopy(), nullptr);

    // Every PARAM child holds the value its parameter actually took, which the next save writes.
    for (auto child : parameterState)
        if (const auto index = parameterIndexOf (child); index >= 0)
            child.setProperty (valueProperty, getParameterValue (index), nullptr);

    propertiesTree.copyPropertiesFrom (restored.getChildWithName (StateIds::PROPERTIES), nullptr);
    presetTree.copyPropertiesFrom (restored.getChildWithName (StateIds::PRESET), nullptr);

    presetDirty.exchange (false);
}

juce::String StateManager::valueToText (int index, float value, int maximumLength)
{
    const auto& choices = ParameterTable::parameterChoices[(size_t) index];
    juce::String text;

    const auto truncated = std::trunc (value);
    if (!choices.empty() && truncated >= 0.0f && truncated < (float) choices.size())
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

    if (!hasReadableExponent (body))
        return std::numeric_limits<float>::quiet_NaN(); // the parameter keeps its value

    // Narrowed without overflow: beyond the float range the value is an infinity, which the
    // framework then limits to the range like any other large value.
    const auto number = body.getDoubleValue();
    if (std::abs (number) > (double) std::numeric_limits<float>::max())
        return number > 0.0 ? std::numeric_limits<float>::infinity()
                            : -std::numeric_limits<float>::infinity();

    return (float) number;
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
