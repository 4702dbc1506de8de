#pragma once

namespace orvane
{

/** The tick range of one block: before a loop wrap or switch point, and after it. */
struct BlockRange
{
    double start = 0.0;
    double end = 0.0;
    bool wrapped = false;
    double postWrapStart = 0.0;
    double postWrapEnd = 0.0;
};

} // namespace orvane
