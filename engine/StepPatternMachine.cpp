/*
 * Adds synthesised drum hits to whatever audio is already in the buffer. processAudio cuts the
 * block at the note-ons it accepts: render brings the sounding voices up to that frame, then
 * strike rewrites one track's state from the fixed table in kit. That state outlives the call, so
 * a hit rings on across blocks until its gain falls under the silence threshold. The noisy voices
 * draw in turn from one shared generator state.
 */
#include "engine/StepPatternMachine.h"

#include "engine/EngineConstants.h"

#include <cmath>

namespace orvane
{

namespace
{
constexpr int numChannels = 2;
/** A voice under this level (about -100 dB) has ended. */
constexpr double silentGain = 1.0e-5;
/** Level falls by 60 dB over a voice's decay time. */
const double sixtyDecibels = std::log(1000.0);
constexpr double twoPi = 6.283185307179586;
} // namespace

// A row follows the field order of Voice, so a change to that order must be made here too. The
// index is the note less 36: note 39 strikes the fourth row, which is noise alone.
const std::array<StepPatternMachine::Voice, StepPatternMachine::numTracks>& StepPatternMachine::kit()
{
    // The tracks in note order, as a drum kit lays them out: kick, rim, snare, clap, snare, low tom, closed
    // hat, tom, pedal hat, tom, open hat, toms, crash, tom, ride.
    static const std::array<Voice, numTracks> voices{ {
        { 150.0f, 50.0f, 0.06f, 0.45f, 0.0f, false, 0.9f },
        { 900.0f, 800.0f, 0.01f, 0.06f, 0.4f, true, 0.5f },
        { 220.0f, 180.0f, 0.03f, 0.22f, 0.65f, false, 0.6f },
        { 0.0f, 0.0f, 0.0f, 0.16f, 1.0f, false, 0.5f },
        { 240.0f, 200.0f, 0.03f, 0.18f, 0.55f, true, 0.55f },
        { 120.0f, 85.0f, 0.08f, 0.4f, 0.05f, false, 0.7f },
        { 0.0f, 0.0f, 0.0f, 0.07f, 1.0f, true, 0.35f },
        { 140.0f, 100.0f, 0.08f, 0.38f, 0.05f, false, 0.7f },
        { 0.0f, 0.0f, 0.0f, 0.1f, 1.0f, true, 0.3f },
        { 165.0f, 120.0f, 0.08f, 0.35f, 0.05f, false, 0.7f },
        { 0.0f, 0.0f, 0.0f, 0.45f, 1.0f, true, 0.3f },
        { 195.0f, 145.0f, 0.07f, 0.32f, 0.05f, false, 0.65f },
        { 230.0f, 170.0f, 0.07f, 0.3f, 0.05f, false, 0.65f },
        { 0.0f, 0.0f, 0.0f, 1.2f, 1.0f, true, 0.3f },
        { 270.0f, 200.0f, 0.06f, 0.28f, 0.05f, false, 0.6f },
        { 3200.0f, 3100.0f, 0.01f, 0.8f, 0.7f, true, 0.25f },
    } };
    return voices;
}

StepPatternMachine::StepPatternMachine()
{
    setPlayConfigDetails(numChannels, numChannels, engineSampleRate, systemBlockSize);
}

void StepPatternMachine::processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    int rendered = 0;
    for (const auto metadata : midi)
    {
        // An event at or past the end is clamped to numSamples: its voice is struck after the last
        // frame and first heard in the next block.
        const int at = juce::jlimit(0, numSamples, metadata.samplePosition);
        const auto& bytes = metadata.data;
        // The mask drops the channel, so a hit counts on any of them. Velocity 0 means note-off in
        // MIDI and is ignored, as hits end by their own decay.
        const bool noteOn = metadata.numBytes >= 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0;
        if (!noteOn || !juce::isPositiveAndBelow(bytes[1] - firstTrackNote, numTracks))
            continue;
        // Must come before strike, which overwrites the state that an earlier hit on this track
        // still needs for the frames up to here.
        render(buffer, rendered, at);
        rendered = at;
        strike(bytes[1] - firstTrackNote, static_cast<float>(bytes[2]) / 127.0f);
    }
    render(buffer, rendered, numSamples);
}

void StepPatternMachine::strike(int track, float velocity)
{
    const auto& voice = kit()[static_cast<size_t>(track)];
    auto& p = playing[static_cast<size_t>(track)];
    p.sounding = true;
    p.phase = 0.0;
    p.hz = voice.startHz;
    // The factor for one sample: the whole pitch ratio spread over the sweep. The kick's 50/150 is
    // reached after 0.06 s of multiplying. Voices without a tone take 1.0, which avoids dividing
    // by a zero startHz.
    p.pitchFall = voice.startHz > 0.0f && voice.sweepSeconds > 0.0f
                      ? std::pow(static_cast<double>(voice.endHz / voice.startHz),
                                 1.0 / (voice.sweepSeconds * engineSampleRate))
                      : 1.0;
    p.gain = voice.level * velocity;
    p.decay = std::exp(-sixtyDecibels / (voice.decaySeconds * engineSampleRate));
    p.lastNoise = 0.0f;
}

float StepPatternMachine::nextNoise() noexcept
{
    // A small linear congruential generator: the same kit sounds the same every time.
    noiseState = noiseState * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly. Dividing by 2^23 gives 0 to just under 2, so the result
    // runs from -1 to just under 1.
    return static_cast<float>(noiseState >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

void StepPatternMachine::render(juce::AudioBuffer<float>& buffer, int start, int end)
{
    if (end <= start)
        return;
    auto* left = buffer.getWritePointer(0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : nullptr;
    for (int track = 0; track < numTracks; ++track)
    {
        auto& p = playing[static_cast<size_t>(track)];
        if (!p.sounding)
            continue;
        const auto& voice = kit()[static_cast<size_t>(track)];
        for (int i = start; i < end; ++i)
        {
            float sample = 0.0f;
            if (voice.startHz > 0.0f)
            {
                sample += (1.0f - voice.noise) * static_cast<float>(std::sin(twoPi * p.phase));
                p.phase += p.hz / engineSampleRate;
                // Phase counts cycles, not radians. Keeping only the fraction stops it growing and
                // losing precision over a long sound.
                p.phase -= std::floor(p.phase);
                if (p.hz > voice.endHz)
                    p.hz *= p.pitchFall;
            }
            if (voice.noise > 0.0f)
            {
                const float white = nextNoise();
                // The difference of two samples keeps the highs of a cymbal.
                const float noise = voice.brightNoise ? 0.5f * (white - p.lastNoise) : white;
                p.lastNoise = white;
                sample += voice.noise * noise;
            }
            const auto out = static_cast<float>(p.gain) * sample;
            left[i] += out;
            if (right != nullptr)
                right[i] += out;
            p.gain *= p.decay;
        }
        // Tested once per span, not per sample. A full-velocity kick starts at 0.9 and must fall
        // about 99 dB, so at 60 dB per 0.45 s it ends after roughly 0.74 s.
        if (p.gain < silentGain)
            p.sounding = false;
    }
}

} // namespace orvane
