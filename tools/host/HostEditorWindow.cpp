#include "host/HostEditorWindow.h"

#include "host/PluginHost.h"
#include "host/ScreenPixels.h"

#include <dlfcn.h>
#include <link.h>

namespace
{
// The window around the editor: undecorated, and always as large as the editor, which sizes itself
// once the plug-in's view reports its size.
struct Frame : juce::Component
{
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
            setSize (child->getWidth(), child->getHeight());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// The plug-in's OpenGL view makes the GL library load a driver module (Mesa's "..._dri.so"), which
// keeps state of its own. When the plug-in's last window system connection closes, the driver is
// unloaded and that state is orphaned, which the leak checker then reports against the plug-in. A
// host that draws with OpenGL itself keeps its driver loaded for its whole life; this one pins
// whatever driver the plug-in loaded, to the same effect.
void keepGraphicsDriversLoaded()
{
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void*)
        {
            const juce::String name (info->dlpi_name);

            if (name.endsWith ("_dri.so"))
                dlopen (info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);

            return 0;
        },
        nullptr);
}

} // namespace

HostEditorWindow::HostEditorWindow (juce::AudioPluginInstance& instance, juce::Point<int> screenTopLeft)
    : frame (std::make_unique<Frame>())
    , place (screenTopLeft)
{
    frame->setOpaque (true);
    frame->setTopLeftPosition (screenTopLeft);
    editor.reset (instance.createEditorIfNeeded());

    if (editor != nullptr)
    {
        frame->setSize (editor->getWidth(), editor->getHeight());
        frame->addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
    }

    frame->addToDesktop (0);
    frame->setVisible (true);
    frame->toFront (false);
    settle (200);
    keepInPlace();
}

HostEditorWindow::~HostEditorWindow()
{
    keepGraphicsDriversLoaded();

    if (editor != nullptr)
    {
        frame->removeChildComponent (editor.get());
        editor.reset();
    }

    frame->removeFromDesktop();
    frame.reset();
    PluginHost::pumpMessages (0);
}

juce::Rectangle<int> HostEditorWindow::getEditorScreenBounds() const
{
    return editor != nullptr ? editor->getScreenBounds() : juce::Rectangle<int>();
}

void HostEditorWindow::settle (int milliseconds) { PluginHost::pumpMessages (milliseconds); }

bool HostEditorWindow::keepInPlace()
{
    // The window manager places a window as it maps, and on a busy machine the window can end up
    // elsewhere than asked for (with the framework's bounds following it there). Asking again puts
    // it back.
    if (frame->getScreenPosition() == place)
        return true;

    frame->setTopLeftPosition (place);
    settle (50);
    return frame->getScreenPosition() == place;
}

bool HostEditorWindow::waitUntilDrawn (int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    for (;;)
    {
        if (keepInPlace())
        {
            const auto image = grab();
            auto black = 0, samples = 0;

            for (int y = 0; y < image.getHeight(); y += 8)
                for (int x = 0; x < image.getWidth(); x += 8, ++samples)
                    black += image.getPixelAt (x, y) == juce::Colours::black ? 1 : 0;

            if (samples > 0 && black * 100 < samples)
                return true;
        }

        if (juce::Time::getMillisecondCounter() > end)
            return false;

        settle (50);
    }
}

juce::Image HostEditorWindow::grab() const
{
    return editor != nullptr ? grabScreen (getEditorScreenBounds()) : juce::Image();
}

juce::Image HostEditorWindow::grabScreen (juce::Rectangle<int> screenArea)
{
    const auto pixels = ScreenPixels::grab (
        screenArea.getX(), screenArea.getY(), screenArea.getWidth(), screenArea.getHeight());

    if (pixels.rgb.empty())
        return {};

    juce::Image result (juce::Image::RGB, pixels.width, pixels.height, false);
    juce::Image::BitmapData data (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            data.setPixelColour (x, y, juce::Colour (0xff000000u | pixels.at (x, y)));

    return result;
}
