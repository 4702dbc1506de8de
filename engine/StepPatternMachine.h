#pragma once

#include "engine/MachineAudioProcessor.h"

#include <array>
#include <cstdint>

namespace orvane
{

/** The step-pattern machine's processor: its block arpeggiator plays the patterns its loops choose, and the
    notes of the pattern tracks (36 to 51) strike a kit of sixteen short drum voices of its own, one per
    track, mixed onto whatever arrives at its input so that it can sit between another machine and the
    master. Other notes (the loops' trigger notes among them) make no sound.

    Threads. The audio thread runs the block; the voices are the audio thread's alone. */
class StepPatternMachine final : public MachineAudioProcessor
{
public:
    static constexpr int firstTrackNote = 36;
    static constexpr int numTracks = 16;

    StepPatternMachine();

    /** The voice of a track: how it starts, falls and decays. */
    struct Voice
    {
        /** Tone at its start and where its pitch falls to, in Hz; 0 for none. */
        float startHz = 0.0f;
        float endHz = 0.0f;
        /** Seconds for the pitch fall and for the level to fall by 60 dB. */
        float sweepSeconds = 0.0f;
        float decaySeconds = 0.0f;
        /** Share of noise in the sound, and whether the noise is thinned to its highs. */
        float noise = 0.0f;
        bool brightNoise = false;
        float level = 0.0f;
    };
    static const std::array<Voice, numTracks>& kit();

    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    struct Playing
    {
        bool sounding = false;
        double phase = 0.0;
        double hz = 0.0;
        double pitchFall = 1.0;
        double gain = 0.0;
        double decay = 1.0;
        float lastNoise = 0.0f;
    };

    void strike(int track, float velocity);
    void render(juce::AudioBuffer<float>& buffer, int start, int end);
    float nextNoise() noexcept;

    std::array<Playing, numTracks> playing{};
    std::uint32_t noiseState = 0x9e3779b9u;
};

} // namespace orvane
