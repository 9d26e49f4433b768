/*
 * Restores damaged or hand-edited state blocks into a loaded plug-in the way a host does, then
 * checks that the plug-in survives them. Each case renders loud noise and requires finite output,
 * reads the next save and requires one finite PARAM per table parameter, and restores that save
 * into a fresh instance whose displayed texts must match. The damaged-session suite also marks
 * some sessions as refused; for those, the whole save must equal the one taken before the restore.
 * Two further suites put non-finite values into each parameter, one through a saved state and one
 * through automation.
 */
#include "HostTestSupport.h"

#include "host/TestSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

// Damaged and hand-edited sessions, restored the way a host restores them. Whatever the bytes, the
// plug-in must come back: finite audio, finite values, and a next save that brings back exactly
// what plays.

namespace
{
// A malformed string fails the current test through EXPECT_TRUE but still returns whatever bytes
// were decoded, so the test goes on to restore them.
juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text));
    return out.getMemoryBlock();
}

// Concatenates the text the given number of times, so repeated ("<a>", 3) gives "<a><a><a>"; zero
// or a negative count gives an empty string.
juce::String repeated (const char* text, int times)
{
    juce::String result;

    for (int i = 0; i < times; ++i)
        result << text;

    return result;
}

// A few blocks of loud noise through the plug-in; true if every output sample is finite.
bool rendersFinite (PluginHost& host)
{
    // Four blocks' worth of two-channel noise at full scale, so any non-finite sample from any
    // block fails the check.
    auto buffer = TestSignals::whiteNoise (2, host.getBlockSize() * 4, 1.0f);
    return allFinite (host.render (buffer));
}

std::unique_ptr<juce::XmlElement> currentState (PluginHost& host)
{
    // A null result means the saved block could not be read back; callers assert against null
    // before using it.
    return hosttest::readStateBlock (host.getPluginState()).xml;
}

juce::String toText (const juce::XmlElement& xml)
{
    // Single-line text so that a failing PARAM prints on one line in the failure message.
    return xml.toString (juce::XmlElement::TextFormat().singleLine());
}

// The saved state holds one PARAM per parameter, each with a finite value.
void expectOneFiniteValuePerParameter (const juce::XmlElement& state)
{
    // ASSERT_NE in this void helper returns only from the helper, not from the calling test; the
    // failure is still recorded.
    const auto* parameters = state.getChildByName ("PARAMETERS");
    ASSERT_NE (parameters, nullptr);
    // A multiset counts repeats, so a save holding two PARAMs with id MAX gives a count of 2 and
    // fails below.
    std::multiset<juce::String> ids;

    for (const auto* param : parameters->getChildWithTagNameIterator ("PARAM"))
    {
        ids.insert (param->getStringAttribute ("id"));
        EXPECT_TRUE (std::isfinite (param->getStringAttribute ("value").getDoubleValue())) << toText (*param);
    }

    // Each table id must appear exactly once; PARAMs whose ids are not in the table are not
    // checked here.
    for (const auto& p : hosttest::parameterTable)
        EXPECT_EQ (ids.count (p.id), 1u) << p.id;
}

// Restoring the next save into a fresh instance gives every parameter the value it has here.
void expectNextSaveBringsBackWhatPlays (PluginHost& host)
{
    // A fresh instance means its values can come only from the restored block, never from earlier
    // settings.
    LOAD_PLUGIN_OR_FAIL (fresh);
    fresh->setPluginState (host.getPluginState());

    for (const auto& p : hosttest::parameterTable)
        EXPECT_EQ (*fresh->getText (p.id), *host.getText (p.id)) << p.id;
}

