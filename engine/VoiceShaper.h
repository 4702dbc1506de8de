#pragma once

#include <array>
#include <cstdint>

namespace orvane
{

/** The sampler voice's waveshaper: both channels are driven into one of 32 curves, from a near sine fold to
    a hard bend, with an input gain set by the amount and an output gain that keeps the level even. Gains
   glide toward their targets once per 64 frames. Audio thread; no allocation. */
class VoiceShaper
{
public:
    static constexpr int chunkFrames = 64;
    static constexpr int curveCount = 32;
    static constexpr int curveLength = 256;

    VoiceShaper();

    /** Gains, their targets, the chunk count and the curve back to 0; shape and amount stay. */
    void reset();
    /** 0 to 1, stored as 0 to 127. */
    void setAmount(float x);
    void setShape(float x);

    /** Shapes numFrames of both channels in place. */
    void process(float* left, float* right, int numFrames);

    std::uint32_t getShape() const { return shape; }
    std::uint32_t getAmount() const { return amount; }
    std::uint32_t getCurveIndex() const { return curveIndex; }
    float getInputGainTarget() const { return inputGainTarget; }
    float getOutputGainTarget() const { return outputGainTarget; }
    float getInputGain() const { return inputGain; }
    float getOutputGain() const { return outputGain; }

    /** The shared tables: 128 decay steps and the 32 curves. */
    static const std::array<float, 128>& decayTable();
    static const std::array<std::array<float, curveLength>, curveCount>& curves();

    /** Curve value at a position 0..255, held at its ends and interpolated between entries. */
    static float lookUp(const std::array<float, curveLength>& curve, float position);

private:
    void recompute();

    std::int32_t chunkCounter = 0;
    float inputGain = 0.0f;
    float outputGain = 0.0f;
    std::uint32_t shape = 0;
    std::uint32_t amount = 0;
    float inputGainTarget = 0.0f;
    float outputGainTarget = 0.0f;
    std::uint32_t curveIndex = 0;
};

} // namespace orvane
