/*
 * Tests the device catalogue read by OVDeviceManager, then the text and list functions of
 * StringHelpers. Most catalogue tests build a property list in memory with device, catalogue and
 * plist, load it through fromText and look at the resulting records; a few read files from the
 * source tree or use the constructor that takes a file. Two groupings run through the tests: the
 * categories as filed in the document, and the lists refreshMyDeviceList makes from each record's
 * own type. Limits on the surface also need a machine roster, which FixedRoster supplies with
 * names the test sets.
 */
#include "host/OVDeviceManager.h"

#include "host/MachineRoster.h"
#include "host/StringHelpers.h"
#include "platform/StoragePaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using orvane::OVDeviceData;
using orvane::OVDeviceManager;
using orvane::StringHelpers;

// The body goes in unescaped, so callers must pass well-formed markup, not plain text.
juce::String plist(const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// The name is derived from the class, so Synth is called "Synth name". Anything in extra must be
// whole key and value pairs, since it lands inside the same dictionary.
juce::String device(const juce::String& className, int type, const juce::String& extra = {})
{
    return "<dict><key>kDeviceNameKey</key><string>" + className + " name</string>"
           "<key>kDeviceClassKey</key><string>" + className + "</string>"
           "<key>kDeviceTypeKey</key><integer>" + juce::String(type) + "</integer>" + extra + "</dict>";
}

/** A catalogue whose category arrays hold the given devices, the rest empty. */
juce::String catalogue(const std::vector<std::pair<int, juce::String>>& devices, int categories = 11)
{
    juce::String body = "<array>";
    for (int c = 0; c < categories; ++c)
    {
        body << "<array>";
        // Devices keep the order of the argument within their category, and one whose category
        // number is outside the range is left out without notice.
        for (const auto& [category, text] : devices)
            if (category == c)
                body << text;
        body << "</array>";
    }
    return plist(body + "</array>");
}

// Stands in for the machines on the surface. Tests change names between calls, and the manager's
// next answer has to follow the new list.
struct FixedRoster final : orvane::MachineRoster
{
    juce::StringArray names;
    juce::StringArray machineClassNames() const override { return names; }
};

TEST(DeviceCatalogue, DetailedDescriptionTurnsEachWrittenBackslashNIntoALineBreak)
{
    struct Case
    {
        const char* written;
        const char* read;
    };
    // In the written column "\\n" is two characters, a backslash and an n, just as they stand in
    // the property list; in the read column "\n" is one line break.
    const Case cases[] = {
        { "first\\nsecond", "first\nsecond" },
        { "a\\n\\nb", "a\n\nb" },
        { "ends\\n", "ends\n" },
        { "a backslash \\ alone and n", "a backslash \\ alone and n" },
        { "\\\\n", "\\\n" }, // the pair after a backslash still counts
    };
    for (const auto& c : cases)
    {
        const auto manager = OVDeviceManager::fromText(catalogue(
            { { 1, device("Synth", 1, juce::String("<key>kDeviceDetailedDescriptionKey</key><string>") + c.written
                                          + "</string>") } }));
        const auto record = manager->deviceDataForClassName("Synth");
        // A fatal check, because the next line dereferences the record.
        ASSERT_NE(record, nullptr) << c.written;
        EXPECT_EQ(record->detailedDescription(), juce::String(c.read)) << c.written;
    }
    // The short description is taken as written.
    const auto manager = OVDeviceManager::fromText(catalogue(
        { { 1, device("Synth", 1, "<key>kDeviceDescriptionKey</key><string>one\\ntwo</string>") } }));
    EXPECT_EQ(manager->deviceDataForClassName("Synth")->description(), "one\\ntwo");
}

TEST(DeviceCatalogue, MissingKeysTakeTheirDefaults)
{
    // An empty dictionary still makes a record; it is not skipped like an item of another kind.
    const auto manager = OVDeviceManager::fromText(catalogue({ { 0, "<dict/>" } }));
    ASSERT_EQ(manager->deviceList().size(), 1u);
    const auto& record = *manager->deviceList().front();
    EXPECT_TRUE(record.deviceName().isEmpty());
    EXPECT_TRUE(record.deviceClass().isEmpty());
    EXPECT_EQ(record.deviceType(), 0);
    EXPECT_FALSE(record.isNeverDelete());
    // A missing limit is held as noLimit rather than 0, which would read as a limit already
    // reached.
    EXPECT_EQ(record.numOnTableLimit(), OVDeviceData::noLimit);
    EXPECT_FALSE(record.isOrvaneReady());
}

TEST(DeviceCatalogue, DictionaryFormWritesTheLimitOnlyWhenThereIsOne)
{
    const auto limited = OVDeviceManager::fromText(catalogue(
        { { 4, device("Master", 4, "<key>kDeviceNumOnTableLimitKey</key><integer>1</integer>"
                                   "<key>kDeviceIsNeverDeleteKey</key><true/>") },
          { 3, device("Echo", 3) } }));
    const auto master = limited->deviceDataForClassName("Master")->getDict();
    EXPECT_EQ(static_cast<int>(master["kDeviceNumOnTableLimitKey"]), 1);
    EXPECT_TRUE(static_cast<bool>(master["kDeviceIsNeverDeleteKey"]));
    const auto echo = limited->deviceDataForClassName("Echo")->getDict();
    // The key is left out altogether instead of being written with the noLimit value.
    EXPECT_FALSE(echo.hasProperty("kDeviceNumOnTableLimitKey"));

    // Read back, the dictionary gives the same record.
    const OVDeviceData again(master);
    EXPECT_EQ(again.numOnTableLimit(), 1);
    EXPECT_TRUE(again.isNeverDelete());
    EXPECT_EQ(again.deviceClass(), "Master");
    EXPECT_EQ(again.deviceType(), 4);
}

// A limit is reached when the number of equal class names in the roster is at least the limit:
// with a limit of 2, one Delay gives false, two or three give true, and a Chorus between them
// changes nothing.
TEST(DeviceCatalogue, SurfaceLimitCountsOnlyMachinesOfExactlyThatClass)
{
    const auto manager = OVDeviceManager::fromText(catalogue(
        { { 3, device("Delay", 3, "<key>kDeviceNumOnTableLimitKey</key><integer>2</integer>") },
          { 3, device("Chorus", 3) } }));
    FixedRoster roster;
    manager->setMachineRoster(&roster);
    // Both references point to records the manager holds, so the manager must stay alive while
    // they are used.
    const auto& delay = *manager->deviceDataForClassName("Delay");
    const auto& chorus = *manager->deviceDataForClassName("Chorus");

    struct Case
    {
        juce::StringArray onSurface;
        bool delayLimitReached;
    };
    const Case cases[] = {
        { {}, false },
        { { "Delay" }, false },
        { { "Delay", "Chorus", "Delay" }, true },
        { { "Delay", "Delay", "Delay" }, true },
        // A subclass's name is another name: it does not count.
        { { "Delay", "StereoDelay" }, false },
    };
    for (const auto& c : cases)
    {
        roster.names = c.onSurface;
        EXPECT_EQ(manager->hasNumOnTableLimitReachedForDevice(delay), c.delayLimitReached)
            << c.onSurface.joinIntoString(",");
    }
    // Chorus has no limit, so even four of them do not reach one.
    roster.names = juce::StringArray{ "Chorus", "Chorus", "Chorus", "Chorus" };
    EXPECT_FALSE(manager->hasNumOnTableLimitReachedForDevice(chorus));
    // One index, counted from 0, for each matching name.
    EXPECT_EQ(manager->deviceInstancesForClassName("Chorus"), (std::vector<int>{ 0, 1, 2, 3 }));
}

TEST(DeviceCatalogue, CategoryNamesByType)
{
    // The position in this array is the type number. A new category needs an entry here too, or
    // the loop up to categoryCount would read past the end.
    const char* expected[] = { "None",   "Instruments",        "Pattern Machines", "Effects",
                               "Mastering Effects", "Turntables", "Mixers", "Master Controllers",
                               "Utilities", "Bundles", "Inter-App Audio" };
    for (int type = 0; type < OVDeviceManager::categoryCount; ++type)
        EXPECT_EQ(OVDeviceManager::stringForDeviceType(type), juce::String(expected[type])) << type;
    // The numbers just outside the range on either side, -1 and 11, give empty text instead of a
    // category.
    EXPECT_EQ(OVDeviceManager::stringForDeviceType(-1), "");
    EXPECT_EQ(OVDeviceManager::stringForDeviceType(11), "");
}

TEST(DeviceCatalogue, CategorizedListsFollowEachRecordsOwnType)
{
    // Filed under category 2, the record says it is an effect.
    const auto manager = OVDeviceManager::fromText(catalogue(
        { { 1, device("Synth", 1) }, { 2, device("Misfiled", 3) }, { 3, device("Reverb", 3) },
          { 5, device("Stray", 42) } }));
    // This list keeps the document's filing, so Misfiled is still found under 2.
    EXPECT_EQ(manager->categorizedDeviceList()[2].size(), 1u);

    const auto list = manager->refreshMyDeviceList();
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[2].size(), 0u);
    // Misfiled comes before Reverb because category 2 is read before category 3. Stray, with type
    // 42, fits none of the 11 lists and so shows up in deviceList alone.
    ASSERT_EQ(list[3].size(), 2u);
    EXPECT_EQ(list[3][0]->deviceClass(), "Misfiled");
    EXPECT_EQ(list[3][1]->deviceClass(), "Reverb");
    // Everything in file order, category by category, the stray type included.
    juce::StringArray order;
    for (const auto& record : manager->deviceList())
        order.add(record->deviceClass());
    EXPECT_EQ(order.joinIntoString(","), "Synth,Misfiled,Reverb,Stray");
}

