#pragma once

#include "engine/EngineConstants.h"
#include "engine/Swing.h"

namespace orvane
{

/** Ticks that pass in so many samples at the bpm: one rounding, so a whole number of ticks comes out whole.
 */
constexpr double ticksInSamples(double samples, double bpm) noexcept
{
    return samples * (8.0 * bpm) / engineSampleRate;
}

/** Samples that so many ticks last at the bpm. */
constexpr double samplesInTicks(double ticks, double bpm) noexcept
{
    return ticks * (engineSampleRate / 8.0) / bpm;
}

/** The tick range of one block: before a loop wrap or switch point, and after it, each with the tempo it
    runs at. A switch to a sequence of another tempo changes the tempo at the cut, not at the next block. */
struct BlockRange
{
    double start = 0.0;
    double end = 0.0;
    bool wrapped = false;
    double postWrapStart = 0.0;
    double postWrapEnd = 0.0;

    /** Samples of the block, and of them those before the cut (all of them when nothing is cut). */
    int numSamples = 0;
    double samplesBeforeCut = 0.0;
    /** Before the cut: the bpm with shuffle (the block's mean), and the plain tempo. */
    double bpm = 120.0;
    double tempo = 120.0;
    /** The same after the cut. */
    double postWrapBpm = 120.0;
    double postWrapTempo = 120.0;
    /** The shuffle the block ran with; events inside it are placed through it. */
    double shuffle = 0.0;
    /** A loop shorter than what is left of the block after the cut: whole passes of passTicks ticks, each
        passSamples long, lie between the cut and the post-wrap part, which then starts that much later. */
    int wholePasses = 0;
    double passTicks = 0.0;
    double passSamples = 0.0;

    Swing swingBeforeCut() const noexcept { return { shuffle == 0.0 ? bpm : tempo, shuffle }; }
    Swing swingAfterCut() const noexcept { return { shuffle == 0.0 ? postWrapBpm : postWrapTempo, shuffle }; }

    /** Ticks the block plays, the part after the cut included. */
    double ticks() const noexcept { return end - start + (wrapped ? postWrapEnd - postWrapStart : 0.0); }
    /** Samples from the block's start until so many of its ticks have played (past the cut, through the part
        after it). */
    double samplesAfter(double elapsedTicks) const noexcept
    {
        const double beforeCut = end - start;
        if (!wrapped || elapsedTicks <= beforeCut)
            return swingBeforeCut().samplesBetween(start, start + elapsedTicks);
        return samplesBeforeCut +
               swingAfterCut().samplesBetween(postWrapStart, postWrapStart + elapsedTicks - beforeCut);
    }
    /** Ticks played in so many samples from the block's start. */
    double ticksAfter(double samples) const noexcept
    {
        if (!wrapped || samples <= samplesBeforeCut)
            return swingBeforeCut().tickAfter(start, samples) - start;
        return end - start + swingAfterCut().tickAfter(postWrapStart, samples - samplesBeforeCut) -
               postWrapStart;
    }

    /** The part after the cut runs at this tempo from the cut on; its end moves to match. */
    void followTempoAfterCut(double newTempo) noexcept
    {
        if (!wrapped || newTempo == postWrapTempo || !(newTempo > 0.0))
            return;
        recountAfterCut(newTempo);
    }

    /** Another sequence follows the cut: the passes of the old loop give way to it, all of the rest of the
        block is its, at its tempo. */
    void followSequenceAfterCut(double newTempo) noexcept
    {
        if (!wrapped || !(newTempo > 0.0) || (wholePasses == 0 && newTempo == postWrapTempo))
            return;
        wholePasses = 0;
        recountAfterCut(newTempo);
    }

private:
    void recountAfterCut(double newTempo) noexcept
    {
        const double samplesAfterCut = numSamples - samplesBeforeCut;
        postWrapTempo = newTempo;
        postWrapEnd = Swing{ newTempo, shuffle }.tickAfter(postWrapStart, samplesAfterCut);
        postWrapBpm = shuffle == 0.0 || !(samplesAfterCut > 0.0)
                          ? newTempo
                          : (postWrapEnd - postWrapStart) / ticksInSamples(samplesAfterCut, 1.0);
    }
};

} // namespace orvane
