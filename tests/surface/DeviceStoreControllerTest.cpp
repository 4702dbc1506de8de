/*
 * Exercises the device picker from text to screen state: each test writes a small property list,
 * parses it into a catalogue, builds the picker over it and reads the result back through the
 * table's data source, its cells or the detail page. What a row or page offers depends on three
 * inputs the tests vary: the device's record, the roster of machines already on the surface, and
 * the delegate's word on whether a class can be placed. The fixture supplies the toolkit, the
 * pictures and a manual clock.
 */
#include "surface/DeviceStoreController.h"
#include "host/MachineViewController.h"
#include "surface/DeviceStoreControllerDelegate.h"

#include "host/MachineRoster.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "surface/DeviceDetailController.h"
#include "surface/DevicePickerPictures.h"
#include "surface/DeviceStoreTableViewCell.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

// Builds one record as text. The class name also begins the display name, so a test can use the
// same short string here, in the roster and in the delegate. Extra must be finished key and value
// tags; it goes in before the closing tag.
juce::String device(const juce::String& className, const juce::String& extra = {})
{
    return "<dict><key>kDeviceNameKey</key><string>" + className +
           " name</string><key>kDeviceClassKey</key><string>" + className + "</string>" + extra + "</dict>";
}

/** A catalogue whose categories 0 .. 10 hold the devices given for them. */
std::unique_ptr<OVDeviceManager> catalogueOf(const std::map<int, juce::StringArray>& devices)
{
    juce::String body = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>";
    // Writes an array for each category, empty or not, so that inner array n stays category n.
    // Leaving out an empty one would shift those after it.
    for (int category = 0; category < OVDeviceManager::categoryCount; ++category)
    {
        body << "<array>";
        // The type key is slipped in by replacing the closing tag. The replacement hits each match
        // in the text, so a record given here must hold no nested dict.
        if (const auto found = devices.find(category); found != devices.end())
            for (const auto& text : found->second)
                body << text.replace("</dict>", "<key>kDeviceTypeKey</key><integer>" +
                                                    juce::String(category) + "</integer></dict>");
        body << "</array>";
    }
    return OVDeviceManager::fromText(body + "</array></plist>");
}

// The names are read at the time of the call, so a test changes what is on the table by assigning
// the list.
struct Roster final : MachineRoster
{
    juce::StringArray machineClassNames() const override { return names; }
    juce::StringArray names;
};

struct DevicePicker : ::testing::Test
{
    // The body runs after the members below are built, so the toolkit already exists when the
    // pictures are registered.
    DevicePicker() { devicePickerPictures::registerPictures(platform::ui::ImageLibrary::shared()); }
    // The body runs before the members go, so leftover animations finish while the clock and the
    // toolkit still exist.
    ~DevicePicker() override { platform::ui::Animator::finishAll(); }

    // Asks the data source for the headers as a table would, so a dropped category shows as a
    // missing title and a wrong order as a mismatch.
    static juce::StringArray titles(DeviceStoreController& picker)
    {
        juce::StringArray result;
        auto& table = picker.tableView();
        for (int section = 0; section < table.dataSource()->numberOfSections(table); ++section)
            result.add(table.dataSource()->titleForHeader(table, section));
        return result;
    }

    // Order matters: the toolkit is built first and torn down last, and scopedClock, which refers
    // to clock, goes before it.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
};

