// Each help button of the programs opens a page of the bundle's guide: none of them may open blank.
#include "host/OVDeviceManager.h"
#include "sequencer/SettingsViewController.h"
#include "sequencer/TransportBarViewController.h"
#include "sessions/SaveSessionViewController.h"
#include "surface/DeviceDetailController.h"
#include "surface/HostScreens.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvane
{
namespace
{

juce::File sourceTree()
{
    // IVS_SOURCE_DIR names the source tree when it is set; otherwise the path of this source,
    // three parents up, does.
    return std::getenv("IVS_SOURCE_DIR") != nullptr
               ? juce::File(std::getenv("IVS_SOURCE_DIR"))
               : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File guideFolder()
{
    return sourceTree().getChildFile("resources/userguide");
}

TEST(HelpPages, EveryHelpButtonHasItsPage)
{
    // The page names are taken from the classes that own the buttons, so a page renamed in one of
    // them without its file being renamed fails here.
    const struct
    {
        const char* button;
        juce::String page;
    } buttons[] = {
        { "the save popover's Save Help", SaveSessionViewController::helpPageName("Save Help") },
        { "the transport bar's sequencer guide", TransportBarViewController::sequencerGuidePage },
        { "the host's guide screen", HostScreens::guidePage },
        { "the settings' MIDI learn guide", SettingsViewController::midiLearnGuidePage },
    };
    for (const auto& help : buttons)
    {
        const auto page = guideFolder().getChildFile(help.page);
        EXPECT_TRUE(page.existsAsFile()) << help.button << " opens " << help.page << ", which is not there";
        // A missing file reads as an empty string, so this check fails alongside the one above and
        // the loop goes on to the next button.
        EXPECT_TRUE(page.loadFileAsString().contains("<h1>")) << help.page << " has no heading";
    }
}

TEST(HelpPages, EveryGuideTheCatalogueNamesIsThere)
{
    const OVDeviceManager catalogue(sourceTree().getChildFile("resources/initialDevices.plist"));
    int named = 0;
    for (const auto& device : catalogue.deviceList())
    {
        // A device may have no guide. It is skipped and not counted.
        if (device->guideName().isEmpty())
            continue;
        ++named;
        const auto page =
            guideFolder().getChildFile(DeviceDetailController::guidePageFor(device->guideName()));
        EXPECT_TRUE(page.existsAsFile())
            << device->deviceName() << "'s GUIDE opens " << page.getFileName() << ", which is not there";
        // The heading must hold the device's exact name, so a page copied from another device and
        // left with its old title does not pass.
        EXPECT_TRUE(page.loadFileAsString().contains("<h1>" + device->deviceName() + "</h1>"))
            << page.getFileName() << " is not headed with its device's name";
    }
    // Without a minimum, a catalogue that failed to load or named no guides would pass with an
    // empty loop.
    EXPECT_GE(named, 3) << "the synthesizer, the master output and the transport name their guides";
}

} // namespace
} // namespace orvane
