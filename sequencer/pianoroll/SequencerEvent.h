#pragma once

namespace orvane
{

/** A note as the piano-roll surface sees it: ticks across, a row (the note number) up. */
class SequencerEvent
{
public:
    virtual ~SequencerEvent() = default;

    virtual float startPosition() const = 0;
    /** Negative while the note is still being recorded. */
    virtual float endPosition() const = 0;
    virtual float rowPosition() const = 0;
    /** 0 to 1: the height of the note view's parameter bar. */
    virtual float parameter() const = 0;
};

} // namespace orvane
