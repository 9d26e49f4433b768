#include "gl/GlTestSupport.h"
#include "gl/OpenGLComponent.h"

#include "core/PluginProcessor.h"
#include "gui/ControlGeometry.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace juce::gl;

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

const juce::String brokenFragment = "#version 330 core\r\n"
                                    "out vec4 fragColor;\r\n"
                                    "void main() { fragColor = notDeclaredAnywhere; }\r\n";

// The part of the view the mask leaves clear enough to see the scene through.
juce::Rectangle<int> sceneArea (const gltest::Frame& frame)
{
    return { frame.width / 4, frame.height / 4, frame.width / 2, frame.height / 2 };
}

// A host's transport, playing or stopped.
struct TestPlayHead : juce::AudioPlayHead
{
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (playing);
        return info;
    }
};

class OpenGLView : public ::testing::Test
{
protected:
    OpenGLView()
    {
        // Some audio through the engine while the host plays, so that the voices' oscillators have
        // moved off their start; then the host stops and the display values hold.
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);

        for (int block = 0; block < 40; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);

            playHead.playing = block < 39;
            processor.processBlock (buffer, midi);
        }
    }

    ~OpenGLView() override { close(); }

    OpenGLComponent&
    open (OpenGLComponent::ShaderSources sources = OpenGLComponent::ShaderSources::embedded())
    {
        view = std::make_unique<OpenGLComponent> (processor, std::move (sources));
        view->setSize (ControlGeometry::Editor::openGLView.getWidth(),
                       ControlGeometry::Editor::openGLView.getHeight());
        window = std::make_unique<guitest::TestWindow> (*view);
        return *view;
    }

    void close()
    {
        window.reset();
        view.reset();
    }

    // A change the way the host's automation makes it.
    void automate (int index, float plainValue)
    {
        auto* parameter = processor.stateManager->getParameter (index);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // Any value at all, straight into the value the engine and the view read.
    void force (int index, float value)
    {
        processor.stateManager->getParameterTree()
            .getRawParameterValue (ParameterTable::parameterIDs[(size_t) index])
            ->store (value);
    }

    TestPlayHead playHead; // outlives the processor that points at it
    PluginProcessor processor;
    std::unique_ptr<OpenGLComponent> view;
    std::unique_ptr<guitest::TestWindow> window;
};
} // namespace

TEST_F (OpenGLView, TintsItselfUntilTheFirstFrameThenTurnsOpaque)
{
    // Not on screen yet: there has been no frame, so paint shows the half-transparent tint.
    OpenGLComponent v (processor);
    v.setSize (270, 180);
    ASSERT_EQ (v.getNumChildComponents(), 1);
    auto& maskChild = *v.getChildComponent (0);

    // The view's own paint, without the mask over it.
    const auto ownPaint = [&]
    {
        maskChild.setVisible (false);
        const auto image = v.createComponentSnapshot (v.getLocalBounds());
        maskChild.setVisible (true);
        return image.getPixelAt (135, 90);
    };

    const auto tint = ownPaint();
    EXPECT_EQ (tint.getAlpha(), 0x80);
    EXPECT_NEAR (tint.getGreen(), 0x64, 1);
    EXPECT_EQ (tint.getRed(), 0);
    EXPECT_EQ (tint.getBlue(), 0);
    EXPECT_FALSE (v.isOpaque());

    // The mask is the view's only child and covers it, stretched from its 540 x 360 picture.
    auto* mask = dynamic_cast<juce::ImageComponent*> (&maskChild);
    ASSERT_NE (mask, nullptr);
    EXPECT_EQ (mask->getName(), "UI Mask");
    EXPECT_EQ (mask->getBounds(), v.getLocalBounds());
    EXPECT_EQ (mask->getImage().getBounds(), juce::Rectangle<int> (0, 0, 540, 360));
    EXPECT_FALSE (mask->isOpaque());

    {
        guitest::TestWindow shown (v);
        ASSERT_FALSE (gltest::readViewFrame (v).empty());
        guitest::pumpMessages (50);
        EXPECT_TRUE (v.isOpaque());
    }

    // From the first frame on the view paints nothing of its own.
    EXPECT_NE (ownPaint(), tint);
}

TEST_F (OpenGLView, FrameShowsSpheresOnlyWhenVulmsAsksForThem)
{
    auto& v = open();
    // Both ends of the range at one point put every sphere in the middle of the box.
    automate (MIN, ControlGeometry::positionToFrequency (22.0f / 52.0f));
    automate (MAX, ControlGeometry::positionToFrequency (22.0f / 52.0f));
    automate (VULMS, 0.0f);
    const auto walls = gltest::readViewFrame (v);
    const auto wallsAgain = gltest::readViewFrame (v);
    automate (VULMS, 3.0f);
    const auto spheres = gltest::readViewFrame (v);
    ASSERT_FALSE (walls.empty() || wallsAgain.empty() || spheres.empty());

    const auto area = juce::Rectangle<int> (spheres.width, spheres.height);
    // The light moves between frames, but only a little; spheres change whole patches.
    const auto drift = gltest::countDifferingPixels (walls, wallsAgain, area, 24);
    const auto changed = gltest::countDifferingPixels (walls, spheres, area, 24);
    EXPECT_GT (changed, 400);
    EXPECT_GT (changed, 4 * drift + 100);
    EXPECT_GT (gltest::countColours (spheres, area), 100);
}

