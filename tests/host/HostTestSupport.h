#pragma once

#include "FiniteSamples.h"
#include "host/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

// What the host tests share: where the bundle under test is, loading it, and reading the state
// block that the plug-in itself writes.
namespace hosttest
{
// The bundle built by this tree, or the one named by the VULMER_VST3 environment variable.
juce::File bundlePath();

// Loads the bundle; on failure returns null and fills error.
std::unique_ptr<PluginHost>
loadPlugin (juce::String& error, double sampleRate = 48000.0, int blockSize = 512);

// One row of the parameter table as a host sees it.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* defaultText;
    double defaultValue;
};

constexpr int numParameters = 14;
extern const ExpectedParameter parameterTable[numParameters];

// The plug-in's state block taken apart: "VC2!", the 32-bit little-endian text length, the
// UTF-8 XML text and the terminating zero byte.
struct StateBlock
{
    bool hasMagic = false;
    juce::uint32 lengthField = 0;
    bool endsWithZero = false;
    juce::String text;
    std::unique_ptr<juce::XmlElement> xml;
};

StateBlock readStateBlock (const juce::MemoryBlock& block);

// Builds a block in the same layout from any text, with an explicit length field.
juce::MemoryBlock
makeStateBlock (const juce::String& text, juce::int32 lengthField, const char* magic = "VC2!");
juce::MemoryBlock makeStateBlock (const juce::String& text);

// The PARAM children of a state: id -> value attribute text.
std::map<juce::String, juce::String> paramValues (const juce::XmlElement& state);

// The plain value a parameter holds in the plug-in, read from its saved state.
double savedValue (PluginHost& host, const juce::String& parameterId);
} // namespace hosttest

// Fails the current test (and returns from it) if the plug-in does not load.
#define LOAD_PLUGIN_OR_FAIL(variable, ...)                                 \
    juce::String variable##Error;                                          \
    auto variable = hosttest::loadPlugin (variable##Error, ##__VA_ARGS__); \
    ASSERT_NE (variable, nullptr) << variable##Error
