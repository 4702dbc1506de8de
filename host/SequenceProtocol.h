#pragma once

namespace orvane
{

/** The sequence commands the sequence and quantize menus send: a machine panel answers them for its
    machine's current loop, the piano-roll editor for the loop it shows. Main thread. */
class SequenceProtocol
{
public:
    virtual ~SequenceProtocol() = default;

    /** A note division n quantizes to 1920 / n ticks, a triplet to a third of that; 0 turns it off. */
    virtual void setSequenceQuantizeNote(int note, bool triplet) = 0;
    /** Whether setSequenceQuantizeNote honours its triplet flag; one that does not is sent straight notes. */
    virtual bool answersTriplets() const { return true; }
    /** The division of the grid: 3 x n for a triplet of n, 0 when off. */
    virtual int sequenceQuantizeNote() const = 0;
    virtual bool tripletSelected() const = 0;
    virtual void setSequenceQuantizeAmount(float amount) = 0;
    virtual float sequenceQuantizeAmount() const = 0;
    virtual void setSequenceOverdub(bool overdub) = 0;
    virtual bool isSequenceOverdub() const = 0;

    virtual void sequenceCopy() = 0;
    virtual void sequenceCut() = 0;
    virtual void sequencePaste() = 0;
    virtual void sequencePasteToFillLoop() = 0;
    virtual bool hasSequenceClipboard() const = 0;
    virtual void sequenceClear() = 0;
    virtual void sequenceClearPitchForLoop() = 0;
    virtual void sequenceClearForTable() = 0;
    /** Moves note-ons toward a grid of ticks by the amount (0-1). */
    virtual void quantize(double grid, double amount) = 0;
};

} // namespace orvane
