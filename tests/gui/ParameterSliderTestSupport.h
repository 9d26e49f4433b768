#pragma once

#include "HostGestureRecorder.h"
#include "core/PluginProcessor.h"
#include "gui/GuiTestSupport.h"
#include "gui/ParameterSlider.h"
#include "gui/ValuePopup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace slidertest
{
// A plain parent under the slider that counts the presses which reach it.
struct Stage : juce::Component
{
    Stage (juce::Component& c, juce::Rectangle<int> bounds)
        : content (c)
    {
        setSize (bounds.getRight() + 20, bounds.getBottom() + 20);
        c.setBounds (bounds);
        addAndMakeVisible (c);
    }
    ~Stage() override { removeChildComponent (&content); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }

    juce::Component& content;
    int presses = 0;
};

struct SliderTest : ::testing::Test
{
    // Every path a test drives must leave the host's gestures paired.
    void TearDown() override { EXPECT_TRUE (host.gesturesArePaired()) << host.pairingFault(); }

    float value (int index) const { return state.getParameterValue (index); }

    // A change made by the host itself, which is no user edit and needs no gesture.
    void hostSets (int index, float plainValue)
    {
        host.ignoring ([&] { state.setParameterValue (index, plainValue); });
    }

    // What the framework's VST3 client does with a normalised value from the host, unchecked.
    void hostSendsNormalised (int index, float normalised)
    {
        host.ignoring (
            [&]
            {
                auto* parameter = state.getParameter (index);
                parameter->setValue (normalised);
                parameter->sendValueChangedMessageToListeners (normalised);
            });
    }

    static ValuePopup* popupOf (const ParameterSlider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* popup = dynamic_cast<ValuePopup*> (child))
                return popup;

        return nullptr;
    }

    static int popupCount (const ParameterSlider& slider)
    {
        return (int) std::count_if (slider.getChildren().begin(),
                                    slider.getChildren().end(),
                                    [] (auto* c) { return dynamic_cast<ValuePopup*> (c) != nullptr; });
    }

    PluginProcessor processor;
    StateManager& state = *processor.stateManager;
    HostGestureRecorder host{ processor };
};

// A slider of one style on a stage in a real window, with a mouse through the window's peer.
struct SliderOnScreen
{
    SliderOnScreen (StateManager& state,
                    int index,
                    ParameterSlider::Style style,
                    juce::Rectangle<int> bounds = { 20, 20, 92, 132 })
        : slider (std::make_unique<ParameterSlider> (&state, index))
    {
        slider->setStyle (style);
        stage = std::make_unique<Stage> (*slider, bounds);
        window = std::make_unique<guitest::TestWindow> (*stage);
        mouse = std::make_unique<guitest::PeerMouse> (*window);
    }

    ~SliderOnScreen()
    {
        mouse.reset();
        window.reset();
        stage.reset();
        slider.reset();
    }

    /** Drags from a point to another in a few steps, as a hand would. */
    void dragBy (juce::Point<float> from, juce::Point<float> by, int steps = 4)
    {
        for (int i = 1; i <= steps; ++i)
            mouse->drag (*slider, from + by * ((float) i / (float) steps));
    }

    std::unique_ptr<ParameterSlider> slider;
    std::unique_ptr<Stage> stage;
    std::unique_ptr<guitest::TestWindow> window;
    std::unique_ptr<guitest::PeerMouse> mouse;
};
} // namespace slidertest
