/*
 * Wraps one JUCE-hosted VST3 instance. load instantiates the bundle's first plug-in, the
 * constructor attaches the play head, and prepare sets a stereo output, the input layout, the rate
 * and the block size. Parameter calls all go through findParameter, and state calls go through the
 * host state blob and Vst3StateLayout. render cuts a signal into blocks for processBlock, which
 * moves the play head on. The prepared flag, shared by prepare, supportsLayout and the destructor,
 * makes sure releaseResources is called only on a prepared instance.
 */
#include "host/PluginHost.h"

#include "host/Vst3StateLayout.h"

namespace
{
// Lower bound on the channel count of render's work buffer.
constexpr int numMainChannels = 2;

juce::String describeLayout (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}

// A parameter that is not a hosted parameter has no ID, so its index is returned as text instead,
// and findParameter's ID pass matches it by that number.
juce::String hostedIdOf (const juce::AudioProcessorParameter* parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter))
        return hosted->getParameterID();

    return juce::String (parameter->getParameterIndex());
}
} // namespace

// Each of the three failure points sets error, and a generic message is used when instantiation
// fails silently. The returned host is already prepared with a stereo input.
std::unique_ptr<PluginHost>
PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    if (!bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        if (error.isEmpty())
            error = "the plug-in could not be instantiated";

        return nullptr;
    }

    std::unique_ptr<PluginHost> host (new PluginHost (std::move (instance), *types[0]));
    host->prepare (sampleRate, blockSize);
    return host;
}

PluginHost::PluginHost (std::unique_ptr<juce::AudioPluginInstance> newInstance,
                        const juce::PluginDescription& newDescription)
    : instance (std::move (newInstance))
    , description (newDescription)
{
    instance->setPlayHead (&playHead);
}

// The play head is detached and the instance destroyed here, before the playHead member is
// destroyed, since the members would otherwise be destroyed in the opposite order. The final pump
// lets messages queued by the teardown run.
PluginHost::~PluginHost()
{
    if (prepared)
        instance->releaseResources();

    instance->setPlayHead (nullptr);
    instance.reset();
    pumpMessages (0);
}

// This is not read-only: each layout check below releases and re-prepares a prepared instance.
PluginHost::Summary PluginHost::describe()
{
    Summary summary;
    summary.description = description;
    summary.acceptsMidi = instance->acceptsMidi();
    summary.producesMidi = instance->producesMidi();
    summary.isMidiEffect = instance->isMidiEffect();
    summary.tailSeconds = instance->getTailLengthSeconds();
    summary.latencySamples = instance->getLatencySamples();
    summary.numPrograms = instance->getNumPrograms();
    summary.hasEditor = instance->hasEditor();

    for (const auto isInput : { true, false })
    {
        for (int i = 0; i < instance->getBusCount (isInput); ++i)
        {
            const auto* bus = instance->getBus (isInput, i);
            summary.buses.push_back ({ isInput,
                                       bus->getName(),
                                       describeLayout (bus->getCurrentLayout()),
                                       bus->getNumberOfChannels(),
                                       bus->isEnabled() });
        }
    }

    // The bypass entry is found by pointer identity, and no entry is marked when the instance has
    // no bypass parameter.
    const auto* bypass = instance->getBypassParameter();
    const auto parameters = getParameters();

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto* parameter = parameters[i];
        ParameterInfo info;
        info.index = (int) i;
        info.vst3Id = hostedIdOf (parameter);
        info.name = parameter->getName (1024);
        info.label = parameter->getLabel();
        info.defaultValue = parameter->getDefaultValue();
        info.defaultText = parameter->getText (info.defaultValue, 1024);
        info.numSteps = parameter->getNumSteps();
        info.automatable = parameter->isAutomatable();
        info.isBypass = parameter == bypass;
        summary.parameters.push_back (info);
    }

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();
    // These five pairs of main buses are each asked through supportsLayout. The last one asks
    // whether a stereo output is accepted with the input bus disabled.
    const std::pair<juce::AudioChannelSet, juce::AudioChannelSet> layouts[] = {
        { stereo, stereo }, { mono, mono }, { mono, stereo }, { stereo, mono }, { disabled, stereo }
    };

    for (const auto& [input, output] : layouts)
        summary.layouts.push_back (
            { describeLayout (input) + " -> " + describeLayout (output), supportsLayout (input, output) });

    return summary;
}