// The second argument tells whether the platform offers inter-app audio. A device in list 10
// counts when it is true, while one in list 0 counts even when it is false.
TEST(DeviceCatalogue, InterAppCategoryCountsOnlyWhenThePlatformOffersIt)
{
    auto list = OVDeviceManager::emptyCategorizedDeviceList();
    ASSERT_EQ(list.size(), 11u);
    EXPECT_FALSE(OVDeviceManager::doesListHaveDevices(list, true));

    list[10].push_back(std::make_shared<const OVDeviceData>());
    EXPECT_FALSE(OVDeviceManager::doesListHaveDevices(list, false));
    EXPECT_TRUE(OVDeviceManager::doesListHaveDevices(list, true));

    list[0].push_back(std::make_shared<const OVDeviceData>());
    EXPECT_TRUE(OVDeviceManager::doesListHaveDevices(list, false));
}

TEST(DeviceCatalogue, BadDocumentsGiveAnEmptyCatalogue)
{
    // Each text breaks at a different depth: no content, no markup, a root that is not an array, a
    // category that is not an array, and a document cut off inside a device.
    const juce::String documents[] = {
        "",
        "not xml at all",
        plist("<dict/>"),
        plist("<array><string>not a category</string></array>"),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><array><dict>",
    };
    for (const auto& text : documents)
    {
        const auto manager = OVDeviceManager::fromText(text);
        EXPECT_TRUE(manager->deviceList().empty()) << text;
        // The lists by type exist even when nothing was read, so callers can index all 11 without
        // checking first.
        EXPECT_EQ(manager->refreshMyDeviceList().size(), 11u);
        EXPECT_EQ(manager->deviceDataForClassName("Anything"), nullptr);
        EXPECT_FALSE(manager->isDeviceNeverDelete("Anything"));
        // With no record to find, the answer is -1, which cannot be mistaken for an index.
        EXPECT_EQ(manager->mainOutputController(), -1);
    }
    // Items that are not dictionaries are passed over; their neighbours stay.
    const auto mixed = OVDeviceManager::fromText(catalogue({ { 1, "<string>x</string>" + device("Synth", 1) } }));
    ASSERT_EQ(mixed->deviceList().size(), 1u);
    EXPECT_EQ(mixed->deviceList().front()->deviceClass(), "Synth");
}

