#pragma once

#include "engine/MachineAudioProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace orvane
{

/** The song clock: the play head of every machine processor, and itself a machine in the graph, added first
    so that its block runs before every other machine's. Its own 64 sequences carry the song's tempo, time
    signature and length of each sequence index. */
class Transport : public juce::AudioPlayHead, public MachineAudioProcessor
{
public:
    Transport();

    juce::Optional<PositionInfo> getPosition() const override { return {}; }

    /** Number of sequences in use (1-64). */
    void setNumSequences(int count) { numSequencesInUse = juce::jlimit(1, numSequences, count); }
    int getNumSequences() const noexcept { return numSequencesInUse.load(); }

private:
    std::atomic<int> numSequencesInUse{ 1 };
};

} // namespace orvane
