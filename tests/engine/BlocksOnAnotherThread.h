#pragma once

#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"

#include <atomic>
#include <thread>

namespace orvane
{

/** Runs the transport's and a machine's blocks on a thread of their own, as the device would, from
    construction until stop() or destruction; the constructor returns once a few blocks have run. */
class BlocksOnAnotherThread
{
public:
    BlocksOnAnotherThread(Transport& transport, MachineAudioProcessor& machine, int blockSize = 256)
        : audio(
              [this, &transport, &machine, blockSize]
              {
                  juce::AudioBuffer<float> transportBuffer(2, blockSize), buffer(2, blockSize);
                  juce::MidiBuffer midi;
                  while (!stopping.load())
                  {
                      midi.clear();
                      transport.processBlock(transportBuffer, midi);
                      machine.processBlock(buffer, midi);
                      ++blocks;
                  }
              })
    {
        while (blocks.load() < 4)
            std::this_thread::yield();
    }

    ~BlocksOnAnotherThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (audio.joinable())
            audio.join();
    }

private:
    std::atomic<bool> stopping{ false };
    std::atomic<long> blocks{ 0 };
    std::thread audio;
};

} // namespace orvane
