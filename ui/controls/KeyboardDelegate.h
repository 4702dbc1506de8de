#pragma once

namespace orvane
{

class PianoKey;

/** What an on-screen keyboard tells its owner. Velocity is not measured: the owner chooses it. */
class KeyboardDelegate
{
public:
    virtual ~KeyboardDelegate() = default;

    /** The octave shown at the keyboard's left edge changed. */
    virtual void octaveChanged(int octave) = 0;
    /** A finger pressed a key that plays this note. */
    virtual void keyPress(PianoKey& key, int note) = 0;
    /** A finger let go of (or slid off) a key that plays this note. */
    virtual void keyUp(PianoKey& key, int note) = 0;
};

} // namespace orvane
