/*
 * Supplies the colours, fonts and pictures that give the dark tables one look. The functions
 * depend on no setup or call order and share only the blue tint; the two pictures come from the
 * shared image library by name.
 */
#include "ui/controls/TableStyles.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"

namespace orvane
{

namespace
{
// One blue, (0, 154, 255), for both the controls and the selected row's background, so a change
// here moves the two together.
const juce::Colour tint = juce::Colour::fromFloatRGBA(0.0f, 154.0f / 255.0f, 1.0f, 1.0f);
}

juce::Colour TableStyles::tableHeaderBackgroundColor()
{
    // Header, container, table and cell backgrounds are all fully clear, so whatever lies behind
    // the table shows through.
    return juce::Colours::transparentBlack;
}
juce::Colour TableStyles::tableContainerBackgroundColor()
{
    return juce::Colours::transparentBlack;
}
juce::Colour TableStyles::tableBackgroundColor()
{
    return juce::Colours::transparentBlack;
}
juce::Colour TableStyles::tableCellBackgroundColor()
{
    return juce::Colours::transparentBlack;
}
juce::Colour TableStyles::tableSeparatorColor()
{
    return { 79, 79, 79 };
}
juce::Colour TableStyles::tableControlTintColor()
{
    return tint;
}
juce::Colour TableStyles::tableCellTextLabelColor()
{
    return juce::Colours::white;
}
juce::Colour TableStyles::tableCellDetailLabelColor()
{
    // A light grey, 204 of 255 in each channel, that sets details apart from the white main label;
    // on a selected row both turn white.
    return juce::Colour::fromFloatRGBA(0.8f, 0.8f, 0.8f, 1.0f);
}
juce::Colour TableStyles::tableCellSelectedBackgroundColor()
{
    return tint;
}
juce::Colour TableStyles::tableCellSelectedTextLabelColor()
{
    return juce::Colours::white;
}
juce::Colour TableStyles::tableCellSelectedDetailLabelColor()
{
    return juce::Colours::white;
}
juce::Font TableStyles::tableCellTextLabelFont()
{
    return platform::ui::Fonts::boldSystem(12.0f);
}
juce::Font TableStyles::tableCellDetailLabelFont()
{
    return platform::ui::Fonts::system(10.0f);
}

TableStyles::TextAttributes TableStyles::tableControlTextAttributes()
{
    return { platform::ui::Fonts::system(10.0f) };
}

juce::Image TableStyles::tableDeleteImage()
{
    return platform::ui::ImageLibrary::shared().image("transport-btn-delete-idle");
}

juce::Image TableStyles::tableChevronImage()
{
    return platform::ui::ImageLibrary::shared().image("menu-chevron");
}

} // namespace orvane
