#pragma once

#include "engine/MidiBytes.h"
#include "engine/MidiMessage.h"
#include "protocol/PresetPositionEvent.h"

#include <array>
#include <cstdint>

namespace orvane
{

/** A preset selection on its way from a panel to the instrument: whole bank, sub-bank and preset positions.
    Every sender encodes it here and the host machine decodes it here, so the messages agree.

    Sent as three messages in this order: bank, sub-bank, preset. Positions 0-127 take the 7-bit form
    (controllers of the bank and sub-bank parameters on channel 2, a program change on channel 1); larger
    ones an extended controller of the bank, sub-bank or preset parameter on channel 2 with the whole
    position. Negative positions are sent as 0. Pure; any thread. */
struct PresetCommand
{
    static constexpr int selectionChannel = 2;
    static constexpr int programChangeChannel = 1;
    static constexpr int largestSevenBitPosition = 127;

    PresetPositions positions;

    /** The three messages, without time stamps. */
    std::array<MidiMessage, 3> messages() const;

    /** What one message of a command carries. */
    struct Part
    {
        PresetPositionEvent::Which which = PresetPositionEvent::Which::bank;
        std::uint32_t position = 0;
        /** Sent as an extended controller (positions past 127 take only that form). */
        bool whole = false;
    };

    /** The part a message carries; false for anything that is not one of a command's messages. */
    static bool decode(const MidiBytes& message, Part& part) noexcept;
};

} // namespace orvane
