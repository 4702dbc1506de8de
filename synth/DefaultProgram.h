#pragma once

#include <cstddef>
#include <cstdint>

namespace vrtx
{

/** The default patch: what a fresh program holds before a preset is loaded over it. */
class DefaultProgram
{
public:
    /** Stored value of a run of parameter ids. */
    struct Value
    {
        int firstId;
        int lastId;
        float value;
    };

    /** Every float word the default patch writes, in id order; ids it leaves alone are not listed. */
    static const Value values[];
    static const size_t valueCount;

    /** The modulation-matrix selectors of lines 1 to 11 (ids 198 to 208). */
    static const int32_t selectors[11];

    static constexpr float kHeader = 1.0f;
    /** Written with its terminator at the start of the identification field; the rest is left alone. */
    static constexpr const char* kIdentification = "Vorthel-V2 V2.0";
    /** Written with its terminator at the start of the name field. */
    static constexpr const char* kName = "default";

    /** The value the patch gives an id, or false when it does not write that id. */
    static bool valueOf(int id, float& value);
};

} // namespace vrtx
