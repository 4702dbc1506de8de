#pragma once

namespace vrtx
{

/** Shape of a shared lookup table: where it lives, its size and the range of values it is read over. */
struct TableDescriptor
{
    static constexpr int kSharedCount = 4;

    const float* table = nullptr;
    int entryCount = 0;
    int lastIndex = 0;
    float lowerBound = 0.0f;
    float upperBound = 0.0f;

    /** Fills the four shared records: three sine-shaped ones (the first pointing at the sine table) and
        one over the first 241 entries of the pitch-ratio table. The engine constructor calls it; it also
        builds both tables. */
    static void writeShared();

    /** Shared record 0-3 (an empty record outside that range). */
    static const TableDescriptor& shared(int index);
};

} // namespace vrtx
