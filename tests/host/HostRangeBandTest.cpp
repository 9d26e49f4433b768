#include "EditorSession.h"

#include <gtest/gtest.h>

#include <functional>

// The lit band between the range thumbs as the screen shows it after a change that no pointer made:
// host automation, a restored state. What a host's window shows once the plug-in has drawn the
// change must be what the plug-in draws when the window system asks it for the whole area again
// (an expose), without a further change in between.

namespace
{
// The range control's rectangle in editor coordinates, and the visualiser's, which overlaps its top
// and animates with the audio, so its pixels take no part in the comparisons.
const juce::Rectangle<int> rangeArea{ 292, 236, 420, 279 };
const juce::Rectangle<int> visualiserArea{ 382, 101, 270, 180 };

// Pixels of the range control's area that differ between two grabs of the editor by more than the
// last bits of a resampled picture.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    constexpr int tolerance = 8; // of 255, per channel
    auto differing = 0;

    for (int y = rangeArea.getY(); y < rangeArea.getBottom(); ++y)
        for (int x = rangeArea.getX(); x < rangeArea.getRight(); ++x)
        {
            if (visualiserArea.contains (x, y))
                continue;

            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            differing += (std::abs (p.getRed() - q.getRed()) > tolerance
                          || std::abs (p.getGreen() - q.getGreen()) > tolerance
                          || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                             ? 1
                             : 0;
        }

    return differing;
}

// Waits until the range control's area shows something other than `before` and has then stayed
// the same over a few of the editor's vertical blanks: the change has been drawn, and whatever the
// plug-in draws for it without further input is on the screen. Returns that picture, or an invalid
// one if the screen did not settle in time.
juce::Image waitForDrawnChange (hosttest::EditorSession& session, const juce::Image& before)
{
    constexpr int pollMs = 50, stillPolls = 3, timeoutMs = 10000;
    auto last = session.grab();
    auto still = 0;

    for (int waited = 0; waited < timeoutMs; waited += pollMs)
    {
        session.settle (pollMs);
        auto now = session.grab();
        const auto changed = differingPixels (now, before) > 0;
        still = changed && differingPixels (now, last) == 0 ? still + 1 : 0;
        last = now;

        if (still >= stillPolls)
            return now;
    }

    return {};
}

// An opaque window of another colour laid over the editor and taken away again: the window system
// then asks the plug-in to draw the uncovered area afresh (an X expose), as when a user moves
// another window across the host's.
juce::Image exposeAndGrab (hosttest::EditorSession& session)
{
    struct Cover : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::magenta); }
    };

    const auto bounds = session.getWindow().getEditorScreenBounds();
    Cover cover;
    cover.setOpaque (true);
    cover.setBounds (bounds);
    cover.setAlwaysOnTop (true);
    cover.addToDesktop (0);
    cover.setVisible (true);
    cover.toFront (false);

    const auto covered = [&session]
    {
        const auto image = session.grab();
        return image.isValid()
               && image.getPixelAt (rangeArea.getCentreX(), rangeArea.getCentreY()) == juce::Colours::magenta
               && image.getPixelAt (rangeArea.getX() + 1, rangeArea.getBottom() - 2)
                      == juce::Colours::magenta;
    };

    for (int waited = 0; waited < 5000 && !covered(); waited += 20)
    {
        // The window manager may place a new window where it likes.
        if (cover.getScreenBounds() != bounds)
            cover.setBounds (bounds);

        session.settle (20);
    }

    if (!covered())
        return {};

    const auto whileCovered = session.grab();
    cover.removeFromDesktop();
    return waitForDrawnChange (session, whileCovered);
}

void keepForInspection (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

TEST (HostRangeBand, LitBandFollowsChangesThatNoPointerMadeWithoutAnotherRepaint)
{
    OPEN_EDITOR_OR_FAIL (session);
    auto& host = session.getHost();
    const auto atDefaults = host.getHostState();

    struct Case
    {
        const char* what;
        std::function<bool()> change;
    };

    const Case cases[] = {
        { "host automation of both limits while audio runs",
          [&]
          {
              return session.getAudio().automate (session.indexOf ("MIN"), 0.62f)
                     && session.getAudio().automate (session.indexOf ("MAX"), 0.78f);
          } },
        { "a restored state",
          [&]
          {
              host.setHostState (atDefaults);
              return true;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = session.grab();
        ASSERT_TRUE (c.change());

        const auto drawn = waitForDrawnChange (session, before);
        ASSERT_TRUE (drawn.isValid()) << "the range control's area never settled on a change";

        const auto exposed = exposeAndGrab (session);
        ASSERT_TRUE (exposed.isValid()) << "the expose was never drawn";

        const auto differing = differingPixels (drawn, exposed);
        EXPECT_LE (differing, 20) << "pixels of the range control's area that an expose changed";

        if (differing > 20)
        {
            const auto name = juce::String (c.what).retainCharacters ("abcdefghijklmnopqrstuvwxyz");
            keepForInspection (drawn, "vulmer-band-" + name + "-drawn.png");
            keepForInspection (exposed, "vulmer-band-" + name + "-exposed.png");
        }
    }
}
