#include "EditorSession.h"

#include <gtest/gtest.h>

// The editor as a host shows it: the plug-in's own window embedded in the host's, reached only
// through the X server (screen reads and XTest pointer events), with audio running meanwhile.

namespace
{
// Share of the pixels of an image that are pure black, the colour of the host's frame behind the
// plug-in's window.
double blackShare (const juce::Image& image)
{
    auto black = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            black += image.getPixelAt (x, y).getPixelARGB().getNativeARGB() == 0xff000000u ? 1 : 0;

    return (double) black / (image.getWidth() * image.getHeight());
}
} // namespace

TEST (HostEditor, OpensAtItsFixedSizeAndDrawsItsWholeWindow)
{
    OPEN_EDITOR_OR_FAIL (session);

    EXPECT_EQ (session.getWindow().getEditorScreenBounds().getWidth(), 960);
    EXPECT_EQ (session.getWindow().getEditorScreenBounds().getHeight(), 540);

    const auto image = session.grab();
    ASSERT_EQ (image.getWidth(), 960);
    ASSERT_EQ (image.getHeight(), 540);
    EXPECT_LT (blackShare (image), 0.05) << "the plug-in's window does not cover the editor area";
    EXPECT_TRUE (session.getAudio().waitForBlocks (4));
}

// A host opens and closes the editor whenever the user asks, while its audio thread keeps
// processing and automation keeps arriving from both the audio and the message thread.
TEST (HostEditor, OpensAndClosesFiftyTimesWhileAudioRunsAndAutomationArrives)
{
    OPEN_EDITOR_OR_FAIL (session);

    auto& host = session.getHost();
    const auto parameters = host.getParameters();
    juce::Random random (7);
    std::vector<float> lastValues (parameters.size(), -1.0f);

    for (int round = 0; round < 50; ++round)
    {
        if (round % 2 == 0)
            session.reopenEditor();
        else
            session.closeEditor();

        for (int i = 0; i < 14; ++i)
        {
            const auto value = round % 5 == 0 ? (float) (round / 5 % 2) : random.nextFloat();

            if ((round + i) % 2 == 0)
                ASSERT_TRUE (session.getAudio().automate (i, value));
            else
                parameters[(size_t) i]->setValue (value);

            lastValues[(size_t) i] = value;
        }

        ASSERT_TRUE (session.getAudio().waitForBlocks (2)) << "audio stalled in round " << round;
    }

    session.reopenEditor();
    ASSERT_TRUE (session.getAudio().waitForBlocks (4));

    EXPECT_TRUE (session.getAudio().allOutputFinite());
    EXPECT_LT (blackShare (session.grab()), 0.05);

    for (int i = 0; i < 14; ++i)
        EXPECT_NEAR (parameters[(size_t) i]->getValue(), lastValues[(size_t) i], 1.0e-6f)
            << parameters[(size_t) i]->getName (64);

    // Automation is the host's own doing: the plug-in must not answer it with edits of its own.
    EXPECT_TRUE (session.getGestures().getEvents().empty()) << session.getGestures().describe();
}
