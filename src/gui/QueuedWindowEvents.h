#pragma once

#include <juce_events/juce_events.h>

/*  Hands the editor's window events to the framework when they have been read from the display
    connection but never dispatched.

    A plug-in on Linux gets its window events through the host's run loop, which calls the plug-in
    only when the X connection's socket has data. The framework also reads that socket outside the
    dispatch (waiting for a shared-memory paint to complete, the OpenGL thread's GLX calls on the
    same connection), and whatever arrived meanwhile (a button release, say) moves into Xlib's
    queue, where no socket readiness ever announces it. It would wait for the next event on the
    connection, which under a pointer held still may never come, and the control's gesture would
    stay open in the host. This looks at the queue on every tick of a timer on the message thread
    and dispatches what it finds, as the host's run loop would have.
*/
class QueuedWindowEvents : private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

private:
    void timerCallback() override;
};
