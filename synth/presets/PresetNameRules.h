#pragma once

#include <string>

namespace vrtx
{

/** What a bank's, sub-bank's or preset's name may hold, whether the user types it or a bank file brings
    it: 7-bit ASCII without a path separator, not "." or "..", and not empty. Such a name can never be
    taken for a path, wherever it ends up. */
class PresetNameRules
{
public:
    enum class Fault
    {
        none,
        invalidCharacters,
        empty
    };

    /** The first rule the name breaks (characters before emptiness), or none. */
    static Fault check(const std::string& name);
    static bool isAcceptable(const std::string& name) { return check(name) == Fault::none; }
};

} // namespace vrtx