// Pads the parameter columns to fixed widths so that they line up. A value longer than its width
// pushes the rest of that line along.
juce::String PluginHost::formatSummary (const Summary& summary)
{
    const auto& d = summary.description;
    juce::String text;
    auto yesNo = [] (bool value) { return juce::String (value ? "yes" : "no"); };

    text << "name:          " << d.name << "\n"
         << "manufacturer:  " << d.manufacturerName << "\n"
         << "version:       " << d.version << "\n"
         << "category:      " << d.category << "\n"
         << "format:        " << d.pluginFormatName << "\n"
         << "instrument:    " << yesNo (d.isInstrument) << "\n"
         << "channels:      " << d.numInputChannels << " in, " << d.numOutputChannels << " out\n"
         << "MIDI:          in " << yesNo (summary.acceptsMidi) << ", out " << yesNo (summary.producesMidi)
         << ", MIDI effect " << yesNo (summary.isMidiEffect) << "\n"
         << "tail:          " << summary.tailSeconds << " s\n"
         << "latency:       " << summary.latencySamples << " samples\n"
         << "programs:      " << summary.numPrograms << "\n"
         << "editor:        " << yesNo (summary.hasEditor) << "\n";

    text << "buses:\n";

    for (const auto& bus : summary.buses)
        text << "  " << (bus.isInput ? "in  " : "out ") << "\"" << bus.name << "\" " << bus.layout << " ("
             << bus.numChannels << " channels" << (bus.enabled ? "" : ", disabled") << ")\n";

    text << "layouts:\n";

    for (const auto& layout : summary.layouts)
        text << "  " << layout.description.paddedRight (' ', 24)
             << (layout.supported ? "accepted" : "refused") << "\n";

    text << "parameters (" << (int) summary.parameters.size() << "):\n";

    for (const auto& p : summary.parameters)
        text << "  " << juce::String (p.index).paddedLeft (' ', 2) << "  id "
             << p.vst3Id.paddedRight (' ', 11) << "  " << ("\"" + p.name + "\"").paddedRight (' ', 20)
             << "  default " << juce::String (p.defaultValue, 6).paddedRight (' ', 9) << "  \""
             << p.defaultText << "\""
             << (p.numSteps < juce::AudioProcessor::getDefaultNumParameterSteps()
                     ? "  steps " + juce::String (p.numSteps)
                     : juce::String())
             << (p.automatable ? "" : "  not automatable") << (p.isBypass ? "  [bypass]" : "") << "\n";

    return text;
}

// The stored rate, block size and input layout bring the instance back to exactly its earlier
// preparation. An unprepared instance stays unprepared.
bool PluginHost::supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    // The hosting only asks the plug-in while processing is off.
    const auto wasPrepared = prepared;

    if (wasPrepared)
    {
        instance->releaseResources();
        prepared = false;
    }

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    const auto supported = instance->checkBusesLayoutSupported (layout);

    if (wasPrepared)
        prepare (sampleRate, blockSize, inputLayout);

    return supported;
}

// findParameter compares this decimal text with the result of hostedIdOf, so a string ID can be
// used as a key.
juce::String PluginHost::vst3IdForParameterId (const juce::String& parameterId)
{
    // JUCE's client hashes the string ID and clears the top bit (its default
    // JUCE_USE_STUDIO_ONE_COMPATIBLE_PARAMETERS setting).
    const auto hash = (juce::uint32) parameterId.hashCode() & 0x7fffffffu;
    return juce::String (hash);
}

std::vector<juce::AudioProcessorParameter*> PluginHost::getParameters() const
{
    const auto& parameters = instance->getParameters();
    return { parameters.begin(), parameters.end() };
}

juce::AudioProcessorParameter* PluginHost::findParameter (const juce::String& key) const
{
    const auto parameters = getParameters();
    const auto hashedKey = vst3IdForParameterId (key);

    // The first pass checks only IDs and the second only names, so an ID match anywhere beats a
    // name match on an earlier parameter. Within a pass the first match wins, so duplicate names
    // resolve to the lowest index.
    for (const auto matchesId : { true, false })
    {
        for (auto* parameter : parameters)
        {
            if (matchesId)
            {
                // For a parameter without a hosted ID this is its index, so the key "3" can match
                // the fourth parameter before any name is tried.
                const auto id = hostedIdOf (parameter);

                if (id == key || id == hashedKey)
                    return parameter;
            }
            else if (parameter->getName (1024).equalsIgnoreCase (key))
            {
                return parameter;
            }
        }
    }

    return nullptr;
}

