#pragma once

#include <optional>

namespace orvane
{

/** What the pattern edit menu asks of the pattern it edits. Every message is optional: the defaults answer
    nothing and do nothing, so a receiver overrides only what it supports. */
class EditPatternProtocol
{
public:
    virtual ~EditPatternProtocol() = default;
    /** 1 (a bar) or 2 (half a bar); none when the receiver has no interval. */
    virtual std::optional<int> getInterval() { return std::nullopt; }
    virtual void setInterval(int /*interval*/) {}
    virtual void patternShiftLeft() {}
    virtual void patternShiftRight() {}
    virtual void patternCut() {}
    virtual void patternCopy() {}
    virtual void patternPaste() {}
    virtual void patternClear() {}
};

} // namespace orvane
