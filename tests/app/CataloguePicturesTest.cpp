/*
 * Checks that the pictures named by the device catalogue, and the pattern menu's two pressed
 * pictures, really get drawn. The names come from the plist in the source tree, the app delegate
 * registers its pictures with the shared library, and each name is then looked up there and its
 * covered pixels counted. Registration has to come before the lookups, since the test itself draws
 * nothing.
 */
#include "app/iVorthelVSAppDelegate.h"
#include "host/OVDeviceManager.h"
#include "platform/ui/ImageLibrary.h"
#include "sequencer/EditPatternMenuController.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvane
{
namespace
{

juce::File sourceTree()
{
    // The environment variable wins. Without it the tree is found from this source's own path: up
    // from tests/app/CataloguePicturesTest.cpp to app, to tests, to the root.
    const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
    return fromTestRun != nullptr
               ? juce::File(fromTestRun)
               : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

/** Every picture the bundle's catalogue names, with the device that names it. */
std::vector<std::pair<juce::String, juce::String>> cataloguePictures()
{
    const OVDeviceManager catalogue(sourceTree().getChildFile("resources/initialDevices.plist"));
    std::vector<std::pair<juce::String, juce::String>> names;
    for (const auto& record : catalogue.deviceList())
        for (const auto& name : { record->iconName(), record->imageName(), record->partnerLogo() })
            if (name.isNotEmpty())
                names.emplace_back(record->deviceClass(), name);
    return names;
}

/** Pixels a picture actually covers: a painter that draws nothing for its name shows a hole. */
int coveredPixels(const juce::Image& image)
{
    int covered = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            covered += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return covered;
}

TEST(CataloguePictures, EveryPictureTheCatalogueAndThePatternMenuNameIsPainted)
{
    juce::ScopedJuceInitialiser_GUI gui;
    iVorthelVSAppDelegate::registerPictures();
    auto& library = platform::ui::ImageLibrary::shared();

    auto names = cataloguePictures();
    // An unread catalogue would leave only the two menu pictures to check, and the loop would pass
    // on them alone.
    ASSERT_GE(names.size(), 10u) << "the catalogue was read";
    names.emplace_back("EditPatternMenuController", EditPatternMenuController::sixteenthsPressedPicture);
    names.emplace_back("EditPatternMenuController", EditPatternMenuController::eighthsPressedPicture);
    for (const auto& [owner, name] : names)
    {
        SCOPED_TRACE(owner + ": " + name);
        EXPECT_TRUE(library.contains(name));
        const auto picture = library.imageIfKnown(name);
        ASSERT_TRUE(picture.isValid());
        // More than a third must be covered: a 30 by 20 picture needs at least 201 of its 600
        // pixels.
        EXPECT_GT(coveredPixels(picture), picture.getWidth() * picture.getHeight() / 3);
    }
}

} // namespace
} // namespace orvane
