/*
 * Checks the static parameter tables and StateManager's text conversion, which uses them. The
 * tests pin the skewed frequency and rate ranges at fixed points and check that every parameter's
 * default lies inside its range. They also check that choice lists match their range ends, that
 * values format to the expected texts and cut to a maximum length, and that texts parse back under
 * the stated rules. A final round trip formats and parses legal values across every parameter
 * except SYNC.
 */
#include "core/ParameterTable.h"
#include "core/StateManager.h"

#include <gtest/gtest.h>

using namespace ParameterTable;

TEST (ParameterTable, FrequencySkewPlacesFortyHertzAtTheMiddle)
{
    EXPECT_NEAR (frequencySkew, 0.10035787f, 1.0e-7f);

    struct Case
    {
        float hz, normalised, tolerance;
    };
    for (const auto& c : { Case{ 20.0f, 0.0f, 1.0e-6f },
                           Case{ 40.0f, 0.5f, 1.0e-5f },
                           Case{ 1000.0f, 0.739f, 1.0e-3f },
                           Case{ 20000.0f, 1.0f, 1.0e-6f } })
    {
        // MIN and MAX share the same skewed range, so each frequency must map to the same
        // normalised value through both.
        for (auto index : { MIN, MAX })
        {
            EXPECT_NEAR (parameterRanges[index].convertTo0to1 (c.hz), c.normalised, c.tolerance) << c.hz;
        }
    }

    EXPECT_NEAR (parameterRanges[MIN].convertFrom0to1 (0.5f), 40.0f, 1.0e-3f);
}

TEST (ParameterTable, SkewedRangesAtTheirMiddle)
{
    EXPECT_NEAR (parameterRanges[RATE].convertFrom0to1 (0.5f), 0.185f, 0.001f);
    EXPECT_NEAR (parameterRanges[SPREAD].convertFrom0to1 (0.5f), 0.198f, 0.001f);
}

TEST (ParameterTable, EveryTableHasOneConsistentEntryPerParameter)
{
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& range = parameterRanges[(size_t) i];
        const auto def = parameterDefaults[(size_t) i];
        EXPECT_GE (def, range.start) << parameterIDs[(size_t) i];
        EXPECT_LE (def, range.end) << parameterIDs[(size_t) i];
        EXPECT_FALSE (range.symmetricSkew);

        const auto& choices = parameterChoices[(size_t) i];
        if (!choices.empty())
        {
            // For a choice parameter, the range end is the last index, so the number of choices is
            // the end plus one.
            EXPECT_EQ ((int) choices.size(), (int) range.end + 1) << parameterIDs[(size_t) i];
        }
    }

    EXPECT_EQ (divisionTexts15.size(), 15u);
    EXPECT_EQ (divisionTexts31.size(), 31u);
    // Index 15, the middle of the 31 divisions, is the "0" entry that splits negative from
    // positive divisions.
    EXPECT_EQ (divisionTexts31[15], "0");
}

TEST (ParameterTable, ValueTexts)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };

    // An empty unit still leaves a trailing space, for example "2.00 ". A value that matches a
    // choice index after truncation shows that choice's text, and any other value shows as a
    // number.
    const Case cases[] = {
        { VULMS, 2.0f, "2.00 " },         { RATE, 0.1f, "0.10 hz" },
        { DRYWET, 100.0f, "100.00 %" },   { STEREO, 1.0f, "ON " },
        { STEREO, 0.0f, "OFF " },         { STEREO, -0.5f, "OFF " }, // truncates toward zero to choice 0
        { STEREO, -1.0f, "-1.00 " },                                 // outside the choices: a number
        { STEREO, 2.0f, "2.00 " },        { SYNC, 0.0f, "sync " },
        { SYNC, 1.0f, "sync " },          { RATE_SYNC, 0.0f, "16 " },
        { RATE_SYNC, 14.0f, "1/16 " },    { SPREAD_SYNC, 0.0f, "16 " },
        { VULMAGE_SYNC, 15.0f, "0 " },    { VULMAGE_SYNC, 0.0f, "-1/16 " },
        { VULMAGE_SYNC, 30.0f, "1/16 " }, { PHASE, 0.0f, "0.00 degrees" },
        { MIN, 20.0f, "20.00 hz" },       { FEED, -0.001f, "-0.00 " },
        { VULMAGE, -7.996f, "-8.00 hz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StateManager::valueToText (c.index, c.value, 0), juce::String (c.text))
            << parameterIDs[(size_t) c.index] << " " << c.value;
}

TEST (ParameterTable, ValueTextIsCutToTheMaximumLength)
{
    // A maximum of 3 cuts the text to three characters, 0 or -1 means no cut, and 100, which is
    // longer than the text, leaves it as it is.
    EXPECT_EQ (StateManager::valueToText (PHASE, -180.0f, 3), "-18");
    EXPECT_EQ (StateManager::valueToText (PHASE, -180.0f, 0), "-180.00 degrees");
    EXPECT_EQ (StateManager::valueToText (PHASE, -180.0f, -1), "-180.00 degrees");
    EXPECT_EQ (StateManager::valueToText (VULMAGE_SYNC, 0.0f, 100), "-1/16 ");
}

TEST (ParameterTable, TextParsing)
{
    struct Case
    {
        int index;
        const char* text;
        float value;
    };

    // Parsing cuts at the first blank, so leading space gives 0. Choices match exactly, case
    // included, before any number is tried, and text that is neither a choice nor a number reads
    // as 0.
    const Case cases[] = {
        { RATE, "0.25 hz", 0.25f },
        { RATE, "0.25hz", 0.25f }, // no suffix found: reading stops at the letters
        { STEREO, "ON", 1.0f },
        { STEREO, "on", 0.0f }, // choices are case-sensitive, and no number
        { STEREO, "ON ", 1.0f },
        { RATE_SYNC, "3", 5.0f }, // the index of the choice "3"
        { RATE_SYNC, "5", 5.0f }, // no such choice: read as a number
        { SYNC, "sync", 0.0f },   // the first equal choice
        { SYNC, "sync ", 0.0f },
        { DRYWET, "50 %", 50.0f },
        { DRYWET, "50%", 50.0f },
        { VULMS, " 3", 0.0f }, // cut at the first blank
        { VULMS, "3 ", 3.0f },
        { VULMAGE_SYNC, "-1/16 ", 0.0f },
        { VULMAGE_SYNC, "0 ", 15.0f },
        { PHASE, "-45.5 degrees", -45.5f },
        { FEED, "abc", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (StateManager::textToValue (c.index, c.text), c.value)
            << parameterIDs[(size_t) c.index] << " '" << c.text << "'";
}

TEST (ParameterTable, TextsReadBackToTheirValues)
{
    for (int i = 0; i < numParameters; ++i)
    {
        if (i == SYNC)
            continue; // both of its texts are equal and read back as 0

        const auto& range = parameterRanges[(size_t) i];
        for (auto normalised : { 0.0f, 0.3f, 1.0f })
        {
            // The value is snapped so that choice parameters land on a whole index, and the 0.005
            // tolerance covers the two-decimal rounding of the text.
            const auto value = range.snapToLegalValue (range.convertFrom0to1 (normalised));
            const auto text = StateManager::valueToText (i, value, 0);
            EXPECT_NEAR (StateManager::textToValue (i, text), value, 0.005f) << text;
        }
    }
}
