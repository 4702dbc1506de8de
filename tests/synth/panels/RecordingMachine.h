#pragma once

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessage.h"

#include <cstdint>
#include <vector>

namespace orvane
{

/** A machine that keeps what the interface posts to it instead of queueing it for a block. */
struct RecordingMachine : MachineAudioProcessor
{
    struct Posted
    {
        std::vector<std::uint8_t> bytes;
        double timeStamp = 0.0;
    };

    void postMessageToEngine(const MidiMessage& message) override
    {
        posted.push_back({ { message.getRawData(), message.getRawData() + message.getRawDataSize() },
                           message.getTimeStamp() });
    }

    static std::vector<std::uint8_t> controller(int channel, int number, int value)
    {
        return { std::uint8_t(0xB0 + channel - 1), std::uint8_t(number), std::uint8_t(value) };
    }

    std::vector<Posted> posted;
};

} // namespace orvane
