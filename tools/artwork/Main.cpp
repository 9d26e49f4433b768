/*
 * Parses the arguments, loads the label font, renders every picture and writes each one as a PNG
 * named after its map key into the output folder, then writes two previews if one was asked for.
 * Relative paths are taken from the current working directory.
 */
#include "ArtworkGenerator.h"

#include <iostream>

// Writes the editor's pictures into a folder: vulmer_artwork <output folder> [--preview <file.png>]
// [--fonts <folder>]. The preview is the editor composed from the pictures, for looking at, not for
// shipping.
int main (int argc, char** argv)
{
    // The preview paints a real pop-up component, which wants the message manager to exist.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Returns the word after the named option and removes both from args, so that afterwards only
    // the positional output folder should remain. An option given last with no value returns empty
    // and stays in args, which then fails the count check below.
    auto option = [&args] (const char* name) -> juce::String
    {
        const auto index = args.indexOf (name);

        if (index < 0 || index + 1 >= args.size())
            return {};

        const auto value = args[index + 1];
        args.removeRange (index, 2);
        return value;
    };

    const auto previewPath = option ("--preview");
    auto fontPath = option ("--fonts");

    if (fontPath.isEmpty())
        fontPath = "/usr/share/fonts/truetype/dejavu";

    // Exit code 2 is for bad usage; 1 is for a missing font or a failed write.
    if (args.size() != 1)
    {
        std::cerr << "usage: vulmer_artwork <output folder> [--preview <file.png>] [--fonts <folder>]\n";
        return 2;
    }

    ArtworkGenerator generator (juce::File::getCurrentWorkingDirectory().getChildFile (fontPath));

    if (!generator.fontLoaded())
    {
        std::cerr << "cannot load DejaVuSans-Bold.ttf from " << fontPath << "\n";
        return 1;
    }

    const auto outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    outputFolder.createDirectory();
    const auto pictures = generator.renderAll();

    for (const auto& [name, image] : pictures)
    {
        const auto bytes = ArtworkGenerator::encodePng (image);

        if (!outputFolder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::cerr << "cannot write " << name << "\n";
            return 1;
        }
    }

    if (previewPath.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (previewPath);
        file.getParentDirectory().createDirectory();

        for (auto scale : { 1.0f, 2.0f })
        {
            const auto target =
                scale == 1.0f ? file : file.getSiblingFile (file.getFileNameWithoutExtension() + "@2x.png");
            const auto bytes = ArtworkGenerator::encodePng (generator.renderPreview (pictures, scale));
            target.replaceWithData (bytes.getData(), bytes.getSize());
        }
    }

    return 0;
}
