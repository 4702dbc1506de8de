/*
 * Holds a preset's parameters and attributes as owned objects and hands out raw pointers by
 * position. The objects sit behind unique pointers, so a pointer handed out stays valid when its
 * list grows. Attributes arrive as text, which is checked completely before anything is stored.
 */
#include "synth/presets/vrtxPreset.h"

#include <cstring>

namespace vrtx
{

vrtxPresetParameter* vrtxPreset::getParameter(int position) const
{
    if (position < 0 || position >= getNumParameters())
        return nullptr;
    return parameters[static_cast<std::size_t>(position)].get();
}

vrtxPresetAttribute* vrtxPreset::getAttribute(int position) const
{
    if (position < 0 || position >= getNumAttributes())
        return nullptr;
    return attributes[static_cast<std::size_t>(position)].get();
}

void vrtxPreset::addParameter(std::unique_ptr<vrtxPresetParameter> parameter)
{
    if (parameter != nullptr)
        parameters.push_back(std::move(parameter));
}

int vrtxPreset::addAttribute(const char* text)
{
    if (text == nullptr)
        return -1;
    // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
    const char* separator = std::strchr(text, '=');
    if (separator == nullptr)
        return -1;
    const std::string key(text, separator);
    const std::string value(separator + 1);
    // Cutting would merge different keys or change a value; refusing loses nothing that was stored.
    if (key.size() > attributeTextLength || value.size() > attributeTextLength)
        return -1;
    // A repeated key answers 0 because the file reader stops at any other result.
    for (const auto& attribute : attributes)
        if (key == attribute->getKey())
            return 0;
    auto attribute = std::make_unique<vrtxPresetAttribute>();
    attribute->setKey(key.c_str());
    attribute->setValue(value.c_str());
    attributes.push_back(std::move(attribute));
    return 0;
}

} // namespace vrtx
