/*
 * Turns an alert into a one-line text prompt by choosing its buttons and style, leaving the rest
 * to AlertView.
 */
#include "ui/controls/AlertPrompt.h"

namespace orvane
{

namespace
{
// Cancel, when titled, comes first, matching the 0 the constructor passes; otherwise OK takes
// index 0.
juce::StringArray buttonTitles(const juce::String& cancel, const juce::String& ok)
{
    juce::StringArray titles;
    if (cancel.isNotEmpty())
        titles.add(cancel);
    titles.add(ok);
    return titles;
}
} // namespace

AlertPrompt::AlertPrompt(const juce::String& title, const juce::String& message,
                         const juce::String& cancelButtonTitle, const juce::String& okButtonTitle)
    : AlertView(title, message, buttonTitles(cancelButtonTitle, okButtonTitle),
                cancelButtonTitle.isNotEmpty() ? 0 : -1)
{
    setStyle(Style::plainTextInput);
}

} // namespace orvane
