// vulmer-host: a command-line VST3 host for trying the built plug-in bundle by hand and in
// scripts. It loads the bundle through JUCE's VST3 hosting, never through the plug-in's code.

#include "host/HostAudioThread.h"
#include "host/HostEditorWindow.h"
#include "host/PluginHost.h"
#include "host/TestSignals.h"
#include "host/Vst3StateLayout.h"

#include <iostream>

namespace
{
// Printed after every parse error and after an unknown command.
const char* const usage = R"(usage:
  vulmer-host describe <bundle.vst3>
      what a host sees: identity, buses, accepted layouts, parameters with defaults and texts

  vulmer-host render <bundle.vst3> (--in IN.wav | --noise | --sine HZ) --out OUT.wav [options]
      --rate HZ          sample rate (default: the input file's, else 48000)
      --block N          block size (default 512)
      --seconds S        length of a generated signal (default 2)
      --amplitude A      peak of a generated signal (default 0.5)
      --set KEY=TEXT     set a parameter from text, as typed into a host (repeatable)
      --norm KEY=VALUE   set a parameter's normalised value 0..1 (repeatable)
      --tempo BPM        host tempo (default 120)
      --playing          report the transport as playing
      --state-in FILE    restore a state before the parameters are set
      --state-out FILE   save the plug-in's state after rendering

  vulmer-host state <bundle.vst3> [--state-in FILE] [--set KEY=TEXT]... [--norm KEY=VALUE]...
                    [--state-out FILE]
      prints the plug-in's state as XML

  vulmer-host editor <bundle.vst3> [--seconds S] [--set KEY=TEXT]... [--norm KEY=VALUE]...
                     [--noise | --sine HZ | --in IN.wav] [--tempo BPM] [--playing]
                     [--state-in FILE] [--screenshot OUT.png]
      opens the plug-in's editor in a window (needs an X display) and keeps it open for S seconds
      (default 2) while audio runs through the plug-in in real time on its own thread (noise unless
      another input is given); --screenshot writes what the screen shows of the editor at the end

KEY is a parameter ID (e.g. RATE), a VST3 parameter number, or a parameter name (e.g. rate).
State files hold the plug-in's own block ("VC2!" + length + XML + zero byte); --state-in also
takes a whole host state blob as JUCE hosts store it.
)";

// Filled by parse. A sampleRate of 0 means the input file's rate, else 48000, and a sineHz of 0
// means no sine was asked for.
struct Options
{
    juce::String command;
    juce::File bundle;
    juce::StringArray settings; // "text:KEY=TEXT" or "norm:KEY=VALUE", in command-line order
    juce::File inFile, outFile, stateIn, stateOut, screenshot;
    bool noise = false;
    double sineHz = 0.0;
    double sampleRate = 0.0;
    int blockSize = 512;
    double seconds = 2.0;
    float amplitude = 0.5f;
    double tempo = 120.0;
    bool playing = false;
};

// Relative paths resolve against the current working directory; an absolute path is kept as given.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Returns an error text, empty on success.
juce::String parse (const juce::StringArray& args, Options& options)
{
    // The command and the bundle are positional and come first. Whether either is valid only shows
    // later, in the dispatch in main and when loading.
    if (args.size() < 2)
        return "missing command or bundle";

    options.command = args[0];
    options.bundle = fileArgument (args[1]);

    for (int i = 2; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto hasValue = i + 1 < args.size();
        // Next advances i past the value it returns, so the loop resumes after it. The two flags
        // without values are tested before hasValue, so they may come last; any other word in last
        // place, known or not, is reported as missing its value.
        auto next = [&] { return args[++i]; };

        if (arg == "--noise")
            options.noise = true;
        else if (arg == "--playing")
            options.playing = true;
        else if (!hasValue)
            return "unknown option or missing value: " + arg;
        else if (arg == "--in")
            options.inFile = fileArgument (next());
        else if (arg == "--out")
            options.outFile = fileArgument (next());
        else if (arg == "--sine")
            options.sineHz = next().getDoubleValue();
        else if (arg == "--rate")
            options.sampleRate = next().getDoubleValue();
        else if (arg == "--block")
            options.blockSize = next().getIntValue();
        else if (arg == "--seconds")
            options.seconds = next().getDoubleValue();
        else if (arg == "--amplitude")
            options.amplitude = next().getFloatValue();
        else if (arg == "--tempo")
            options.tempo = next().getDoubleValue();
        else if (arg == "--state-in")
            options.stateIn = fileArgument (next());
        else if (arg == "--state-out")
            options.stateOut = fileArgument (next());
        else if (arg == "--screenshot")
            options.screenshot = fileArgument (next());
        else if (arg == "--set")
            options.settings.add ("text:" + next());
        else if (arg == "--norm")
            options.settings.add ("norm:" + next());
        else
            return "unknown option: " + arg;
    }

    // Only the block size is checked here; rates, lengths and amplitudes are taken as given.
    if (options.blockSize < 1)
        return "the block size must be at least 1";

    return {};
}

juce::String restoreState (PluginHost& host, const juce::File& file)
{
    juce::MemoryBlock data;

    if (!file.loadFileAsData (data))
        return "cannot read " + file.getFullPathName();

    // A file that Vst3StateLayout recognises as a whole host state blob goes in through
    // setHostState; anything else is handed to the plug-in as its own block.
    if (Vst3StateLayout::componentStateFromHostState (data))
        host.setHostState (data);
    else
        host.setPluginState (data);

    return {};
}

juce::String applySettings (PluginHost& host, const juce::StringArray& settings)
{
    // Entries are applied in command-line order, so a later setting of the same key wins, and the
    // first bad entry stops the rest.
    for (const auto& setting : settings)
    {
        // Each entry is split at its first colon, then at its first equals sign. For example,
        // norm:RATE=0.25 gives kind norm, key RATE and value 0.25, and a value may itself hold
        // further equals signs. Only the key is trimmed.
        const auto kind = setting.upToFirstOccurrenceOf (":", false, false);
        const auto assignment = setting.fromFirstOccurrenceOf (":", false, false);
        const auto key = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = assignment.fromFirstOccurrenceOf ("=", false, false);

        if (!assignment.contains ("="))
            return "expected KEY=VALUE: " + assignment;

        const auto ok =
            kind == "norm" ? host.setNormalised (key, value.getFloatValue()) : host.setFromText (key, value);

        if (!ok)
            return "no parameter matches " + key;

        // Echoes the parameter's text after the change, as the host reports it.
        std::cout << key << " -> \"" << host.getText (key)->toStdString() << "\"\n";
    }

    return {};
}

juce::String saveState (PluginHost& host, const juce::File& file)
{
    // Writes the plug-in's own block rather than a host blob, which --state-in accepts back.
    const auto block = host.getPluginState();

    if (!file.replaceWithData (block.getData(), block.getSize()))
        return "cannot write " + file.getFullPathName();

    std::cout << "state: " << (int) block.getSize() << " bytes -> " << file.getFullPathName() << "\n";
    return {};
}

std::unique_ptr<PluginHost> loadHost (const Options& options, double sampleRate, juce::String& error)
{
    auto host = PluginHost::load (options.bundle, sampleRate, options.blockSize, error);

    // State is restored before the settings are applied, so --set and --norm override what the
    // file held. The error of the first failing step is kept, and the host is then dropped.
    if (host != nullptr && options.stateIn != juce::File())
        error = restoreState (*host, options.stateIn);

    if (host != nullptr && error.isEmpty())
        error = applySettings (*host, options.settings);

    return error.isEmpty() ? std::move (host) : nullptr;
}

int describe (const Options& options)
{
    juce::String error;
    // Loaded at a fixed 48000 Hz because no audio runs; state and settings are still applied
    // through loadHost.
    auto host = loadHost (options, 48000.0, error);

    if (host == nullptr)
        return std::cerr << error << "\n", 2;

    std::cout << PluginHost::formatSummary (host->describe());
    return 0;
}

juce::String inputSignal (const Options& options, juce::AudioBuffer<float>& input, double& sampleRate)
{
    // A WAV file wins over the generated signals and is made two-channel. Its own rate is used
    // unless --rate is given.
    if (options.inFile != juce::File())
    {
        auto file = TestSignals::readWav (options.inFile);

        if (!file)
            return "cannot read WAV file " + options.inFile.getFullPathName();

        sampleRate = options.sampleRate > 0.0 ? options.sampleRate : file->sampleRate;
        input = TestSignals::withChannels (file->buffer, 2);
        return {};
    }

    sampleRate = options.sampleRate > 0.0 ? options.sampleRate : 48000.0;
    // The length is seconds times rate, rounded, so the defaults give 2 × 48000 = 96000 samples.
    // Noise wins over a sine if both are given.
    const auto numSamples = (int) std::lround (options.seconds * sampleRate);

    if (options.noise)
        input = TestSignals::whiteNoise (2, numSamples, options.amplitude);
    else if (options.sineHz > 0.0)
        input = TestSignals::sine (2, numSamples, options.sineHz, sampleRate, options.amplitude);
    else
        return "give --in, --noise or --sine";

    return {};
}

// The input signal and the plug-in loaded at its sample rate, its transport as the options say.
struct Playback
{
    juce::AudioBuffer<float> input;
    double sampleRate = 0.0;
    std::unique_ptr<PluginHost> host;
    juce::String error;
    int exitCode = 0; // when there is no host: 1 for a bad input, 2 for a plug-in that did not load
};

// The signal comes from one set of options and the plug-in from another, so a caller can change
// the signal without changing the plug-in. The play head is set only once the host has loaded.
Playback startPlayback (const Options& inputOptions, const Options& options)
{
    Playback playback;
    playback.error = inputSignal (inputOptions, playback.input, playback.sampleRate);

    if (playback.error.isNotEmpty())
    {
        playback.exitCode = 1;
        return playback;
    }

    playback.host = loadHost (options, playback.sampleRate, playback.error);

    if (playback.host == nullptr)
    {
        playback.exitCode = 2;
        return playback;
    }

    playback.host->getPlayHead().setTempo (options.tempo);
    playback.host->getPlayHead().setPlaying (options.playing);
    return playback;
}

int render (const Options& options)
{
    // Checked before anything is loaded, so a missing --out costs no plug-in load.
    if (options.outFile == juce::File())
        return std::cerr << "render needs --out\n", 1;

    auto playback = startPlayback (options, options);

    if (playback.host == nullptr)
        return std::cerr << playback.error << "\n", playback.exitCode;

    auto& host = playback.host;
    const auto& input = playback.input;
    const auto sampleRate = playback.sampleRate;

    // The whole input goes through in one call, and the check that follows covers every channel
    // and sample.
    const auto output = host->render (input);

    auto finite = true;

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            finite = finite && std::isfinite (output.getSample (channel, i));

    // The output is written even when it is not finite; that case shows only in the report and in
    // exit code 3.
    if (!TestSignals::writeWav (options.outFile, output, sampleRate))
        return std::cerr << "cannot write " << options.outFile.getFullPathName() << "\n", 2;

    std::cout << "rendered " << output.getNumSamples() << " samples at " << sampleRate << " Hz in blocks of "
              << options.blockSize << ", tempo " << options.tempo
              << (options.playing ? " playing" : " stopped") << "\npeak "
              << output.getMagnitude (0, output.getNumSamples()) << ", RMS L "
              << output.getRMSLevel (0, 0, output.getNumSamples()) << " R "
              << output.getRMSLevel (1, 0, output.getNumSamples()) << (finite ? "" : ", NOT FINITE") << "\n"
              << "-> " << options.outFile.getFullPathName() << "\n";

    if (options.stateOut != juce::File())
        if (const auto stateError = saveState (*host, options.stateOut); stateError.isNotEmpty())
            return std::cerr << stateError << "\n", 2;

    return finite ? 0 : 3;
}

int state (const Options& options)
{
    juce::String error;
    auto host = loadHost (options, 48000.0, error);

    if (host == nullptr)
        return std::cerr << error << "\n", 2;

    const auto block = host->getPluginState();

    // Prints the state only when it is in JUCE's binary XML format; otherwise it prints just the
    // size.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        std::cout << xml->toString() << "\n";
    else
        std::cout << "(the state is not an XML block: " << (int) block.getSize() << " bytes)\n";

    if (options.stateOut != juce::File())
        if (const auto stateError = saveState (*host, options.stateOut); stateError.isNotEmpty())
            return std::cerr << stateError << "\n", 2;

    return 0;
}
int editor (const Options& options)
{
    // Without a primary display no window can be made, so the command fails with exit code 1
    // before anything loads.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return std::cerr << "the editor needs an X display (scripts/with-display.sh gives a virtual one)\n",
               1;

    auto inputOptions = options;
    // Only the signal's options change here. It is noise unless --in or --sine was given, and
    // always 4 s looped by the audio thread, apart from --seconds, which sets how long the window
    // stays open.
    inputOptions.noise = options.inFile == juce::File() && options.sineHz <= 0.0;
    inputOptions.seconds = 4.0; // looped

    auto playback = startPlayback (inputOptions, options);

    if (playback.host == nullptr)
        return std::cerr << playback.error << "\n", playback.exitCode;

    auto& host = playback.host;
    const auto& input = playback.input;
    // The audio thread is declared after playback, so on every early return it is destroyed, and
    // its thread stopped, before the host it uses.
    HostAudioThread audio (*host, input);
    // Audio runs before the editor opens, as in a host that is already playing.
    audio.start();

    auto window = std::make_unique<HostEditorWindow> (host->getInstance());

    if (!window->isOpen())
        return std::cerr << "the plug-in has no editor\n", 2;

    std::cout << "editor open at " << window->getEditorScreenBounds().toString() << " for " << options.seconds
              << " s\n";
    // The window stays open for the asked time, and then up to another 10 s may pass until the
    // plug-in has drawn it.
    HostEditorWindow::settle ((int) std::lround (options.seconds * 1000.0));
    window->waitUntilDrawn();

    if (options.screenshot != juce::File())
    {
        const auto image = window->grab();
        // FileOutputStream appends to an existing file, so any old screenshot is deleted first.
        options.screenshot.deleteFile();
        juce::FileOutputStream stream (options.screenshot);
        juce::PNGImageFormat png;

        if (!image.isValid() || !stream.openedOk() || !png.writeImageToStream (image, stream))
            return std::cerr << "cannot write the screenshot " << options.screenshot.getFullPathName()
                             << "\n",
                   2;

        std::cout << "screenshot " << image.getWidth() << " x " << image.getHeight() << " -> "
                  << options.screenshot.getFullPathName() << "\n";
    }

    // The editor closes while audio still runs, as when a user closes it during playback. Only
    // then does the thread stop, and the state is saved after that.
    window.reset();
    audio.stop();
    std::cout << audio.getBlocksProcessed() << " blocks processed"
              << (audio.allOutputFinite() ? "" : ", output NOT FINITE") << "\n";

    if (options.stateOut != juce::File())
        if (const auto stateError = saveState (*host, options.stateOut); stateError.isNotEmpty())
            return std::cerr << stateError << "\n", 2;

    // Exit code 3 when any processed block held a sample that was not finite, as in render.
    return audio.allOutputFinite() ? 0 : 3;
}
} // namespace

int main (int argc, char** argv)
{
    // Sets up the message manager, which the editor window needs.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;

    if (const auto error = parse (args, options); error.isNotEmpty())
    {
        std::cerr << error << "\n\n" << usage;
        return 1;
    }

    // Each command gets the whole option set and ignores the options it does not use.
    if (options.command == "describe")
        return describe (options);

    if (options.command == "render")
        return render (options);

    if (options.command == "state")
        return state (options);

    if (options.command == "editor")
        return editor (options);

    std::cerr << "unknown command: " << options.command << "\n\n" << usage;
    return 1;
}
