/*
 * Produces blocks of white and pink noise from one pseudo-random generator. Acquiring and
 * releasing outputs keeps a user count, and process() generates noise only while that count is
 * above zero. Each call first multiplies the gain routes into one gain, then fills the outputs
 * that have a block, making pink by filtering white samples. init() has to come first, since no
 * output is handed out without a pool.
 */
#include "synth/NoiseSource.h"

#include <algorithm>
#include <cstring>

namespace vrtx
{

namespace
{
constexpr uint32_t kSeedMultiplier = 196314165u;
constexpr uint32_t kSeedIncrement = 907633515u;
constexpr float kInverse2To31 = 1.0f / 2147483648.0f;

// Pink filter: six one-pole sections plus a one-sample term (pole, input gain).
constexpr float kPinkPole[6] = { 0.99886f, 0.99332f, 0.969f, 0.8665f, 0.55f, -0.7616f };
constexpr float kPinkGain[6] = { 0.00555179f, 0.0750759f, 0.3104856f, 0.153852f, 0.5329522f, -0.016898f };
constexpr float kPinkDirect = 0.5362f;
constexpr float kPinkDelayed = 0.115926f;
} // namespace

void NoiseSource::init(ModBufferPool& p)
{
    pool = &p;
    whiteOut.forget();
    pinkOut.forget();
    users = 0;
    inUse = 0;
    dirty = 0;
    seed = static_cast<uint32_t>(kInitialSeed);
    pinkOnWhite = 0;
    std::fill(std::begin(pinkState), std::end(pinkState), 0.0f);
    gain = 1.0f;
    globalRoutes.clear();
    for (auto& list : voiceRoutes)
        list.clear();
}

SignalDescriptor* NoiseSource::acquireOutput(int output)
{
    if (pool == nullptr || (output != kWhiteOutput && output != kPinkOutput))
        return nullptr;
    // White is overwritten whole every block; pink starts from silence.
    SignalDescriptor* slot =
        output == kPinkOutput ? pinkOut.acquire(*pool, true) : whiteOut.acquire(*pool, false);
    ++users;
    inUse = 1;
    dirty = 1;
    return slot;
}

void NoiseSource::releaseOutput(int output)
{
    if (pool == nullptr)
        return;
    CountedOutput* out = output == kPinkOutput ? &pinkOut : output == kWhiteOutput ? &whiteOut : nullptr;
    // Releasing an output nobody holds is ignored, so the shared user count stays in step with the
    // two outputs' own counts.
    if (out == nullptr || !out->inUse())
        return;
    out->release(*pool);
    --users;
    if (users < 1)
    {
        users = 0;
        inUse = 0;
    }
}

NoiseSource::GainRoutes* NoiseSource::listFor(int voice)
{
    if (voice == kGlobalRoutes)
        return &globalRoutes;
    if (voice >= 0 && voice < kVoiceCount)
        return &voiceRoutes[voice];
    return nullptr;
}

const NoiseSource::GainRoutes* NoiseSource::gainRoutes(int voice) const
{
    return const_cast<NoiseSource*>(this)->listFor(voice);
}

int NoiseSource::connectGain(const SignalDescriptor* source, int32_t key, int voice)
{
    GainRoutes* list = listFor(voice);
    return list != nullptr ? list->attach(source, key) : 1;
}

void NoiseSource::disconnectGain(int32_t key, int voice)
{
    if (GainRoutes* list = listFor(voice))
        list->detach(key);
}

void NoiseSource::setGainAmount(int32_t key, float amount, int voice)
{
    if (GainRoutes* list = listFor(voice))
        list->setFirstAmount(key, amount);
}

float NoiseSource::routeProduct(const GainRoutes& routes)
{
    // An empty list gives 1, so unrouted noise runs at full level, while one route without a
    // source makes the product 0. First samples 0.5 and 0.8 at amount 1 give 0.4.
    float product = 1.0f;
    for (const auto& route : routes)
        product *= (route.source != nullptr ? route.source->firstSample() : 0.0f) * route.amount;
    return product;
}

float NoiseSource::nextWhite()
{
    seed = seed * kSeedMultiplier + kSeedIncrement;
    // Read as signed, the state spans -2^31 to 2^31 - 1, which the factor scales to -1..1; a state
    // of 2^30 gives 0.5.
    return static_cast<float>(static_cast<int32_t>(seed)) * kInverse2To31;
}

float NoiseSource::nextPink(float white)
{
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        pinkState[i] = kPinkPole[i] * pinkState[i] + kPinkGain[i] * white;
        sum += pinkState[i];
    }
    // pinkState[6] still holds the previous white sample's share here, so it must be read before
    // the next line replaces it. The gain stays out of the filter states.
    const float sample = gain * kPinkOutputScale * (sum + pinkState[6] + kPinkDirect * white);
    pinkState[6] = kPinkDelayed * white;
    return sample;
}

void NoiseSource::process(int voice)
{
    gain = routeProduct(globalRoutes);
    if (voice >= 0 && voice < kVoiceCount)
        gain *= routeProduct(voiceRoutes[voice]);

    if (inUse != 0)
    {
        // White draws its numbers before pink, so the two outputs carry different stretches of the
        // sequence. With pinkOnWhite set, both advance the same filter states.
        if (float* white = whiteOut.samples())
            for (int i = 0; i < kModBufferFrames; ++i)
            {
                const float w = nextWhite();
                white[i] = pinkOnWhite != 0 ? nextPink(w) : gain * w;
            }
        if (float* pink = pinkOut.samples())
            for (int i = 0; i < kModBufferFrames; ++i)
                pink[i] = nextPink(nextWhite());
        return;
    }
    // Once the last user has gone, outputs that still have samples are silenced a single time; the
    // next acquire sets dirty again.
    if (dirty != 0)
    {
        if (float* white = whiteOut.samples())
            std::memset(white, 0, sizeof(float) * kModBufferFrames);
        if (float* pink = pinkOut.samples())
            std::memset(pink, 0, sizeof(float) * kModBufferFrames);
        dirty = 0;
    }
}

const SignalDescriptor& NoiseSource::outputDescriptor(int output) const
{
    return output == kPinkOutput ? pinkOut.descriptor : whiteOut.descriptor;
}

} // namespace vrtx
