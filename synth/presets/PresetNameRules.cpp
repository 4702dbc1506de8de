#include "synth/presets/PresetNameRules.h"

namespace vrtx
{

PresetNameRules::Fault PresetNameRules::check(const std::string& name)
{
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 128 || c == '\0' || c == '/' || c == '\\')
            return Fault::invalidCharacters;
    if (name == "." || name == "..")
        return Fault::invalidCharacters;
    if (name.empty())
        return Fault::empty;
    return Fault::none;
}

} // namespace vrtx
