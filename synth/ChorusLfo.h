#pragma once

#include <atomic>
#include <vector>

namespace vrtx
{

/** One sine LFO of the chorus, with its own sine and exponential lookup tables.

    The tables are built by init() (the only call that allocates); tick() and expMap() are table reads,
    so the audio thread never calls sin or pow. setRate() may come from the parameter thread. */
class ChorusLfo
{
public:
    static constexpr int kSineLength = 8192;
    static constexpr int kHighestPhase = kSineLength - 1;
    static constexpr int kExpLength = 8192;
    static constexpr int kExpHighestIndex = kExpLength - 2;
    static constexpr float kExpCentre = 4095.0f;
    static constexpr float kExpScale = 4095.0f;
    static constexpr float kInitialRate = 0.1f;
    static constexpr float kMinimumRate = 0.000001f;

    ChorusLfo() = default;
    ChorusLfo(const ChorusLfo&) = delete;
    ChorusLfo& operator=(const ChorusLfo&) = delete;

    /** Builds both tables, rate 0.1 Hz, phase 0. Returns 0, or 1 when the tables cannot be allocated. */
    int init(float sampleRate);

    /** Rate in Hz, never below kMinimumRate. The phase offset is kept but not used. */
    void setRate(float rate, float phaseOffset = 0.0f);

    /** Advances one sample and returns the sine, which expMap() then reads. */
    float tick();
    /** Puts the phase at a part of a cycle (0..1) and reads the sine there. */
    void startAt(float cycle);

    /** 4^(depth x last sine output), between 0.25 and 4 at depth 1, whatever the depth. */
    float expMap(float depth) const;

    /** Frees both tables. */
    void release();

    float getRate() const { return rate.load(std::memory_order_relaxed); }
    float getPhase() const { return phase; }
    float getLastOutput() const { return lastOutput; }
    bool isInitialised() const { return !sineTable.empty(); }

private:
    void stepPhase(float step);
    float readSine();

    float sampleRate = 0.0f;
    float inverseRate = 0.0f;
    float phase = 0.0f;
    std::atomic<float> rate{ 0.0f };
    float phaseOffset = 0.0f;
    float lastOutput = 0.0f;
    std::vector<float> sineTable; // kSineLength entries plus a guard equal to the first
    std::vector<float> expTable;
};

} // namespace vrtx
