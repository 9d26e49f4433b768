#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

// Runs the fuzz target once on every stored input, without fuzzing: the corpus as a plain test.
// Arguments are files or folders (all files inside, in name order). A failing input aborts with the
// target's message; the file being run is printed first so that the culprit is known.

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);
    juce::Array<juce::File> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const juce::File path (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));

        if (path.isDirectory())
        {
            auto files = path.findChildFiles (juce::File::findFiles, false);
            files.sort();
            inputs.addArray (files);
        }
        else if (path.existsAsFile())
        {
            inputs.add (path);
        }
        else
        {
            std::fprintf (stderr, "no such input: %s\n", argv[i]);
            return 1;
        }
    }

    if (inputs.isEmpty())
    {
        std::fprintf (stderr, "usage: %s <file or folder>...\n", argv[0]);
        return 1;
    }

    for (const auto& file : inputs)
    {
        juce::MemoryBlock data;

        if (!file.loadFileAsData (data))
        {
            std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }

        std::fprintf (stderr, "%s\n", file.getFileName().toRawUTF8());
        LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (data.getData()), data.getSize());
    }

    std::printf ("replayed %d inputs\n", inputs.size());
    return 0;
}
