#pragma once

namespace orvane
{

/** The song clock at a tempo with shuffle. Each pair of sixteenths lasts as long as at the plain tempo; the
    sixteenth on the beat runs at one bpm and the off-beat at another, so the beats stay where they were and
    only the off-beats move. Ticks and samples map through it exactly, whatever the blocks are. With no
    shuffle it is the plain tempo, by the same arithmetic as the rest of the clock. */
struct Swing
{
    double tempo = 120.0;
    /** Above -1: at -1 the off-beat would take the whole pair. */
    double shuffle = 0.0;

    static constexpr double ticksPerSixteenth = 120.0;

    /** The bpm of the off-beat sixteenth: 2^shuffle times the tempo. */
    double offBeatBpm() const noexcept;
    /** The bpm of the sixteenth on the beat: whatever leaves the pair its plain length. */
    double onBeatBpm() const noexcept;

    /** Samples from tick 0 to the tick (a tick before 0 gives a negative count). */
    double samplesAt(double tick) const noexcept;
    /** The tick so many samples after tick 0. */
    double tickAt(double samples) const noexcept;

    double samplesBetween(double fromTick, double toTick) const noexcept;
    double tickAfter(double fromTick, double samples) const noexcept;
};

} // namespace orvane
