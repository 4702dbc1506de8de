#pragma once

namespace orvane
{

/** An observer of the undo history. Main thread. */
class HistoryManagerDelegate
{
public:
    virtual ~HistoryManagerDelegate() = default;

    /** The list or the position changed. */
    virtual void historyChanged() {}
    /** The position was moved by an undo or a redo (after historyChanged). */
    virtual void didSelectHistory() {}
};

} // namespace orvane
