#pragma once

#include <juce_core/juce_core.h>

namespace vrtx
{

/** Something kept in a file. */
class SaveableInterface
{
public:
    virtual ~SaveableInterface() = default;
    [[nodiscard]] virtual bool load(const juce::File& file) = 0;
    [[nodiscard]] virtual bool save(const juce::File& file) = 0;
};

} // namespace vrtx
