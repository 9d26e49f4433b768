#include "gui/GuiTestSupport.h"

namespace juce
{
// The framework's own step of its dispatch loop. The plug-in's code is built without modal loops, so
// the loop that would run it for a while is not there; the tests pump it themselves.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace guitest
{
namespace
{
    // A plain holder so the component under test keeps its own bounds and position.
    struct Holder : juce::Component
    {
        explicit Holder (juce::Component& c)
            : content (c)
        {
            setSize (c.getWidth(), c.getHeight());
            c.setTopLeftPosition (0, 0);
            addAndMakeVisible (c);
        }
        ~Holder() override { removeChildComponent (&content); }

        // The window is opaque, so whatever the content leaves uncovered must still be painted.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        juce::Component& content;
    };
} // namespace

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

juce::Image snapshotOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

TestWindow::TestWindow (juce::Component& content, juce::Point<int> topLeft)
    : window (std::make_unique<Holder> (content))
{
    window->setTopLeftPosition (topLeft);
    window->setOpaque (true);
    window->addToDesktop (0);
    window->setVisible (true);
    settle (100);
}

TestWindow::~TestWindow() { window->removeFromDesktop(); }

juce::ComponentPeer& TestWindow::getPeer() const
{
    auto* peer = window->getPeer();
    jassert (peer != nullptr);
    return *peer;
}

void TestWindow::settle (int milliseconds)
{
    if (auto* peer = window->getPeer())
        peer->performAnyPendingRepaintsNow();

    pumpMessages (milliseconds);
}

juce::Image TestWindow::snapshot()
{
    return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
}

void PeerMouse::move (juce::Component& c, juce::Point<float> position) { send (c, position, {}); }

void PeerMouse::press (juce::Component& c, juce::Point<float> position, juce::ModifierKeys buttons)
{
    send (c, position, {}); // the pointer arrives before it presses, as a real one does
    heldButtons = buttons.withOnlyMouseButtons();
    send (c, position, heldButtons);
}

void PeerMouse::drag (juce::Component& c, juce::Point<float> position) { send (c, position, heldButtons); }

void PeerMouse::release (juce::Component& c, juce::Point<float> position)
{
    heldButtons = {};
    send (c, position, {});
}

void PeerMouse::click (juce::Component& c, juce::Point<float> position, juce::ModifierKeys buttons)
{
    press (c, position, buttons);
    release (c, position);
}

void PeerMouse::doubleClick (juce::Component& c, juce::Point<float> position)
{
    click (c, position);
    click (c, position);
}

void PeerMouse::send (juce::Component& c, juce::Point<float> position, juce::ModifierKeys buttons)
{
    auto& window = testWindow.getWindow();
    const auto inWindow = window.getLocalPoint (&c, position);

    // Event times move on by a few milliseconds per event: close enough for double-clicks, and
    // never the same twice, which the framework's click counting relies on.
    const auto now = juce::Time::currentTimeMillis();
    time = juce::jmax (time + 5, now);

    // The framework reads the keyboard half of an event's modifiers from its global key state.
    const auto mods = buttons.withFlags (heldKeys.getRawFlags());
    juce::ModifierKeys::currentModifiers = mods;

    testWindow.getPeer().handleMouseEvent (sourceType,
                                           inWindow,
                                           mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation,
                                           time);
}
} // namespace guitest
