#pragma once

#include "platform/ui/Label.h"

#include <optional>

namespace orvane
{

/** A label that may show text in more than one font (a large number with a small unit letter). Without
    attributed text it is a plain label. Message thread only. */
class AttributedLabel : public platform::ui::Label
{
public:
    using platform::ui::Label::Label;

    const std::optional<juce::AttributedString>& attributedText() const { return attributed; }
    /** Shown in place of the plain text until cleared (text() answers its characters). */
    void setAttributedText(juce::AttributedString text);
    void clearAttributedText();

    void draw(juce::Graphics& g) override;

private:
    std::optional<juce::AttributedString> attributed;
};

} // namespace orvane