struct DamagedSession
{
    const char* name;
    // A plain function pointer, so each case's captureless lambda converts to it and builds its
    // bytes only when the test runs.
    juce::MemoryBlock (*make)();
    bool refused; // nothing of it is taken
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo (const DamagedSession& session, std::ostream* os) { *os << session.name; }

class HostDamagedState : public ::testing::TestWithParam<DamagedSession>
{
};

TEST_P (HostDamagedState, RestoresSafely)
{
    LOAD_PLUGIN_OR_FAIL (host);
    // Non-default values before the restore, so that for a refused session an unchanged save can
    // be told apart from a reset to defaults.
    host->setFromText ("FEED", "0.5");
    host->setFromText ("MAX", "5000");
    ASSERT_TRUE (rendersFinite (*host));
    const auto before = host->getPluginState();

    // The case's bytes are built here, once per test run, and handed straight to the plug-in.
    host->setPluginState (GetParam().make());

    EXPECT_TRUE (rendersFinite (*host));

    // Accepted sessions are not compared with the earlier save; they only have to pass the checks
    // that follow, as refused ones also do.
    if (GetParam().refused)
    {
        EXPECT_EQ (host->getPluginState(), before);
    }

    const auto after = currentState (*host);
    ASSERT_NE (after, nullptr);
    expectOneFiniteValuePerParameter (*after);
    expectNextSaveBringsBackWhatPlays (*host);
}

INSTANTIATE_TEST_SUITE_P (
    Sessions,
    HostDamagedState,
    ::testing::Values (
        // SYNC on with a synced rate of nan.
        DamagedSession{
            "SyncedRateNaN",
            []
            {
                return fromBase64 (
                    "VkMyIWgAAAA8U1RBVEU+PFBBUkFNRVRFUlM+PFBBUkFNIGlkPSJTWU5DIiB2YWx1ZT0iMSIvPjxQQVJB"
                    "TSBpZD0iUkFURV9TWU5DIiB2YWx1ZT0ibmFuIi8+PC9QQVJBTUVURVJTPjwvU1RBVEU+AA==");
            },
            false },
        // <STATE><b"<?x?>"/></STATE>: an instruction where an attribute belongs.
        DamagedSession{ "InstructionInAttributePosition",
                        [] { return fromBase64 ("VkMyIRsAAAA8U1RBVEU+PGIiPD94Pz4iLz48L1NUQVRFPgA="); },
                        true },
        DamagedSession{ "VulmsNaN",
                        []
                        {
                            return fromBase64 (
                                "VkMyIUgAAAA8U1RBVEU+PFBBUkFNRVRFUlM+PFBBUkFNIGlkPSJWVUxNUyIgdmFs"
                                "dWU9Im5hbiIvPjwvUEFSQU1FVEVSUz48L1NUQVRFPgA=");
                        },
                        false },
        // "<a>" and a UTF-8 lead byte as the last byte of the text.
        DamagedSession{ "Utf8LeadByteAtTheEnd", [] { return fromBase64 ("VkMyIQQAAAA8YT72"); }, true },
        DamagedSession{ "ThirtyThousandNestedElements",
                        []
                        {
                            // Thirty thousand opened and closed elements inside STATE.
                            return hosttest::makeStateBlock ("<STATE>" + repeated ("<a>", 30000)
                                                             + repeated ("</a>", 30000) + "</STATE>");
                        },
                        true },
        DamagedSession{ "DeepNestingWithinTheSizeBound",
                        [] { return hosttest::makeStateBlock ("<STATE>" + repeated ("<a>", 9000)); },
                        true },
        // <PARAM id="MAX" value="20000" value="1.5"/>
        DamagedSession{
            "DuplicateValueAttribute",
            []
            {
                return fromBase64 (
                    "VkMyIVQAAAA8U1RBVEU+PFBBUkFNRVRFUlM+PFBBUkFNIGlkPSJNQVgiIHZhbHVlPSIyMDAwMCIgdmFs"
                    "dWU9IjEuNSIvPjwvUEFSQU1FVEVSUz48L1NUQVRFPgA=");
            },
            true },
        // An attribute that the framework's tree conversion would decode as binary data of a
        // negative size, which throws.
        DamagedSession{ "Base64AttributeOfNegativeSize",
                        []
                        {
                            return hosttest::makeStateBlock (
                                R"(<STATE><PROPERTIES base64:a="-1."/><PRESET PRESET_NAME="x"/></STATE>)");
                        },
                        true },
        DamagedSession{
            "SameIdTwice",
            []
            {
                // Two PARAMs with one id in otherwise well-formed XML; this session is not
                // refused, and the test below checks which of them wins.
                return hosttest::makeStateBlock (
                    R"(<STATE><PARAMETERS><PARAM id="MAX" value="20000"/><PARAM id="MAX" value="1.5"/>)"
                    R"(</PARAMETERS></STATE>)");
            },
            false }),
    [] (const auto& info) { return std::string (info.param.name); });

// The later MAX PARAM overrides the earlier one, and the FEED PARAM between them is still taken.
TEST (HostDamagedState, OfSeveralParamsWithOneIdTheLastPlaysAndIsTheOnlyOneSaved)
{
    LOAD_PLUGIN_OR_FAIL (host);
    host->setPluginState (hosttest::makeStateBlock (
        R"(<STATE><PARAMETERS><PARAM id="MAX" value="20000"/><PARAM id="FEED" value="0.3"/>)"
        R"(<PARAM id="MAX" value="1000"/></PARAMETERS></STATE>)"));

    EXPECT_EQ (*host->getText ("MAX"), "1000.00 hz");
    const auto saved = currentState (*host);
    ASSERT_NE (saved, nullptr);
    expectOneFiniteValuePerParameter (*saved);
    const auto values = hosttest::paramValues (*saved);
    EXPECT_DOUBLE_EQ (values.at ("MAX").getDoubleValue(), 1000.0);
    // A tolerance for FEED, whose 0.3 need not survive the round trip exactly.
    EXPECT_NEAR (values.at ("FEED").getDoubleValue(), 0.3, 1e-6);
}

// Every parameter in turn, with sync on so that the synced choices reach the engine.
class HostNonFiniteValue : public ::testing::TestWithParam<hosttest::ExpectedParameter>
{
};

// "1e999" is beyond double range and reads as infinity; "1e39" fits a double but is above the
// largest float, about 3.4e38.
TEST_P (HostNonFiniteValue, FromAStateGivesTheDefault)
{
    const auto parameter = GetParam();
    LOAD_PLUGIN_OR_FAIL (host);

    for (const auto* text : { "nan", "-nan", "inf", "-inf", "1e999", "1e39" })
    {
        SCOPED_TRACE (text);
        // The state is read afresh on each pass, so every text is tried on top of the previous
        // restore.
        auto state = currentState (*host);
        ASSERT_NE (state, nullptr);
        auto* parameters = state->getChildByName ("PARAMETERS");
        parameters->getChildByAttribute ("id", "SYNC")->setAttribute ("value", 1);
        parameters->getChildByAttribute ("id", "MAX")->setAttribute ("value", 5000);
        // Set last, so when the parameter under test is SYNC or MAX this line replaces the value
        // written above.
        parameters->getChildByAttribute ("id", parameter.id)->setAttribute ("value", text);

        host->setPluginState (hosttest::makeStateBlock (toText (*state)));

        EXPECT_TRUE (rendersFinite (*host));
        EXPECT_EQ (*host->getText (parameter.id), parameter.defaultText);
        const auto saved = currentState (*host);
        ASSERT_NE (saved, nullptr);
        expectOneFiniteValuePerParameter (*saved);
        // The default must be what is saved as well as what is shown.
        EXPECT_FLOAT_EQ (hosttest::paramValues (*saved).at (parameter.id).getFloatValue(),
                         (float) parameter.defaultValue);
    }
}

TEST_P (HostNonFiniteValue, FromAutomationLeavesTheParameterAsItWas)
{
    const auto parameter = GetParam();
    LOAD_PLUGIN_OR_FAIL (host);
    host->setNormalised ("SYNC", 1.0f);
    host->setNormalised (parameter.id, 0.75f);
    ASSERT_TRUE (rendersFinite (*host));
    const auto before = hosttest::savedValue (*host, parameter.id);

    // A NaN arriving as a normalised value, the path host automation takes.
    host->setNormalised (parameter.id, std::numeric_limits<float>::quiet_NaN());

    EXPECT_TRUE (rendersFinite (*host));
    // Exact equality: the saved plain value must not move at all.
    EXPECT_EQ (hosttest::savedValue (*host, parameter.id), before);
    const auto saved = currentState (*host);
    ASSERT_NE (saved, nullptr);
    expectOneFiniteValuePerParameter (*saved);
}

INSTANTIATE_TEST_SUITE_P (Parameters,
                          HostNonFiniteValue,
                          ::testing::ValuesIn (hosttest::parameterTable),
                          [] (const auto& info) { return std::string (info.param.id); });
} // namespace
