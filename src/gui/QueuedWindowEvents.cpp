// The framework's X11 declarations (its display connection and the Xlib functions it loaded).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
// The framework's own entry into a file descriptor's callback, the one the VST3 client's event
// handler calls when the host reports the descriptor ready.
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
// A stranded event waits at most one tick, well under a frame.
constexpr int checksPerSecond = 100;
} // namespace

QueuedWindowEvents::QueuedWindowEvents() { startTimerHz (checksPerSecond); }

QueuedWindowEvents::~QueuedWindowEvents() { stopTimer(); }

void QueuedWindowEvents::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    int queued = 0;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x11->xEventsQueued (display, QueuedAlready);
    }

    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
#endif
}
