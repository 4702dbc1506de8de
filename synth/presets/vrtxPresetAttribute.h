#pragma once

#include <optional>
#include <string>

namespace vrtx
{

/** One key/value attribute of a preset, from an "@ATTR" line of its parameter file. Both texts are unset
    (null) until given. */
class vrtxPresetAttribute
{
public:
    void setKey(const char* text) { key = text != nullptr ? std::optional<std::string>(text) : std::nullopt; }
    void setValue(const char* text)
    {
        value = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
    }
    const char* getKey() const { return key ? key->c_str() : nullptr; }
    const char* getValue() const { return value ? value->c_str() : nullptr; }

private:
    std::optional<std::string> key;
    std::optional<std::string> value;
};

} // namespace vrtx
