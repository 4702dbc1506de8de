#pragma once

#include <string>

namespace vrtx
{

/** One name/value pair of a preset's parameter list, as written in a parameter or bank file. */
class vrtxPresetParameter
{
public:
    /** Texts of this many bytes or more are refused. */
    static constexpr std::size_t textCapacity = 256;

    /** -1 (and the name kept) when the text is null or too long; else 0. */
    int setName(const char* text);
    int setValue(const char* text);
    const char* getName() const { return name.c_str(); }
    const char* getValue() const { return value.c_str(); }

private:
    std::string name;
    std::string value;
};

} // namespace vrtx