TEST_F (OpenGLView, UniformsFollowTheParametersAndTheEngine)
{
    const struct Case
    {
        const char* what;
        bool forced; // written straight into the parameter's value instead of automated
        float vulms, feed, minHz, maxHz;
        int expectedVulms;
        float expectedFeed;
        float fallbackMin, fallbackMax; // expected positions where the frequency is unusable, or NaN
    } cases[] = {
        { "plain values", false, 3.0f, 0.5f, 100.0f, 5000.0f, 3, 0.5f, notANumber, notANumber },
        { "min above max", false, 5.0f, -0.95f, 8000.0f, 30.0f, 5, -0.95f, notANumber, notANumber },
        { "no spheres", false, 0.0f, 0.0f, 20.0f, 20000.0f, 0, 0.0f, notANumber, notANumber },
        { "fraction truncated", true, 2.7f, 0.25f, 40.0f, 400.0f, 2, 0.25f, notANumber, notANumber },
        { "not a number", true, notANumber, notANumber, notANumber, notANumber, 0, 0.0f, 0.0f, 1.0f },
        { "infinities", true, infinity, -infinity, -infinity, infinity, 0, 0.0f, 0.0f, 1.0f },
        { "beyond every range", true, 9.0f, 3.0f, 1.0f, 1.0e9f, 5, 0.95f, 0.0f, 1.0f },
        { "below every range", true, -2.0f, -3.0f, -50.0f, 0.0f, 0, -0.95f, 0.0f, 0.0f },
    };

    auto& v = open();
    std::set<float> randoms;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The parameter tree copies automated values back into itself a little later; let it finish
        // before writing past it.
        if (c.forced)
            guitest::pumpMessages (600);

        const auto set = [&] (int index, float value)
        { c.forced ? force (index, value) : automate (index, value); };
        set (VULMS, c.vulms);
        set (FEED, c.feed);
        set (MIN, c.minHz);
        set (MAX, c.maxHz);

        const auto u = gltest::readSceneUniforms (v);
        ASSERT_NE (u.program, 0u);

        EXPECT_EQ (u.vulms, c.expectedVulms);
        EXPECT_FLOAT_EQ (u.feed, c.expectedFeed);

        const auto position = [&] (int index, float fallback)
        {
            return std::isnan (fallback) ? ControlGeometry::frequencyToPosition (
                       processor.stateManager->getParameterValue (index))
                                         : fallback;
        };
        EXPECT_FLOAT_EQ (u.slider[0], position (MIN, c.fallbackMin));
        EXPECT_FLOAT_EQ (u.slider[1], position (MAX, c.fallbackMax));

        // The engine is idle and the host stopped: its display values hold still.
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ (u.lfo[(size_t) k], processor.getLfoValue (k)) << "voice " << k;
        EXPECT_FLOAT_EQ (u.vulmage, processor.getVulmagePhase());

        const auto scale = (float) juce::OpenGLContext::getContextAttachedTo (v)->getRenderingScale();
        EXPECT_FLOAT_EQ (u.resolution[0], 270.0f * scale);
        EXPECT_FLOAT_EQ (u.resolution[1], 180.0f * scale);
        EXPECT_FLOAT_EQ (u.sphereScale, 1.9f);

        EXPECT_GE (u.random, -0.5f);
        EXPECT_LT (u.random, 0.5f);
        EXPECT_GE (u.time, 0.0f);
        EXPECT_LT (u.time, 100.0f);
        randoms.insert (u.random);
    }

    std::set<float> lfos;
    for (int k = 0; k < 5; ++k)
        lfos.insert (processor.getLfoValue (k));
    EXPECT_GT (lfos.size(), 1u) << "the voices' values should tell apart which one lands where";
    EXPECT_GT (randoms.size(), 1u) << "the jitter is drawn anew every frame";
}

TEST_F (OpenGLView, UnusableValuesStillDrawTheScene)
{
    auto& v = open();

    for (const auto value : { notANumber, infinity, -infinity })
    {
        SCOPED_TRACE (value);

        for (const auto index : { VULMS, FEED, MIN, MAX })
            force (index, value);

        const auto frame = gltest::readViewFrame (v);
        ASSERT_FALSE (frame.empty());
        EXPECT_GT (gltest::countColours (frame, sceneArea (frame)), 100);
    }
}

TEST (SceneTime, AdvancesByTheIntervalAndWrapsBelowAHundred)
{
    const struct
    {
        float accumulated, interval, expected;
    } cases[] = {
        { 0.0f, 0.0f, 0.0f },         { 12.5f, 0.016f, 12.516f }, { 99.95f, 0.1f, 0.05f },
        { 99.99f, 0.01f, 0.0f },      { 0.0f, 250.0f, 50.0f },    { 42.0f, -3.0f, 42.0f },
        { 42.0f, notANumber, 42.0f }, { 42.0f, infinity, 42.0f },
    };

    for (const auto& c : cases)
    {
        const auto next = OpenGLComponent::advanceSceneTime (c.accumulated, c.interval);
        EXPECT_NEAR (next, c.expected, 1.0e-4f) << c.accumulated << " + " << c.interval;
        EXPECT_GE (next, 0.0f);
        EXPECT_LT (next, 100.0f);
    }
}

