#pragma once

#include <array>

class StateManager;

/*  The host gestures of one control: the parameters it edits, and the presses on it that are still
    held.

    Every press opens an edit of the control's parameters and its release closes it. Presses can
    overlap (a pen and a mouse, two touches), so they are counted, and the host hears one gesture per
    parameter from the first press to the last release: a host keeps a parameter under the user's
    hand for as long as any press holds it, and never sees a gesture begun twice or an end without a
    begin. A release that belongs to no press of the control (the framework catching up with a button
    still held in a window that has closed) ends nothing. Whatever is still held when the control goes
    (the editor closed under the pointer) is ended then.
*/
class GestureGuard
{
public:
    GestureGuard (StateManager& stateManager, int parameterIndex);
    GestureGuard (StateManager& stateManager, int firstParameterIndex, int secondParameterIndex);

    /** Ends the gestures of any press still held, and lets the framework forget its buttons. */
    ~GestureGuard();

    /** A press: the host's gestures begin unless another press holds them already. */
    void beginPress();

    /** The release of a press: false, and nothing ended, when no press is held. The host's gestures
        end with the last press held. */
    bool endPress();

    /** Whether some press is held. */
    bool isHeld() const noexcept { return heldPresses > 0; }

    /** Moves the gestures to another parameter (a control with one parameter only). A press held
        meanwhile keeps its gesture on the new parameter. */
    void setParameter (int parameterIndex);

    /** Wraps one edit that is complete in itself (a reset) in a gesture of its own, or in the one a
        held press has open. */
    template <typename Edit>
    void performEdit (Edit&& edit)
    {
        beginPress();
        edit();
        endPress();
    }

private:
    void beginGestures();
    void endGestures();

    StateManager& stateManager;
    std::array<int, 2> parameters;
    int numParameters;
    int heldPresses = 0;
};
