/*
 * Supplies the look of the precision editors through static functions that hold no state. Fonts
 * and pictures come by name from the platform libraries, and the single-colour image is passed on
 * to GlintOS.
 */
#include "ui/controls/PrecisionKnobStyles.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "ui/controls/GlintOS.h"

namespace orvane
{

juce::Colour PrecisionKnobStyles::tintColor()
{
    return { 79, 195, 87 };
}
juce::Font PrecisionKnobStyles::numberFont()
{
    return platform::ui::Fonts::named("HelveticaNeue-Light", 38.0f);
}
juce::Font PrecisionKnobStyles::unitsFont()
{
    return platform::ui::Fonts::named("HelveticaNeue-Light", 18.0f);
}
juce::Font PrecisionKnobStyles::tipFont()
{
    return platform::ui::Fonts::named("HelveticaNeue-Light", 16.0f);
}
juce::Font PrecisionKnobStyles::buttonFont()
{
    return platform::ui::Fonts::named("HelveticaNeue", 10.0f);
}

juce::Image PrecisionKnobStyles::rangeImage()
{
    // The editor asks the library for this picture's point size under the same name constant, so
    // picture and frame must keep sharing it.
    return platform::ui::ImageLibrary::shared().image(rangeImageName);
}

juce::Image PrecisionKnobStyles::dialImage()
{
    return platform::ui::ImageLibrary::shared().image(dialImageName);
}

juce::Image PrecisionKnobStyles::imageWithColor(juce::Colour colour, juce::Point<int> size, float alpha)
{
    return GlintOS::imageWithColor(colour, size, alpha);
}

} // namespace orvane