TEST(DeviceCatalogue, MissingFileGivesAnEmptyCatalogue)
{
    // A name not in use in the temporary directory, so the constructor meets a file that is not
    // there.
    const OVDeviceManager manager(juce::File::getSpecialLocation(juce::File::tempDirectory)
                                      .getNonexistentChildFile("initialDevices", ".plist"));
    EXPECT_TRUE(manager.deviceList().empty());
    // Passing true makes the inter-app list count as well, so false here means that all the lists
    // are empty.
    EXPECT_FALSE(manager.doesListHaveDevices(manager.refreshMyDeviceList(), true));
}

TEST(DeviceCatalogue, LaunchedFromFindsOnlyPartnerProgramsByBundleIdentifier)
{
    const auto bundle = [](const char* id) {
        return juce::String("<key>kDeviceAppBundleIDKey</key><string>") + id + "</string>";
    };
    // OtherController has a bundle identifier of its own, yet asking for it gives empty text: a
    // matching identifier is not enough unless the record is one of the partner programs.
    const auto manager = OVDeviceManager::fromText(catalogue(
        { { 1, device("OtherController", 1, bundle("org.example.other")) },
          { 10, device("iZELController", 10, bundle("org.example.izel")) },
          { 10, device("TamvikViewController", 10, bundle("org.example.tamvik")) } }));
    EXPECT_EQ(manager->launchedFrom("org.example.tamvik"), "TamvikViewController");
    EXPECT_EQ(manager->launchedFrom("org.example.izel"), "iZELController");
    EXPECT_EQ(manager->launchedFrom("org.example.other"), "");
    EXPECT_EQ(manager->launchedFrom(""), "");
}

