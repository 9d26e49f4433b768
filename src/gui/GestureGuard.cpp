#include "gui/GestureGuard.h"

#include "core/StateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

GestureGuard::GestureGuard (StateManager& state, int parameterIndex)
    : stateManager (state)
    , parameters{ parameterIndex, parameterIndex }
    , numParameters (1)
{
}

GestureGuard::GestureGuard (StateManager& state, int firstParameterIndex, int secondParameterIndex)
    : stateManager (state)
    , parameters{ firstParameterIndex, secondParameterIndex }
    , numParameters (2)
{
}

GestureGuard::~GestureGuard()
{
    if (heldPresses == 0)
        return;

    heldPresses = 0;
    endGestures();

    // The release of that press will never reach the framework: the window is going away under the
    // pointer. Left as it is, the framework would take the held button for the whole next window's
    // life, turning its first press into the continuation of this drag.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
}

void GestureGuard::beginPress()
{
    if (heldPresses++ == 0)
        beginGestures();
}

bool GestureGuard::endPress()
{
    if (heldPresses == 0)
        return false;

    if (--heldPresses == 0)
        endGestures();

    return true;
}

void GestureGuard::setParameter (int parameterIndex)
{
    jassert (numParameters == 1);

    if (heldPresses > 0)
        endGestures();

    parameters[0] = parameters[1] = parameterIndex;

    if (heldPresses > 0)
        beginGestures();
}

void GestureGuard::beginGestures()
{
    for (int i = 0; i < numParameters; ++i)
        stateManager.beginParameterGesture (parameters[(size_t) i]);
}

void GestureGuard::endGestures()
{
    for (int i = 0; i < numParameters; ++i)
        stateManager.endParameterGesture (parameters[(size_t) i]);
}
