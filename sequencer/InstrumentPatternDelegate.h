#pragma once

namespace orvane
{

class InstrumentPattern;

/** Hears when a step-pattern model changes the pattern it plays. */
class InstrumentPatternDelegate
{
public:
    virtual ~InstrumentPatternDelegate() = default;
    virtual void didSetCurrentPattern(InstrumentPattern& pattern, int index) = 0;
};

} // namespace orvane