// The environment variable wins when set. Otherwise three steps up from this source file, through
// tests/host and tests, reach the root; that needs __FILE__ to be an absolute path, and moving
// this file to another depth means changing the number of steps.
juce::File sourceTree()
{
    const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
    return fromTestRun != nullptr
               ? juce::File(fromTestRun)
               : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

TEST(DeviceCatalogue, BundleCatalogueReadsWithEveryCategoryAndTheHostsOwnMachines)
{
    const auto file = sourceTree().getChildFile("resources/initialDevices.plist");
    ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
    const OVDeviceManager manager(file);
    EXPECT_EQ(manager.categorizedDeviceList().size(), 11u);
    // In the bundled file the place of each record must agree with its own type; otherwise it
    // would move to another category when refreshMyDeviceList sorts it.
    for (size_t type = 0; type < manager.categorizedDeviceList().size(); ++type)
        for (const auto& record : manager.categorizedDeviceList()[type])
            EXPECT_EQ(record->deviceType(), static_cast<int>(type)) << record->deviceClass();
    // The host's own machines: each must be protected from deletion, limited to one on the
    // surface, and have a detailed description in which a line break was decoded.
    for (const char* className : { "VorthelVSController", "MasterOutputController", "TransportViewController" })
    {
        const auto record = manager.deviceDataForClassName(className);
        ASSERT_NE(record, nullptr) << className;
        EXPECT_TRUE(record->isNeverDelete()) << className;
        EXPECT_EQ(record->numOnTableLimit(), 1) << className;
        EXPECT_TRUE(record->detailedDescription().contains("\n")) << className;
    }
    // The partner classes are named in code and their records in the resource file, so a rename
    // has to be made in both.
    for (const auto* partner : OVDeviceManager::partnerClasses)
        EXPECT_NE(manager.deviceDataForClassName(partner), nullptr) << partner;
}

TEST(DeviceCatalogue, ValuesOfTheWrongKindAreTakenAsMissing)
{
    const auto file = sourceTree().getChildFile("tests/fuzz/xml/catalogue-wrong-shapes.plist");
    ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
    const auto manager = OVDeviceManager::fromText(file.loadFileAsString());
    ASSERT_EQ(manager->deviceList().size(), 2u);
    // The first record keeps its place although its values have the wrong kinds; each such value
    // falls back to the default that a missing key would give.
    const auto& odd = *manager->deviceList().front();
    EXPECT_TRUE(odd.deviceClass().isEmpty());
    EXPECT_EQ(odd.deviceType(), 0);
    EXPECT_FALSE(odd.isNeverDelete());
    EXPECT_TRUE(odd.detailedDescription().isEmpty());
    // The category that was not a list is passed over; the extra ones are kept but never listed by type.
    EXPECT_EQ(manager->categorizedDeviceList().size(), 13u);
    EXPECT_EQ(manager->refreshMyDeviceList().size(), 11u);
}

TEST(DeviceCatalogue, TheCorpusOfOutsideFilesIsReadWithoutACrash)
{
    const auto corpus = sourceTree().getChildFile("tests/fuzz/xml");
    ASSERT_TRUE(corpus.isDirectory()) << corpus.getFullPathName();
    int seen = 0;
    // Looks in this directory alone, not below it, so a new sample has to be put directly here to
    // be tried.
    for (const auto& file : corpus.findChildFiles(juce::File::findFiles, false, "*.plist"))
    {
        SCOPED_TRACE(file.getFileName());
        const auto manager = OVDeviceManager::fromText(file.loadFileAsString());
        for (const auto& record : manager->deviceList())
            (void) record->getDict();
        EXPECT_EQ(manager->refreshMyDeviceList().size(), 11u);
        ++seen;
    }
    // An empty directory or a changed file pattern would let the loop pass without reading
    // anything, so at least four files must have been seen.
    EXPECT_GT(seen, 3);
}

// Just the last extension is removed, so Bass.tar.gz becomes Bass.tar. A dot at the start of the
// name does not begin an extension, which keeps .hidden whole.
TEST(StringHelpers, Basename)
{
    EXPECT_EQ(StringHelpers::getBasenameFromPath("/a/b/Bass.vortbank"), "Bass");
    EXPECT_EQ(StringHelpers::getBasenameFromPath("Bass.tar.gz"), "Bass.tar");
    EXPECT_EQ(StringHelpers::getBasenameFromPath("/a/b/NoExtension"), "NoExtension");
    EXPECT_EQ(StringHelpers::getBasenameFromPath("/a/.hidden"), ".hidden");
}

TEST(StringHelpers, WhitespaceGlobsLeaveNoEmptyItems)
{
    // Joining with a bar makes an empty item visible: one left by the leading spaces would put a
    // bar before "one".
    EXPECT_EQ(StringHelpers::componentsSeparatedByWhitespaceGlobs("  one\t two\n\nthree  ").joinIntoString("|"),
              "one|two|three");
    EXPECT_TRUE(StringHelpers::componentsSeparatedByWhitespaceGlobs(" \t\n ").isEmpty());
    EXPECT_TRUE(StringHelpers::componentsSeparatedByWhitespaceGlobs("").isEmpty());
}

TEST(StringHelpers, UrlEncodeWorksOnUtf8Bytes)
{
    // The two bytes C3 A9 form a single character but are escaped one by one. CharPointer_UTF8
    // tells juce::String how to decode them, as a plain literal is expected to be ASCII.
    EXPECT_EQ(StringHelpers::urlencode(juce::CharPointer_UTF8("a b/\xc3\xa9")), "a+b%2F%C3%A9");
    EXPECT_EQ(StringHelpers::urlencode("Az09-._~"), "Az09-._~");
    // The plus sign must be escaped because a plain one stands for a space.
    EXPECT_EQ(StringHelpers::urlencode("%&+=\x7f"), "%25%26%2B%3D%7F");
}

TEST(ListHelpers, RandomObjectTakesTheRandomNumberModuloTheCount)
{
    const std::vector<int> list{ 10, 20, 30 };
    std::uint32_t next = 0;
    // Captured by reference, so each new value of next is what the following call draws.
    const auto random = [&next] { return next; };
    // An empty list gives a null pointer, before any modulo by a count of 0 could happen.
    EXPECT_EQ(StringHelpers::randomObject(std::vector<int>{}, random), nullptr);
    // 7 mod 3 is 1, which picks the second item.
    next = 7;
    EXPECT_EQ(*StringHelpers::randomObject(list, random), 20);
    next = 0xFFFFFFFFu; // 4294967295 mod 3 is 0
    EXPECT_EQ(*StringHelpers::randomObject(list, random), 10);
}

} // namespace
