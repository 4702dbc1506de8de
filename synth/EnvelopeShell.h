#pragma once

#include "synth/CountedOutput.h"
#include "synth/GateHysteresis.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

namespace vrtx
{

/** What every envelope keeps around its stages: the pool its output block comes from, the output shared
    by its consumers (marked inactive once the last one lets go), and the gate it reads with hysteresis.
    The stages themselves, and the numbers of the idle and inactive states, belong to each envelope.

    Audio thread, like the envelopes built on it (or set-up while nothing renders). */
class EnvelopeShell
{
public:
    EnvelopeShell(const EnvelopeShell&) = delete;
    EnvelopeShell& operator=(const EnvelopeShell&) = delete;

    void setGateSource(const SignalDescriptor* gate) { gateSource = gate; }
    void clearGateSource() { gateSource = nullptr; }

    /** Takes one use of the output; the state turns inactive after the last use is given back. */
    SignalDescriptor* acquireOutput()
    {
        if (pool == nullptr)
            return nullptr;
        pendingClear = 1;
        return output.acquire(*pool);
    }

    void releaseOutput()
    {
        if (pool != nullptr)
            output.release(*pool);
    }

    bool isActive() const { return output.inUse(); }
    const SignalDescriptor& outputDescriptor() const { return output.descriptor; }

protected:
    EnvelopeShell() = default;
    ~EnvelopeShell() = default;

    void bindPool(ModBufferPool& newPool)
    {
        pool = &newPool;
        output.descriptor.rate = SignalDescriptor::kBlockRate;
        output.descriptor.mapping = SignalDescriptor::kPlain;
    }

    /** The start of every block: with nobody using the output there is nothing to render, and a release
        not yet seen turns the state inactive. True when the block ends here. */
    bool skipUnused(int& stage, int inactiveStage)
    {
        if (output.inUse())
            return false;
        if (pendingClear != 0)
        {
            pendingClear = 0;
            stage = inactiveStage;
        }
        return true;
    }

    /** Where the block renders to: the output's samples, or scratch when the pool had none to give. */
    float* blockTarget(float* scratch) const
    {
        return output.samples() != nullptr ? output.samples() : scratch;
    }

    /** True when the next block would change nothing: idle, gate low with no rise waiting, and the
        envelope itself has nothing left to write (busy false). The clear flag only counts once the output
        has been let go. */
    bool restsAt(int stage, int idleStage, int inactiveStage, bool busy) const
    {
        if (!output.inUse())
            return pendingClear == 0 && (stage == idleStage || stage == inactiveStage);
        if (stage != idleStage || gate != 0 || busy)
            return false;
        return !GateHysteresis::wouldRise(gateSamples());
    }

    /** Reads the examined gate samples; each change against the recorded gate goes to onChange(next),
        which records it (or not) and returns false to stop the block. False when stopped. */
    template <typename OnChange> bool readGate(OnChange&& onChange)
    {
        const float* g = gateSamples();
        if (g == nullptr)
            return true;
        for (int i = 0; i < GateHysteresis::kExaminedSamples; ++i)
        {
            const int next = GateHysteresis::apply(gate, g[i]);
            if (next != gate && !onChange(next))
                return false;
        }
        return true;
    }

    ModBufferPool* pool = nullptr;
    CountedOutput output{ SignalDescriptor::kBlockRate };
    int gate = 0;

private:
    const float* gateSamples() const
    {
        return gateSource != nullptr && gateSource->buffer != nullptr ? gateSource->buffer->samples : nullptr;
    }

    const SignalDescriptor* gateSource = nullptr;
    int pendingClear = 0;
};

} // namespace vrtx
