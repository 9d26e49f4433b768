#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <vector>

// The one description of the plug-in's parameters. Every subsystem addresses a parameter by its
// index; IDs, names, ranges, defaults, units and choice texts all come from these tables, which are
// built once when the module is loaded and only read afterwards (from any thread, without locks).

enum ParameterIndex : int
{
    VULMS = 0,
    FEED,
    RATE,
    SPREAD,
    STEREO,
    VULMAGE,
    DRYWET,
    SYNC,
    RATE_SYNC,
    SPREAD_SYNC,
    VULMAGE_SYNC,
    MIN,
    MAX,
    PHASE
};

namespace ParameterTable
{
constexpr int numParameters = 14;

template <typename T>
using PerParameter = std::array<T, numParameters>;

// Places 40 Hz in the middle of the 20 Hz .. 20 kHz travel; computed in single precision.
inline const float frequencySkew = std::log (0.5f) / std::log ((40.0f - 20.0f) / (20000.0f - 20.0f));

inline const std::vector<juce::String> divisionTexts15{ "16",  "12",  "8",   "6",   "4",   "3",    "2",   "1",
                                                        "1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16" };

inline const std::vector<juce::String> divisionTexts31{
    "-1/16", "-1/12", "-1/8", "-1/6", "-1/4", "-1/3", "-1/2", "-1",   "-2",  "-3", "-4",
    "-6",    "-8",    "-12",  "-16",  "0",    "16",   "12",   "8",    "6",   "4",  "3",
    "2",     "1",     "1/2",  "1/3",  "1/4",  "1/6",  "1/8",  "1/12", "1/16"
};

inline const PerParameter<juce::String> parameterIDs{ "VULMS",     "FEED",        "RATE",         "SPREAD",
                                                      "STEREO",    "VULMAGE",     "DRYWET",       "SYNC",
                                                      "RATE_SYNC", "SPREAD_SYNC", "VULMAGE_SYNC", "MIN",
                                                      "MAX",       "PHASE" };

inline const PerParameter<juce::String> parameterNames{
    "vulms",   "feed", "rate",        "variation",        "stereo",           "vulmifier",
    "dry/wet", "sync", "rate (sync)", "variation (sync)", "vulmifier (sync)", "min",
    "max",     "phase"
};

inline const PerParameter<juce::String> parameterShortNames{ "vulms",  "feed",      "rate",      "variation",
                                                             "stereo", "vulmifier", "dry/wet",   "sync",
                                                             "rate",   "variation", "vulmifier", "min",
                                                             "max",    "phase" };

inline const PerParameter<juce::String> parameterUnits{ "", "", "hz", "hz", "",   "hz", "%",
                                                        "", "", "",   "",   "hz", "hz", "degrees" };

inline const PerParameter<juce::NormalisableRange<float>> parameterRanges{
    juce::NormalisableRange<float>{ 0.0f, 5.0f, 1.0f, 1.0f },
    juce::NormalisableRange<float>{ -0.95f, 0.95f, 0.01f, 1.0f },
    juce::NormalisableRange<float>{ 0.01f, 1.0f, 0.001f, 0.4f },
    juce::NormalisableRange<float>{ 0.0f, 0.5f, 0.01f, 0.75f },
    juce::NormalisableRange<float>{ 0.0f, 1.0f, 1.0f, 1.0f },
    juce::NormalisableRange<float>{ -8.0f, 8.0f, 0.01f, 1.0f },
    juce::NormalisableRange<float>{ 0.0f, 100.0f, 1.0f, 1.0f },
    juce::NormalisableRange<float>{ 0.0f, 1.0f, 1.0f, 1.0f },
    juce::NormalisableRange<float>{ 0.0f, 14.0f, 1.0f, 1.0f },
    juce::NormalisableRange<float>{ 0.0f, 14.0f, 1.0f, 1.0f },
    juce::NormalisableRange<float>{ 0.0f, 30.0f, 1.0f, 1.0f },
    juce::NormalisableRange<float>{ 20.0f, 20000.0f, 0.01f, frequencySkew },
    juce::NormalisableRange<float>{ 20.0f, 20000.0f, 0.01f, frequencySkew },
    juce::NormalisableRange<float>{ -180.0f, 180.0f, 1.0f, 1.0f },
};

inline const PerParameter<float> parameterDefaults{ 2.0f, 0.0f, 0.1f, 0.04f, 1.0f,  0.0f,     100.0f,
                                                    0.0f, 0.0f, 0.0f, 15.0f, 20.0f, 20000.0f, 0.0f };

inline const PerParameter<std::vector<juce::String>> parameterChoices{
    std::vector<juce::String>{},
    std::vector<juce::String>{},
    std::vector<juce::String>{},
    std::vector<juce::String>{},
    std::vector<juce::String>{ "OFF", "ON" },
    std::vector<juce::String>{},
    std::vector<juce::String>{},
    std::vector<juce::String>{ "sync", "sync" },
    divisionTexts15,
    divisionTexts15,
    divisionTexts31,
    std::vector<juce::String>{},
    std::vector<juce::String>{},
    std::vector<juce::String>{},
};
} // namespace ParameterTable

// Value-tree identifiers of the saved state, one instance each for the whole module.
namespace StateIds
{
inline const juce::Identifier STATE{ "STATE" };
inline const juce::Identifier PARAMETERS{ "PARAMETERS" };
inline const juce::Identifier PROPERTIES{ "PROPERTIES" };
inline const juce::Identifier PRESET{ "PRESET" };
inline const juce::Identifier PRESET_NAME{ "PRESET_NAME" };
inline const juce::Identifier PRESET_MODIFIED{ "PRESET_MODIFIED" };

// The name a fresh preset carries; also the name of the plug-in's one program, so that a host's
// program list shows a name instead of a blank entry.
inline const juce::String initialPresetName{ "INIT" };
} // namespace StateIds
