#pragma once

#include "engine/EngineConstants.h"
#include "engine/MachineAudioProcessor.h"
#include "platform/VectorOps.h"

#include <array>

namespace orvane
{

/** One channel of overdrive, processed in place: hard clip, cubic soft clip, fold-back, hard clip behind a
    resonant low-end pre-filter, or a four-pass saturator into a small resonator bank.

    The soft-clip curve and the pre-filter coefficients are shared by every instance in the process. Setting
    the drive on any instance rewrites the shared coefficients, so every instance in the pre-filtered modes
    follows the drive last set anywhere.

    Threads. process and reset run on the audio thread. The setters, and direct writes of drive and
    outputGain, come from other threads without a lock: they are single values read once per block. */
class LDistortion : public MachineAudioProcessor
{
public:
    /** What happens after the pre-stage. */
    enum Mode
    {
        hardClipMode = 0,
        softClipMode = 1,
        foldBackMode = 2,
        filteredHardClipMode = 3,
        saturatorMode = 4
    };

    static constexpr int softClipTableSize = 129;
    static constexpr int numFilterCoefficients = 5;
    static constexpr int numResonators = 3;
    static constexpr int numSaturatorPasses = 4;
    /** The drive the shared coefficients are first built for. */
    static constexpr float initialSharedDrive = 0.95f;
    /** setDrive builds the pre-filter for a drive within 0 .. maxDrive, where it stays stable. */
    static constexpr float maxDrive = 0.99f;

    /** The cubic curve b - b^3 / 3 over b = -1 .. 63/64, with the last entry repeated. */
    static const std::array<float, softClipTableSize>& softClipTable();

    /** c0..c4 of y[n] = c0 x[n] + c1 x[n-1] + c2 x[n-2] - c3 y[n-1] - c4 y[n-2], as they stand now; shared
        by all instances. */
    static std::array<float, numFilterCoefficients> filterCoefficients();

    LDistortion();
    ~LDistortion() override;

    /** Rebuilds the shared pre-filter for this drive, clamped to 0 .. maxDrive (every instance hears it), and
        keeps it as this one's: the multiplying stages take it as given. */
    void setDrive(float newDrive);
    void setMode(int newMode) { mode = newMode; }
    void setBypassed(bool shouldBeBypassed) { isBypassed = shouldBeBypassed; }

    int getMode() const noexcept { return mode; }
    bool getBypassed() const noexcept { return isBypassed; }

    /** Processes count samples in place; count is at most the system block size, larger counts are
        processed in pieces of that size. */
    void process(float* samples, int count);

    /** Clears the filter, DC-blocker and resonator histories; the saturator passes keep their state. */
    void reset() override;

    /** This instance's drive. The hard clip, soft clip and fold-back stages and the saturator's passes
        multiply by it as it was given (factor()); read as a number it is the drive the pre-filter was built
        for, which setDrive keeps below 1. Writing it directly sets both and leaves the shared coefficients
        alone. */
    class Drive
    {
    public:
        explicit Drive(float value = 1.0f) noexcept : given(value), filtered(value) {}
        Drive& operator=(float newDrive) noexcept
        {
            given = filtered = newDrive;
            return *this;
        }
        operator float() const noexcept { return filtered; }
        float factor() const noexcept { return given; }

    private:
        friend class LDistortion;
        float given;
        float filtered;
    };

    /** Writable directly: the sampler voice sets these without touching the shared coefficients. */
    Drive drive;
    float outputGain = 1.0f;

    /** The saturator's resonator bank: angle (radians per sample), radius and gain of each resonator.
        Silent (all gains 0) until someone sets them. */
    std::array<float, numResonators> resonatorAngles{};
    std::array<float, numResonators> resonatorRadii{};
    std::array<float, numResonators> resonatorGains{};

private:
    static constexpr int historyLength = 2;

    void processBlock(float* samples, int count);
    void runPreFilter(float* samples, int count);
    void runSaturator(float* samples, int count);
    static void softClip(float* samples, int count);

    struct PassState
    {
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
    };

    std::array<std::array<double, historyLength>, numResonators> resonatorInputHistory{};
    std::array<std::array<double, historyLength>, numResonators> resonatorOutputHistory{};
    std::array<PassState, numSaturatorPasses> passStates{};
    platform::VectorOps::BiquadState preFilterState;
    float dcBlockerPreviousInput = 0.0f;
    float dcBlockerPreviousOutput = 0.0f;
    /** Table positions of the soft clip, and the resonator bank's sum. */
    std::array<float, systemBlockSize> scratch{};

    int mode = hardClipMode;
    bool isBypassed = false;

    JUCE_DECLARE_NON_COPYABLE(LDistortion)
};

} // namespace orvane
