#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace HeldMouseButtons
{
/*  For a control destroyed in the middle of its own press (the editor closed under the pointer).

    The release of that press will never reach the framework: the window is going away under the
    pointer. Left as it is, the framework would take the held button for the whole next window's
    life, turning its first press into the continuation of this drag.
*/
inline void forget() noexcept
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
}
} // namespace HeldMouseButtons