TEST_F(DevicePicker, CategoriesShowInTheirOrderAndEmptyOnesAreDropped)
{
    struct Case
    {
        const char* name;
        std::map<int, juce::StringArray> devices;
        bool interAppReady;
        juce::StringArray titles;
    };
    // The titles fix order and filter alike: category 6 comes before 3, categories 0 and 9 give no
    // section although they hold a device, and 10 shows only when the readiness callback returns
    // true. The devices are kept in a map, so the order written in a case has no effect.
    const std::vector<Case> cases{
        { "an empty catalogue has no sections", {}, true, {} },
        { "mixers before effects, none and type 9 never",
          { { 0, { device("Nothing") } },
            { 3, { device("Echo") } },
            { 6, { device("Mixer") } },
            { 9, { device("Odd") } },
            { 1, { device("Synth") } } },
          true,
          { "INSTRUMENTS", "MIXERS", "EFFECTS" } },
        { "inter-app programs while the platform offers them",
          { { 8, { device("Tool") } }, { 10, { device("Remote") } } },
          true,
          { "UTILITIES", "INTER-APP AUDIO" } },
        { "no inter-app section while it does not",
          { { 8, { device("Tool") } }, { 10, { device("Remote") } } },
          false,
          { "UTILITIES" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto catalogue = catalogueOf(c.devices);
        const bool ready = c.interAppReady;
        DeviceStoreController picker(*catalogue, [ready] { return ready; });
        EXPECT_EQ(titles(picker), c.titles);
    }
}

TEST_F(DevicePicker, RunningProgramsJoinTheInterAppSection)
{
    const auto catalogue = catalogueOf({ { 1, { device("Synth") } } });
    // A blank record that the catalogue does not hold; it can reach the list only through the
    // third argument.
    auto program = std::make_shared<OVDeviceData>();
    DeviceStoreController picker(
        *catalogue, [] { return true; }, [program] { return OVDeviceManager::RecordList{ program }; });
    EXPECT_EQ(titles(picker), juce::StringArray({ "INSTRUMENTS", "INTER-APP AUDIO" }));
    // Shared pointers compare by address, so the list must hold the very record handed in. The 10
    // is the category; the section showing it is number 1.
    EXPECT_EQ(picker.currentDeviceList()[10].front(), program);
}

TEST_F(DevicePicker, AReachedLimitStopsDraggingButNotTheDetailPage)
{
    const auto limit = "<key>kDeviceNumOnTableLimitKey</key><integer>1</integer>";
    const auto catalogue = catalogueOf({ { 1, { device("Solo", limit), device("Many") } } });
    Roster roster;
    // The catalogue keeps asking this roster, so assigning roster.names further down takes effect
    // without another call.
    catalogue->setMachineRoster(&roster);
    DeviceStoreController picker(*catalogue);
    auto& table = picker.tableView();

    // Fetches the row anew on each call, so the cell reflects the roster of that moment. The cast
    // is to a reference: a cell of another type throws instead of giving null.
    const auto draggable = [&](int row)
    {
        auto& cell =
            dynamic_cast<DeviceStoreTableViewCell&>(table.dataSource()->cellForRow(table, { 0, row }));
        return cell.isDragEnabled();
    };
    EXPECT_TRUE(draggable(0));
    // Solo now stands once and its limit is 1, so its row stops dragging. Many stands once too but
    // has no limit.
    roster.names = { "Solo", "Many" };
    EXPECT_FALSE(draggable(0));
    EXPECT_TRUE(draggable(1));

    // The page still opens for a device at its limit, with a disabled button where the drag hint
    // would otherwise be.
    picker.openDevice(0, 0);
    auto* page = picker.detailPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->deviceImage().isDragEnabled());
    EXPECT_FALSE(page->actionButton().isHidden());
    EXPECT_FALSE(page->actionButton().isEnabled());
    EXPECT_EQ(page->actionButton().titleForState(platform::ui::Control::normal), "ON TABLE");
    EXPECT_TRUE(page->hintFinger().isHidden());

    // The page is fetched again from here on, because the pointer taken after the first openDevice
    // need not be the page now shown.
    picker.openDevice(0, 1);
    EXPECT_TRUE(picker.detailPage()->deviceImage().isDragEnabled());
    EXPECT_TRUE(picker.detailPage()->actionButton().isHidden());
    EXPECT_FALSE(picker.detailPage()->hintFinger().isHidden());
    // The roster was declared after the catalogue and so is destroyed first. Clearing the pointer
    // keeps the catalogue from holding one to a dead object.
    catalogue->setMachineRoster(nullptr);
}

TEST_F(DevicePicker, DetailPageShowsLogosAndGuideAsTheRecordHasThem)
{
    const auto ready = "<key>kDeviceIsOrvaneReadyKey</key><true/>";
    const auto guide = "<key>kDeviceGuideNameKey</key><string>guide</string>";
    // Two character pointers cannot be added, hence the juce::String around the first. Plain has
    // neither key and Ready has both.
    const auto catalogue =
        catalogueOf({ { 1, { device("Plain"), device("Ready", juce::String(ready) + guide) } } });
    DeviceStoreController picker(*catalogue);
    picker.view();

    picker.openDevice(0, 0);
    EXPECT_TRUE(picker.detailPage()->readyLogo().isHidden());
    EXPECT_TRUE(picker.detailPage()->guideButton().isHidden());
    picker.openDevice(0, 1);
    EXPECT_FALSE(picker.detailPage()->readyLogo().isHidden());
    EXPECT_TRUE(picker.detailPage()->partnerLogo().isHidden())
        << "no partner logo: the host-ready logo alone";
    EXPECT_FALSE(picker.detailPage()->guideButton().isHidden());
}

// Makes nothing and offers no drag surface, which is enough to build the popover as long as no
// drag takes place. Whether a class can be placed is left to the base class's answer.
struct NoDrags final : DeviceStoreControllerDelegate
{
    MachineViewController* addMachineFromStoreOfClass(const juce::String&) override { return nullptr; }
    OVMachineLoadingView* getViewForMachineOfClass(const juce::String&) override { return nullptr; }
    platform::ui::View* getDragSurfaceView() override { return nullptr; }
    void willBeginDraggingMachineFromStore(OVMachineLoadingView&) override {}
    void didDragMachineFromStore(OVMachineLoadingView&) override {}
    void doneDraggingMachineFromStore(OVMachineLoadingView&) override {}
    void didCancelDraggingMachineFromStore(OVMachineLoadingView&) override {}
};

TEST_F(DevicePicker, TheListsHeaderStandsAtThePopoversTopAndOnlyADevicesPageHasABackBar)
{
    // An empty bar above the list's own header once stood there, pushing the header down.
    const auto catalogue = catalogueOf({ { 1, { device("Synth") } } });
    NoDrags delegate;
    auto made = DeviceStoreController::deviceStoreControllerInPopover(delegate, *catalogue, {}, {});
    auto& navigation = *made.navigation;
    navigation.view().setFrame({ 0.0f, 0.0f, 360.0f, 700.0f });
    auto& list = *made.picker;
    // Measures a view's top edge in the navigation view's coordinates, so that views at different
    // depths can be compared.
    const auto top = [&navigation](platform::ui::View& view)
    { return view.convertRectTo(view.bounds(), &navigation.view()).getY(); };

    EXPECT_TRUE(navigation.bar().isHidden());
    EXPECT_EQ(top(list.view()), 0.0f);
    list.openDevice(0, 0);
    // Ends any animation of the push, so the frames below are measured at rest.
    platform::ui::Animator::finishAll();
    EXPECT_FALSE(navigation.bar().isHidden()) << "the page's way back";
    EXPECT_EQ(top(list.detailPage()->view()), platform::ui::NavigationController::barHeight);
    // No finishAll follows this pop: the list must be back at the top at once.
    navigation.pop(false);
    EXPECT_TRUE(navigation.bar().isHidden());
    EXPECT_EQ(top(list.view()), 0.0f);
}

/** Makes every class but the partner's, and counts what the picker asks of it. */
struct NoPartners final : DeviceStoreControllerDelegate
{
    MachineViewController* addMachineFromStoreOfClass(const juce::String&) override { return nullptr; }
    OVMachineLoadingView* getViewForMachineOfClass(const juce::String&) override { return nullptr; }
    platform::ui::View* getDragSurfaceView() override { return nullptr; }
    void willBeginDraggingMachineFromStore(OVMachineLoadingView&) override {}
    void didDragMachineFromStore(OVMachineLoadingView&) override {}
    void doneDraggingMachineFromStore(OVMachineLoadingView&) override {}
    void didCancelDraggingMachineFromStore(OVMachineLoadingView&) override {}
    // Refuses the classes "Partner" and "Fixed" and accepts the rest. The comparison is exact, and
    // device() writes class names just as the test gives them.
    bool canPlaceMachineOfClass(const juce::String& className) override
    {
        return className != "Partner" && className != "Fixed";
    }
};

TEST_F(DevicePicker, ADeviceThisSystemCannotMakeSaysSoInItsRowAndPageAndOffersNoDrag)
{
    const auto ready = juce::String("<key>kDeviceIsOrvaneReadyKey</key><true/>");
    // The transport is such a device too, but one stands on every surface: that is what it says.
    const auto limit = "<key>kDeviceNumOnTableLimitKey</key><integer>1</integer>";
    // Category 10 shows because the readiness callback returns true, and as the only filled
    // category it becomes section 0. Fixed is both at its limit of 1 and refused by the delegate.
    const auto catalogue =
        catalogueOf({ { 10, { device("Partner", ready), device("Here", ready), device("Fixed", limit) } } });
    Roster roster;
    roster.names = { "Fixed" };
    catalogue->setMachineRoster(&roster);
    NoPartners delegate;
    auto made =
        DeviceStoreController::deviceStoreControllerInPopover(delegate, *catalogue, [] { return true; }, {});
    auto& picker = *made.picker;
    auto& table = picker.tableView();
    const auto row = [&](int index) -> DeviceStoreTableViewCell& {
        return dynamic_cast<DeviceStoreTableViewCell&>(table.dataSource()->cellForRow(table, { 0, index }));
    };

    // The refusal outranks the record: Partner carries the host-ready key, yet its logo is hidden
    // and the label tells of the refusal instead.
    auto& partner = row(0);
    EXPECT_FALSE(partner.isDragEnabled());
    EXPECT_FALSE(partner.readyLabel().isHidden());
    EXPECT_EQ(partner.readyLabel().text(), "NOT AVAILABLE HERE");
    EXPECT_TRUE(partner.readyLogo().isHidden());
    auto& here = row(1);
    EXPECT_TRUE(here.isDragEnabled());
    EXPECT_EQ(here.readyLabel().text(), "HOST READY");
    EXPECT_FALSE(here.readyLogo().isHidden());

    picker.openDevice(0, 0);
    auto* page = picker.detailPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->deviceImage().isDragEnabled());
    EXPECT_TRUE(page->hintFinger().isHidden());
    EXPECT_FALSE(page->actionButton().isHidden());
    EXPECT_FALSE(page->actionButton().isEnabled());
    EXPECT_EQ(page->actionButton().titleForState(platform::ui::Control::normal), "NOT AVAILABLE HERE");
    picker.openDevice(0, 1);
    EXPECT_TRUE(picker.detailPage()->deviceImage().isDragEnabled());
    EXPECT_FALSE(picker.detailPage()->hintFinger().isHidden());

    // Where both reasons hold, the limit wins: the row shows no label and the page says ON TABLE.
    auto& fixed = row(2);
    EXPECT_FALSE(fixed.isDragEnabled());
    EXPECT_TRUE(fixed.readyLabel().isHidden()) << fixed.readyLabel().text();
    picker.openDevice(0, 2);
    EXPECT_EQ(picker.detailPage()->actionButton().titleForState(platform::ui::Control::normal), "ON TABLE");
    catalogue->setMachineRoster(nullptr);
}

TEST_F(DevicePicker, GuideOpensThePageTheCatalogueNames)
{
    const auto catalogue =
        catalogueOf({ { 1,
                        { device("Named", "<key>kDeviceGuideNameKey</key><string>SynthGuide</string>"),
                          device("Full", "<key>kDeviceGuideNameKey</key><string>full.html</string>") } } });
    DeviceStoreController picker(*catalogue);
    picker.view();
    juce::StringArray opened;
    // Collects the page names in a list, so two presses leave two entries in the order they were
    // made.
    picker.openGuide = [&opened](const juce::String& page) { opened.add(page); };
    picker.openDevice(0, 0);
    ASSERT_NE(picker.detailPage(), nullptr);
    picker.detailPage()->userGuideBtnPressed();
    picker.openDevice(0, 1);
    picker.detailPage()->userGuideBtnPressed();
    // A bare name gets ".html" added, while one that already ends in it stays as it is.
    EXPECT_EQ(opened, juce::StringArray({ "SynthGuide.html", "full.html" }));
}

} // namespace
} // namespace orvane
