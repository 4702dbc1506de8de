#pragma once

#include "synth/SignalDescriptor.h"

namespace vrtx
{

/** The engine-side owner of the note and controller signals a voice block routes from: key pitch and
    gate per voice block, and the block-wide wheel, bend and two constant control values. The voice
    manager implements it; a voice block reaches those sources only through this interface.

    Called from the thread that applies route edits to the voice block (the audio thread, or set-up
    before rendering starts). */
class ControlSourceProvider
{
public:
    /** Source kinds, as the voice manager numbers them. */
    enum Kind
    {
        kWheel = 0,
        kBend = 1,
        kControlValue1 = 2,
        kControlValue2 = 3,
        kGate = 5,
        kKeyPitch = 7
    };

    /** Takes one use of the source (of voice block voice for the per-voice kinds); returns the descriptor
        address the consumer keeps, or nullptr for an unknown kind. */
    virtual SignalDescriptor* acquireSource(int kind, int voice) = 0;

    /** Drops one use of a block-wide source; the per-voice kinds keep their buffers. */
    virtual void releaseSource(int kind) = 0;

protected:
    ~ControlSourceProvider() = default;
};

} // namespace vrtx
