#pragma once

#include "synth/presets/vrtxPresetAttribute.h"
#include "synth/presets/vrtxPresetParameter.h"

#include <memory>
#include <string>
#include <vector>

namespace vrtx
{

/** One sound of the store: its name, its position in its home sub-bank and, while listed in the "All"
    bank, where it lives. Its parameters are filled only while a bank file is read or written; its
    attributes when its parameter file is loaded. */
class vrtxPreset
{
public:
    /** Longest attribute key or value; a longer one refuses the attribute. */
    static constexpr std::size_t attributeTextLength = 127;

    vrtxPreset() = default;
    vrtxPreset(const vrtxPreset&) = delete;
    vrtxPreset& operator=(const vrtxPreset&) = delete;

    int setName(const std::string& newName)
    {
        name = newName;
        return 0;
    }
    const char* getName() const { return name.c_str(); }
    const std::string& getNameText() const { return name; }

    int getNumParameters() const { return static_cast<int>(parameters.size()); }
    int getNumAttributes() const { return static_cast<int>(attributes.size()); }
    /** Null outside the list. */
    vrtxPresetParameter* getParameter(int position) const;
    vrtxPresetAttribute* getAttribute(int position) const;
    void addParameter(std::unique_ptr<vrtxPresetParameter> parameter);

    /** Adds "key=value" (split at the first '='); -1 without '=' or with a key or value too long. A key
        already listed keeps its first value (0 is answered). */
    int addAttribute(const char* text);

    int index = -1;
    int originBank = -1;
    int originSubBank = -1;
    int originPreset = -1;

private:
    std::vector<std::unique_ptr<vrtxPresetParameter>> parameters;
    std::vector<std::unique_ptr<vrtxPresetAttribute>> attributes;
    std::string name{ "Preset?" };
};

} // namespace vrtx