bool PluginHost::setNormalised (const juce::String& key, float normalisedValue)
{
    auto* parameter = findParameter (key);

    if (parameter == nullptr)
        return false;

    // Input out of range is clamped, so 1.5 sets 1.0. A false result means only that no parameter
    // matched.
    parameter->setValue (juce::jlimit (0.0f, 1.0f, normalisedValue));
    return true;
}

bool PluginHost::setFromText (const juce::String& key, const juce::String& text)
{
    auto* parameter = findParameter (key);

    if (parameter == nullptr)
        return false;

    // The parser's result is set without clamping, and even unparseable text sets whatever value
    // it returns and reports true.
    parameter->setValue (parameter->getValueForText (text));
    return true;
}

std::optional<float> PluginHost::getNormalised (const juce::String& key) const
{
    if (const auto* parameter = findParameter (key))
        return parameter->getValue();

    return std::nullopt;
}

std::optional<juce::String> PluginHost::getText (const juce::String& key) const
{
    if (const auto* parameter = findParameter (key))
        return parameter->getText (parameter->getValue(), 1024);

    return std::nullopt;
}

juce::MemoryBlock PluginHost::getHostState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void PluginHost::setHostState (const juce::MemoryBlock& hostState)
{
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    // Lets messages queued by the restore run before the caller reads anything back.
    pumpMessages (0);
}

juce::MemoryBlock PluginHost::getPluginState()
{
    // Returns an empty block when the host state cannot be unpacked into a component state.
    const auto component = Vst3StateLayout::componentStateFromHostState (getHostState());
    return component ? Vst3StateLayout::splitComponentState (*component).pluginBlock : juce::MemoryBlock();
}

void PluginHost::setPluginState (const juce::MemoryBlock& pluginBlock)
{
    Vst3StateLayout::ComponentParts parts;

    // If the current state cannot be unpacked, the parts stay default-constructed and only the new
    // plugin block is filled in.
    if (const auto current = Vst3StateLayout::componentStateFromHostState (getHostState()))
        parts = Vst3StateLayout::splitComponentState (*current);

    parts.pluginBlock = pluginBlock;
    setHostState (Vst3StateLayout::hostStateFromComponentState (Vst3StateLayout::joinComponentState (parts)));
}

// The instance is released before it is re-prepared, and the bus layout is set before the rate and
// prepareToPlay. A block size of 0 or less becomes 1, which keeps render's loop advancing. The
// play head gets the new rate but is not rewound.
void PluginHost::prepare (double newSampleRate, int newBlockSize, const juce::AudioChannelSet& input)
{
    if (prepared)
        instance->releaseResources();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    instance->setBusesLayout (layout);

    inputLayout = input;
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, newBlockSize);
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    midi.ensureSize (256);
    playHead.setSampleRate (sampleRate);
    prepared = true;
}

void PluginHost::processBlock (juce::AudioBuffer<float>& buffer)
{
    jassert (prepared && buffer.getNumSamples() <= blockSize);

    // No MIDI goes in. Clearing the buffer also drops whatever the plug-in wrote into it during
    // the previous block.
    midi.clear();
    instance->processBlock (buffer, midi);
    // The transport moves on after the block, so the plug-in sees the position of the block's
    // start.
    playHead.advance (buffer.getNumSamples());
}

juce::AudioBuffer<float> PluginHost::render (const juce::AudioBuffer<float>& input)
{
    const auto numChannels = juce::jmax (
        instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels(), numMainChannels);
    const auto numSamples = input.getNumSamples();

    juce::AudioBuffer<float> output (instance->getTotalNumOutputChannels(), numSamples);
    juce::AudioBuffer<float> block (numChannels, blockSize);

    // With a block size of 256, a 1000-sample signal is processed as blocks of 256, 256, 256 and
    // 232. Clearing makes any channel missing from the input silent, extra input channels are
    // dropped, and the output keeps the plug-in's output channel count.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, numSamples - start);
        block.setSize (numChannels, length, false, false, true);
        block.clear();

        for (int channel = 0; channel < juce::jmin (numChannels, input.getNumChannels()); ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);

        processBlock (block);

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }

    return output;
}

void PluginHost::pumpMessages (int milliseconds)
{
    // Does nothing unless a message manager exists and the caller is on its thread.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        if (mm->isThisTheMessageThread())
            mm->runDispatchLoopUntil (milliseconds);
}
