#include "host/HostPlayHead.h"

#include <gtest/gtest.h>

// The transport the host reports decides what tempo-synced settings do, so its arithmetic is
// checked on its own: one second at 120 bpm is two quarter notes.
TEST (HostPlayHead, ReportsTempoAndMovesOnlyWhilePlaying)
{
    HostPlayHead playHead;
    playHead.setSampleRate (48000.0);
    playHead.setTempo (120.0);

    playHead.advance (48000);
    auto position = playHead.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_FALSE (position->getIsPlaying());
    EXPECT_EQ (*position->getTimeInSamples(), 0);

    playHead.setPlaying (true);
    playHead.advance (48000 * 5);
    position = playHead.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_DOUBLE_EQ (*position->getBpm(), 120.0);
    EXPECT_DOUBLE_EQ (*position->getTimeInSeconds(), 5.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 10.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), 8.0);
    EXPECT_EQ (*position->getBarCount(), 2);
}

TEST (HostPlayHead, CanReportNoPosition)
{
    HostPlayHead playHead;
    playHead.setProvidesPosition (false);
    EXPECT_FALSE (playHead.getPosition().hasValue());
}
