#include "core/PluginProcessor.h"
#include "core/StateManager.h"
#include "gl/OpenGLComponent.h"
#include "gui/AudioPluginAudioProcessorEditor.h"
#include "gui/DualSlider.h"
#include "gui/FilmStrip.h"
#include "gui/GuiTestSupport.h"
#include "gui/Image.h"
#include "gui/ParameterSlider.h"

#include "VulmerImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
using Editor = AudioPluginAudioProcessorEditor;

// Every repaint request that reaches the editor, its own and those its children pass up.
struct RepaintLog
{
    int entire = 0;
    std::vector<juce::Rectangle<int>> areas;

    std::set<std::tuple<int, int, int, int>> distinctAreas() const
    {
        std::set<std::tuple<int, int, int, int>> result;

        for (const auto& a : areas)
            result.insert ({ a.getX(), a.getY(), a.getWidth(), a.getHeight() });

        return result;
    }
};

// Stands in for the editor's cached image, which the framework tells about every repaint.
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (std::shared_ptr<RepaintLog> l)
        : log (std::move (l))
    {
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++log->entire, true; }
    bool invalidate (const juce::Rectangle<int>& area) override { return log->areas.push_back (area), true; }
    void releaseResources() override {}

    std::shared_ptr<RepaintLog> log;
};

struct EditorTest : ::testing::Test
{
    // A delayed repaint that a test asked for is let come, which keeps the framework's pending
    // one-shot timer from outliving the test.
    ~EditorTest() override { guitest::pumpMessages (150); }

    PluginProcessor processor;
    StateManager& state = *processor.stateManager;

    // An editor that is not on the screen: no vertical blank reaches it, so every update is the
    // test's own call.
    std::unique_ptr<Editor> openOffScreen (std::shared_ptr<RepaintLog> log = nullptr)
    {
        auto editor = std::make_unique<Editor> (processor);
        editor->setVisible (true);

        if (log != nullptr)
            editor->setCachedComponentImage (new RepaintRecorder (log));

        return editor;
    }

    // Host automation as the framework's VST3 client delivers it, from a thread of the host's.
    void automate (int index, float normalised)
    {
        std::thread (
            [this, index, normalised]
            {
                auto* parameter = state.getParameter (index);
                parameter->setValue (normalised);
                parameter->sendValueChangedMessageToListeners (normalised);
            })
            .join();
    }

    // Takes every flag raised so far so that the next update starts clean.
    void consumeAllFlags()
    {
        for (int i = 0; i < ParameterTable::numParameters; ++i)
            state.consumeParameterChanged (i);

        state.flushPresetModified();
    }
};

template <typename T>
std::function<bool (juce::Component*)> typeIs()
{
    return [] (juce::Component* c) { return dynamic_cast<T*> (c) != nullptr; };
}

// Each parameter at a value of its own, so that a control shows which parameter it belongs to.
const float distinctValues[ParameterTable::numParameters] = { 0.2f,          0.3f, 0.35f, 0.4f,  0.0f,
                                                              0.7f,          0.5f, 0.0f,  0.85f, 5.0f / 14.0f,
                                                              20.0f / 30.0f, 0.1f, 0.9f,  0.6f };

std::function<bool (juce::Component*)> slider (int index, bool numeric = false)
{
    return [=] (juce::Component* c)
    {
        auto* s = dynamic_cast<ParameterSlider*> (c);
        return s != nullptr && s->getName() == ParameterTable::parameterShortNames[(size_t) index]
               && std::abs (s->getNormalisedValue() - distinctValues[index]) < 0.01f
               && s->showNumericValue == numeric;
    };
}

juce::Component* sliderFor (juce::Component& editor, int index)
{
    for (auto* child : editor.getChildren())
        if (slider (index) (child))
            return child;

    return nullptr;
}

struct Child
{
    const char* name;
    std::function<bool (juce::Component*)> matches;
    juce::Rectangle<int> bounds;
    bool visible;
    bool onTop;
};
} // namespace

