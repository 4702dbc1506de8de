/*
 * Keeps four shared table records in static storage: writeShared fills them and shared hands out
 * references to them, so a record read before writeShared has run still has a null table and zero
 * sizes.
 */
#include "synth/TableDescriptor.h"

#include "synth/PitchRatioTable.h"
#include "synth/SineTable.h"

namespace vrtx
{

namespace
{

TableDescriptor sharedDescriptors[TableDescriptor::kSharedCount];
const TableDescriptor emptyDescriptor;

// 241 entries over -120 to 120 give one entry per unit, with 0 at index 120.
constexpr int kPitchDescriptorEntries = 241;

} // namespace

void TableDescriptor::writeShared()
{
    for (int i = 0; i < 3; ++i)
    {
        TableDescriptor& d = sharedDescriptors[i];
        d.table = i == 0 ? SineTable::data() : nullptr;
        d.entryCount = SineTable::kLength;
        d.lastIndex = SineTable::kLength - 1;
        d.lowerBound = -1.0f;
        d.upperBound = 1.0f;
    }
    TableDescriptor& pitch = sharedDescriptors[3];
    pitch.table = PitchRatioTable::data();
    pitch.entryCount = kPitchDescriptorEntries;
    pitch.lastIndex = kPitchDescriptorEntries - 1;
    pitch.lowerBound = -120.0f;
    pitch.upperBound = 120.0f;
}

const TableDescriptor& TableDescriptor::shared(int index)
{
    if (index < 0 || index >= kSharedCount)
        return emptyDescriptor;
    return sharedDescriptors[index];
}

} // namespace vrtx
