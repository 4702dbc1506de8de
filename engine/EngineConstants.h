#pragma once

namespace orvane
{

/** Every machine, the transport and the sampler run at this rate, whatever the device does. */
constexpr double engineSampleRate = 44100.0;

/** The largest block the graph is prepared for, and the block size a hosted plug-in is told. */
constexpr int systemBlockSize = 1024;

constexpr int ticksPerQuarterNote = 480;

/** Loops per machine. */
constexpr int numSequences = 64;

constexpr int numMidiChannels = 16;
constexpr int numControllers = 128;

} // namespace orvane