TEST_F (EditorTest, ChildrenStackBoundsAndSettings)
{
    const Child expected[] = {
        { "stereoOnImage", typeIs<Image>(), { 630, 58, 129, 75 }, true, false },
        { "syncOnImage", typeIs<Image>(), { 397, 376, 151, 87 }, true, false },
        { "filmStrip", typeIs<FilmStrip>(), { 766, 91, 183, 307 }, true, false },
        { "dryWetSlider", slider (DRYWET, true), { 692, 155, 124, 164 }, true, false },
        { "vulmsSlider", slider (VULMS, true), { 90, 144, 182, 222 }, true, false },
        { "openGLComponent", typeIs<OpenGLComponent>(), { 382, 101, 270, 180 }, true, false },
        { "rateSlider", slider (RATE), { 555, 406, 92, 132 }, true, false },
        { "spreadSlider", slider (SPREAD), { 649, 355, 92, 132 }, true, false },
        { "stereoSlider", slider (STEREO), { 586, 27, 235, 124 }, true, false },
        { "vulmageSlider", slider (VULMAGE), { 726, 66, 252, 350 }, true, false },
        { "syncSlider", slider (SYNC), { 341, 340, 288, 151 }, true, false },
        { "rateSyncSlider", slider (RATE_SYNC), { 555, 406, 92, 132 }, false, false },
        { "spreadSyncSlider", slider (SPREAD_SYNC), { 649, 355, 92, 132 }, false, false },
        { "vulmageSyncSlider", slider (VULMAGE_SYNC), { 726, 66, 252, 350 }, false, false },
        { "rangeImage", typeIs<Image>(), { 326, 240, 368, 154 }, true, false },
        { "linkButton", typeIs<juce::HyperlinkButton>(), { 736, 445, 215, 90 }, true, false },
        { "feedSlider", slider (FEED), { 292, 334, 92, 132 }, true, true },
        { "rangeSlider", typeIs<DualSlider>(), { 292, 236, 420, 279 }, true, true },
    };

    for (int i = 0; i < ParameterTable::numParameters; ++i)
        automate (i, distinctValues[i]);

    Editor editor (processor);

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 960, 540));
    EXPECT_FALSE (editor.isResizable());
    ASSERT_EQ (editor.getNumChildComponents(), (int) std::size (expected));

    for (int place = 0; place < editor.getNumChildComponents(); ++place)
    {
        auto* child = editor.getChildComponent (place);
        const auto& row = expected[place];
        SCOPED_TRACE (row.name);

        EXPECT_TRUE (row.matches (child));
        EXPECT_EQ (child->getBounds(), row.bounds);
        EXPECT_EQ (child->isVisible(), row.visible);
        EXPECT_EQ (child->isAlwaysOnTop(), row.onTop);
    }

    auto* link = dynamic_cast<juce::HyperlinkButton*> (editor.getChildComponent (15));
    ASSERT_NE (link, nullptr);
    EXPECT_TRUE (link->getButtonText().isEmpty());
    EXPECT_EQ (link->getURL().toString (false), "https://kestro.audio/vulmer");
}

TEST_F (EditorTest, PaintsTheBackgroundAtHalfScale)
{
    const auto picture =
        juce::ImageFileFormat::loadFrom (VulmerImages::background_png, VulmerImages::background_pngSize);
    ASSERT_EQ (picture.getWidth(), 1920);
    ASSERT_EQ (picture.getHeight(), 1080);

    auto editor = openOffScreen();
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    // Points where no child lies; each must show the 2 x 2 block of the picture it covers.
    const juce::Point<int> points[] = { { 20, 20 },   { 130, 70 }, { 60, 420 },
                                        { 300, 120 }, { 540, 20 }, { 880, 30 } };

    for (const auto p : points)
    {
        float sum[3] = {};

        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
            {
                const auto c = picture.getPixelAt (p.x * 2 + dx, p.y * 2 + dy);
                sum[0] += c.getFloatRed() / 4;
                sum[1] += c.getFloatGreen() / 4;
                sum[2] += c.getFloatBlue() / 4;
            }

        const auto shown = shot.getPixelAt (p.x, p.y);
        EXPECT_NEAR (shown.getFloatRed(), sum[0], 0.04f) << p.toString();
        EXPECT_NEAR (shown.getFloatGreen(), sum[1], 0.04f) << p.toString();
        EXPECT_NEAR (shown.getFloatBlue(), sum[2], 0.04f) << p.toString();
    }
}

