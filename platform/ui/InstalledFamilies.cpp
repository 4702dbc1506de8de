/*
 * Keeps one program-wide list of typeface names, filled either by a worker thread whose result
 * get() waits for, or by get() itself on first use.
 */
#include "platform/ui/InstalledFamilies.h"

#include <future>
#include <optional>

namespace platform::ui
{

namespace
{

struct Read
{
    std::future<juce::StringArray> pending;
    std::optional<juce::StringArray> families;
};

Read& theRead()
{
    static Read read;
    return read;
}

} // namespace

void InstalledFamilies::readInBackground()
{
    auto& read = theRead();
    if (read.families.has_value() || read.pending.valid())
        return;
    read.pending = std::async(std::launch::async, [] { return juce::Font::findAllTypefaceNames(); });
}

const juce::StringArray& InstalledFamilies::get()
{
    auto& read = theRead();
    // Taking the result leaves the future invalid, so isReadingInBackground() turns false and
    // later calls use the stored list.
    if (!read.families.has_value())
        read.families = read.pending.valid() ? read.pending.get() : juce::Font::findAllTypefaceNames();
    return *read.families;
}

bool InstalledFamilies::isReadingInBackground()
{
    return theRead().pending.valid();
}

} // namespace platform::ui