TEST_F (OpenGLView, SceneTimeContinuesInAViewOpenedAgain)
{
    auto& first = open();
    const auto before = gltest::readSceneUniforms (first);
    const auto later = gltest::readSceneUniforms (first);
    const auto laterAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_NE (before.program, 0u);
    EXPECT_NE (later.time, before.time) << "the clock runs while frames are drawn";
    close();

    constexpr auto closedSeconds = 1.5f;
    juce::Thread::sleep ((int) (closedSeconds * 1000.0f));

    auto& second = open();
    const auto reopened = gltest::readSceneUniforms (second);
    const auto elapsed = (float) ((juce::Time::getMillisecondCounterHiRes() - laterAt) * 0.001);
    ASSERT_NE (reopened.program, 0u);

    // The second view starts from where the first one stopped: the clock holds the frames of both
    // views, but not the time in between with no view open.
    const auto advance = std::fmod (reopened.time - later.time + 100.0f, 100.0f);
    EXPECT_GE (advance, 0.0f);
    EXPECT_LE (advance, elapsed - closedSeconds + 0.05f);
}

TEST_F (OpenGLView, ABrokenRebuildKeepsThePreviousProgramAndKeepsDrawing)
{
    auto& v = open();
    const auto working = gltest::readSceneUniforms (v);
    ASSERT_NE (working.program, 0u);
    EXPECT_EQ (v.getShaderBuildError(), "");

    v.setShaderSources ({ OpenGLComponent::ShaderSources::embedded().vertex, brokenFragment });
    const auto afterRebuild = gltest::readSceneUniforms (v);
    const auto later = gltest::readSceneUniforms (v);

    EXPECT_EQ (afterRebuild.program, working.program);
    EXPECT_EQ (later.program, working.program);
    EXPECT_NE (later.time, afterRebuild.time);

    // The driver's own words, naming what it could not compile.
    EXPECT_TRUE (v.getShaderBuildError().contains ("notDeclaredAnywhere")) << v.getShaderBuildError();

    const auto frame = gltest::readViewFrame (v);
    ASSERT_FALSE (frame.empty());
    EXPECT_GT (gltest::countColours (frame, sceneArea (frame)), 100);
}

TEST_F (OpenGLView, AFailedFirstBuildLeavesTheViewClearedAndTheEditorUsable)
{
    // The view beside a button, as in the editor.
    juce::Component editor;
    editor.setSize (400, 200);
    OpenGLComponent failed (processor, { OpenGLComponent::ShaderSources::embedded().vertex, brokenFragment });
    failed.setBounds (0, 0, 270, 180);
    juce::TextButton button ("button");
    button.setBounds (300, 20, 80, 40);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    editor.addAndMakeVisible (failed);
    editor.addAndMakeVisible (button);
    guitest::TestWindow editorWindow (editor);

    EXPECT_EQ (gltest::readSceneUniforms (failed).program, 0u);
    const auto first = gltest::readViewFrame (failed);
    juce::Thread::sleep (200);
    const auto second = gltest::readViewFrame (failed);
    ASSERT_FALSE (first.empty() || second.empty());

    // Nothing is drawn, so nothing moves.
    EXPECT_EQ (gltest::countDifferingPixels (first, second, sceneArea (first), 0), 0);
    EXPECT_TRUE (failed.isOpaque()) << "frames still run";

    guitest::PeerMouse mouse (editorWindow);
    mouse.click (button, { 40.0f, 20.0f });
    editorWindow.settle();
    EXPECT_EQ (clicks, 1);
}

TEST_F (OpenGLView, OpensAndClosesTwentyTimesWithoutAGlError)
{
    const auto errorsBefore = gltest::errorCount();

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        auto& v = open();
        auto* context = juce::OpenGLContext::getContextAttachedTo (v);
        ASSERT_NE (context, nullptr);
        ASSERT_TRUE (gltest::runOnRenderThread (*context, [] { gltest::onRenderThread::countErrors(); }));

        for (int frame = 0; frame < 3; ++frame)
        {
            v.timerCallback();
            guitest::pumpMessages (5);
        }

        EXPECT_NE (gltest::readSceneUniforms (v).program, 0u);
        close();
    }

    EXPECT_EQ (gltest::errorCount(), errorsBefore);

    // The probe itself hears errors: a buffer name that was never generated cannot be bound.
    auto& v = open();
    auto* context = juce::OpenGLContext::getContextAttachedTo (v);
    ASSERT_NE (context, nullptr);
    gltest::runOnRenderThread (*context,
                               []
                               {
                                   gltest::onRenderThread::countErrors();
                                   glBindBuffer (GL_ARRAY_BUFFER, 123456);
                               });
    EXPECT_GT (gltest::errorCount(), errorsBefore);
}