TEST_F (EditorTest, FirstBlankShowsTheControlsThatSyncAsks)
{
    struct Case
    {
        float syncNormalised;
        bool synced;
    };

    for (const auto c : { Case{ 0.0f, false }, Case{ 1.0f, true } })
    {
        SCOPED_TRACE (c.syncNormalised);

        for (int i = 0; i < ParameterTable::numParameters; ++i)
            automate (i, distinctValues[i]);

        automate (SYNC, c.syncNormalised);
        auto editor = openOffScreen();

        const int free[] = { RATE, SPREAD, VULMAGE }, synced[] = { RATE_SYNC, SPREAD_SYNC, VULMAGE_SYNC };
        auto showsSynced = [&] (bool expectSynced)
        {
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ (sliderFor (*editor, free[i])->isVisible(), !expectSynced) << free[i];
                EXPECT_EQ (sliderFor (*editor, synced[i])->isVisible(), expectSynced) << synced[i];
            }
        };

        // Free controls first, whatever SYNC holds.
        showsSynced (false);
        editor->updateOnVBlank();
        showsSynced (c.synced);

        // And it follows SYNC from then on.
        automate (SYNC, c.synced ? 0.0f : 1.0f);
        editor->updateOnVBlank();
        showsSynced (!c.synced);
    }
}

TEST_F (EditorTest, PresetIsMarkedModifiedOnlyWhileAnEditorIsOpen)
{
    auto preset = state.getPresetTree();

    // A fresh instance: the first blank of the first editor marks the preset.
    auto editor = openOffScreen();
    EXPECT_FALSE (preset.hasProperty (StateIds::PRESET_MODIFIED));
    editor->updateOnVBlank();
    EXPECT_TRUE ((bool) preset[StateIds::PRESET_MODIFIED]);

    // Nothing changed since: a later blank leaves the property alone.
    preset.setProperty (StateIds::PRESET_MODIFIED, false, nullptr);
    editor->updateOnVBlank();
    EXPECT_FALSE ((bool) preset[StateIds::PRESET_MODIFIED]);

    // A change while no editor is open is written by the next editor's first blank.
    editor.reset();
    automate (FEED, 0.8f);
    EXPECT_FALSE ((bool) preset[StateIds::PRESET_MODIFIED]);

    editor = openOffScreen();
    editor->updateOnVBlank();
    EXPECT_TRUE ((bool) preset[StateIds::PRESET_MODIFIED]);
}

