/*
 * Both setters go through one helper that checks the text before assigning, so a refused text
 * leaves the stored name or value untouched.
 */
#include "synth/presets/vrtxPresetParameter.h"

#include <cstring>

namespace vrtx
{

namespace
{
int storeText(std::string& field, const char* text)
{
    if (text == nullptr || std::strlen(text) >= vrtxPresetParameter::textCapacity)
        return -1;
    field = text;
    return 0;
}
} // namespace

int vrtxPresetParameter::setName(const char* text)
{
    return storeText(name, text);
}

int vrtxPresetParameter::setValue(const char* text)
{
    return storeText(value, text);
}

} // namespace vrtx
