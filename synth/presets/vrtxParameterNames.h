#pragma once

#include "protocol/ParameterIds.h"

#include <cstddef>

namespace vrtx
{

/** How a parameter's value is spelt in a preset file: the codes are those lookupParameterName answers. */
enum class ParameterValueKind
{
    unknown = 0,
    floatValue = -1,   ///< the word read as a float, "%e"
    integerValue = -2, ///< the word as a signed integer, "%d" (matrix line selectors)
    packedValue = -3,  ///< the word's raw bits spread over four numbers (vrtxPackedParameterCodec)
};

/** One keyword of the preset files. */
struct ParameterName
{
    const char* keyword;
    int id;
    ParameterValueKind kind;
};

/** The fixed upper-case keywords that name the instrument's parameters in preset and bank files. Matching
    is exact and case-sensitive. Constant data, safe from any thread. */
class vrtxParameterNames
{
public:
    static constexpr int keywordCount = 211;
    /** Highest id a preset file writes. */
    static constexpr int lastWrittenId = ParameterId::kMatrixSelector11;

    /** Every keyword, in ascending id order. */
    static const ParameterName table[keywordCount];

    /** The keyword of an id; nullptr when it has none. */
    static const ParameterName* findById(int id);
    /** The entry of a keyword; nullptr when it is not one (null text included). */
    static const ParameterName* findByKeyword(const char* keyword);

    /** The keyword of an id, "" when it has none. */
    static const char* keywordOf(int id);
    /** Kind code (ParameterValueKind as int: -1 float, -2 integer, -3 packed, 0 unknown) and the id, -1 when
        the keyword is unknown. */
    static int lookupParameterName(const char* keyword, int& id);
};

} // namespace vrtx