TEST_F (EditorTest, BlankRepaintsExactlyTheControlsWhoseParametersChanged)
{
    struct Change
    {
        int index;
        float normalised;
    };

    struct Case
    {
        const char* what;
        std::vector<Change> changes;
        std::set<std::tuple<int, int, int, int>> repainted;
    };

    const Case cases[] = {
        { "nothing changed", {}, {} },
        { "FEED automated", { { FEED, 0.9f } }, { { 292, 334, 92, 132 } } },
        { "FEED automated three times in one frame",
          { { FEED, 0.1f }, { FEED, 0.2f }, { FEED, 0.3f } },
          { { 292, 334, 92, 132 } } },
        { "MIN and MAX in one frame", { { MIN, 0.3f }, { MAX, 0.7f } }, { { 292, 236, 420, 279 } } },
        { "RATE_SYNC while its control is hidden", { { RATE_SYNC, 0.5f } }, {} },
        { "VULMS and DRYWET",
          { { VULMS, 0.2f }, { DRYWET, 0.5f } },
          { { 90, 144, 182, 222 }, { 692, 155, 124, 164 } } },
    };

    auto log = std::make_shared<RepaintLog>();
    auto editor = openOffScreen (log);
    editor->updateOnVBlank();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        consumeAllFlags();
        *log = {};

        for (const auto& change : c.changes)
            automate (change.index, change.normalised);

        EXPECT_EQ (log->entire, 0);
        EXPECT_TRUE (log->areas.empty()) << "repainted before the blank";

        editor->updateOnVBlank();
        EXPECT_EQ (log->entire, 0);
        EXPECT_EQ (log->distinctAreas(), c.repainted);

        // The flags are taken: the next blank has nothing to do.
        *log = {};
        editor->updateOnVBlank();
        EXPECT_TRUE (log->areas.empty());
    }
}

TEST_F (EditorTest, DelayedRepaintRepaintsTheWholeEditorOnceAndNeverAClosedOne)
{
    auto log = std::make_shared<RepaintLog>();
    auto editor = openOffScreen (log);

    // The host closes this one before its delayed repaint is due.
    auto closing = openOffScreen (std::make_shared<RepaintLog>());
    closing->scheduleRepaint();
    closing.reset();

    auto waitForEntireRepaints = [&log] (int count)
    {
        for (int ms = 0; ms < 3000 && log->entire < count; ms += 10)
            guitest::pumpMessages (10);

        return log->entire;
    };

    *log = {};
    editor->scheduleRepaint();
    EXPECT_EQ (log->entire, 0) << "repainted at once, not later";

    EXPECT_EQ (waitForEntireRepaints (1), 1);
    guitest::pumpMessages (200);
    EXPECT_EQ (log->entire, 1);
    EXPECT_TRUE (log->areas.empty());
}

TEST (EditorVisualiserTrigger, AtMostOneFramePerSixtiethOfASecondOverAllBlanks)
{
    struct Case
    {
        const char* what;
        double interval; // seconds between blanks
        int blanks;
        std::vector<int> triggering;
    };

    // Blanks of a 144 Hz display; of a 60 Hz display arriving a little early; of two 60 Hz editors
    // half a frame apart (120 blanks a second between them).
    const Case cases[] = {
        { "144 Hz", 1.0 / 144.0, 10, { 0, 3, 6, 9 } },
        { "60 Hz, early", 1.0 / 60.0 - 0.0001, 5, { 0, 2, 4 } },
        { "two 60 Hz editors", 1.0 / 119.0, 9, { 0, 2, 4, 6, 8 } },
    };

    // The trigger time is the module's own, so the blanks are laid out from now on.
    auto base = juce::Time::getMillisecondCounterHiRes() * 0.001 + 0.02;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<int> triggering;

        for (int i = 0; i < c.blanks; ++i)
            if (Editor::claimVisualiserFrame (base + i * c.interval))
                triggering.push_back (i);

        EXPECT_EQ (triggering, c.triggering);
        base += 0.1;
    }

    // Leaves the clock past the last trigger for the editors of later tests.
    while (juce::Time::getMillisecondCounterHiRes() * 0.001 < base)
        juce::Thread::sleep (5);
}

TEST_F (EditorTest, EditorsShareOneVisualiserTrigger)
{
    PluginProcessor other;
    auto first = openOffScreen();
    auto second = std::make_unique<Editor> (other);

    // Whichever editor's blank comes first takes the frame; the other's blank just after finds it
    // taken, like any blank within 1/60 s.
    for (auto* editor : { first.get(), second.get() })
    {
        juce::Thread::sleep (20);
        editor->updateOnVBlank();
        EXPECT_FALSE (Editor::claimVisualiserFrame (juce::Time::getMillisecondCounterHiRes() * 0.001));
    }
}
