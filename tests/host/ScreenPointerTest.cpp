/*
 * Checks that the screen pointer moves to each point and that ScreenPointer::position then reports
 * exactly that point, including a move to where the pointer already is.
 */
#include "host/ScreenPointer.h"

#include <gtest/gtest.h>

TEST (ScreenPointer, MovesEvenWhereThePointerAlreadyIs)
{
    if (!ScreenPointer::isAvailable())
        GTEST_FAIL() << "no X display with xdotool";

    ScreenPointer pointer;
    // The repeated targets ask for a move onto the current position; the one-pixel step and the
    // far jump cover small and large moves.
    const juce::Point<int> targets[] = {
        { 200, 150 }, { 200, 150 }, { 201, 150 }, { 201, 150 }, { 10, 700 }
    };

    for (const auto target : targets)
    {
        EXPECT_TRUE (pointer.moveTo (target)) << target.toString();
        EXPECT_EQ (std::optional (target), ScreenPointer::position()) << target.toString();
    }
}
