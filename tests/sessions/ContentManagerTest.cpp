#include "sessions/ContentManager.h"

#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace orvane
{
namespace
{

struct RecordingPanel : ContentManagerPresetDelegate
{
    void setPreset(const juce::var& preset, const juce::var& context) override
    {
        presets.add(preset);
        contexts.add(context);
    }
    bool answersPresetXML() const override { return takesXml; }
    void setPresetXML(const juce::XmlElement& element, const juce::var&) override
    {
        xmlTags.add(element.getTagName());
    }
    juce::var getElementsForPreset(const juce::var& preset) override
    {
        asked.add(preset);
        return {};
    }

    bool takesXml = true;
    juce::Array<juce::var> presets, contexts, asked;
    juce::StringArray xmlTags;
};

juce::var presetWith(const char* key, int value)
{
    juce::var d(new juce::DynamicObject());
    d.getDynamicObject()->setProperty(key, value);
    return d;
}

class PresetStore : public ::testing::Test
{
protected:
    PresetStore()
    {
        (void)root.createDirectory();
        folders.bundle = root.getChildFile("Bundle");
        folders.documents = root.getChildFile("Documents");
        folders.appSupport = root.getChildFile("Data");
        folders.caches = root.getChildFile("Caches");
        folders.openSessionFolder = [this] { return openSession; };
        for (const auto& f : { folders.bundle, folders.documents, folders.appSupport })
            (void)f.createDirectory();
        store = std::make_unique<ContentManager>(folders);
    }
    ~PresetStore() override { root.deleteRecursively(); }

    static void write(const juce::File& file, const juce::String& text = "x")
    {
        (void)file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText(text));
    }

    juce::File root = juce::File::createTempFile("presets");
    ContentManager::Folders folders;
    juce::File openSession;
    std::unique_ptr<ContentManager> store;
};

TEST_F(PresetStore, FactoryListsCountCompanionsAndUserListsCountSaves)
{
    write(store->factoryPresetPath("Drums").getChildFile("Bass.plist"));
    write(store->factoryPresetPath("Drums").getChildFile("Bass.xpm"));
    EXPECT_EQ(store->factoryPresetsForMachine("Drums"), juce::StringArray({ "Bass", "Bass" }));

    ASSERT_TRUE(store->savePreset(presetWith("a", 1), "Drums", "Lead").wasOk());
    ASSERT_TRUE(store->savePreset(presetWith("a", 2), "Drums", "Lead").wasOk());
    EXPECT_EQ(store->userPresetsForMachine("Drums"), juce::StringArray({ "Lead" }));

    RecordingPanel panel;
    store->loadPresetNamed("Lead", panel, "Drums", false);
    ASSERT_EQ(panel.presets.size(), 1);
    EXPECT_EQ(int(panel.presets[0]["a"]), 2);
    EXPECT_EQ(panel.contexts[0]["presetName"].toString(), "Lead");
    EXPECT_FALSE(bool(panel.contexts[0]["isFactory"]));
}

TEST_F(PresetStore, AFailedOrRefusedSaveListsNothing)
{
    write(folders.appSupport.getChildFile("Machines"), "a file in the way");
    EXPECT_FALSE(store->savePreset(presetWith("a", 1), "Drums", "Lead").wasOk());
    EXPECT_TRUE(store->userPresetsForMachine("Drums").isEmpty());
    for (const char* name : { "", "..", "../../Escaped", "a/b" })
    {
        const auto result = store->savePreset(presetWith("a", 1), "Keys", name);
        EXPECT_FALSE(result.wasOk()) << name;
        EXPECT_FALSE(result.getErrorMessage().isEmpty()) << name;
    }
    EXPECT_FALSE(store->savePreset(presetWith("a", 1), "../Keys", "Lead").wasOk());
    EXPECT_TRUE(store->userPresetsForMachine("Keys").isEmpty());
    EXPECT_FALSE(root.getChildFile("Escaped.plist").exists());
}

TEST_F(PresetStore, DeletingAndPickingAtRandom)
{
    for (const char* name : { "A", "B", "C" })
        ASSERT_TRUE(store->savePreset(presetWith("a", 1), "Drums", name).wasOk());
    juce::Random random(42);
    EXPECT_EQ(store->getRandomPreset("Drums", { "A", "B", "C" }, false, random), "");
    EXPECT_EQ(store->getRandomPreset("Drums", { "A", "C" }, false, random), "B");
    EXPECT_TRUE(
        store->userPresetsForMachine("Drums").contains(store->getRandomPreset("Drums", {}, false, random)));

    ASSERT_TRUE(store->deletePresetForMachine("Drums", 1).wasOk());
    EXPECT_EQ(store->userPresetsForMachine("Drums"), juce::StringArray({ "A", "C" }));
    EXPECT_FALSE(store->userPresetPath("Drums").getChildFile("B.plist").exists());
    EXPECT_FALSE(store->deletePresetForMachine("Drums", 5).wasOk());
    EXPECT_FALSE(store->deletePresetForMachine("Drums", -1).wasOk());
}

TEST_F(PresetStore, CompanionDocumentsGoOnlyToPanelsThatTakeThem)
{
    write(store->factoryPresetPath("Drums").getChildFile("Kit.xpm"), "<kit/>");
    RecordingPanel panel;
    store->loadPresetNamed("Kit", panel, "Drums", true);
    EXPECT_TRUE(panel.presets.isEmpty());
    EXPECT_EQ(panel.xmlTags, juce::StringArray({ "kit" }));
    panel.takesXml = false;
    store->loadPresetNamed("Kit", panel, "Drums", true);
    EXPECT_EQ(panel.xmlTags.size(), 1);

    store->elementsForPreset("Missing", panel, "Drums", true);
    ASSERT_EQ(panel.asked.size(), 1);
    EXPECT_TRUE(panel.asked[0].isVoid());
}

TEST_F(PresetStore, ElementPathsAreStoredAndResolvedInTheirOrder)
{
    write(folders.documents.getChildFile("kick.wav"));
    write(folders.bundle.getChildFile("samples/snare.wav"));
    EXPECT_EQ(store->elementNameFromFullPath(folders.documents.getChildFile("kick.wav").getFullPathName()),
              "/kick.wav");
    EXPECT_EQ(
        store->elementNameFromFullPath(folders.bundle.getChildFile("samples/snare.wav").getFullPathName()),
        "/samples/snare.wav");
    EXPECT_EQ(store->elementNameFromFullPath(
                  "/private" + folders.bundle.getChildFile("samples/snare.wav").getFullPathName()),
              "/samples/snare.wav");
    EXPECT_EQ(store->elementNameFromFullPath("/elsewhere/a.wav"), "");

    EXPECT_EQ(store->fullPathForElement("/kick.wav"), folders.documents.getChildFile("kick.wav"));
    EXPECT_EQ(store->fullPathForElement("bundle/samples/snare.wav"),
              folders.bundle.getChildFile("samples/snare.wav"));
    // The bundle comes first for the same relative path.
    write(folders.bundle.getChildFile("kick.wav"));
    EXPECT_EQ(store->fullPathForElement("/kick.wav"), folders.bundle.getChildFile("kick.wav"));
    // Then the open session's samples.
    openSession = root.getChildFile("Data/Sessions/Song");
    write(openSession.getChildFile("samples/loop.wav"));
    EXPECT_EQ(store->fullPathForElement("loop.wav"), openSession.getChildFile("samples/loop.wav"));
    EXPECT_EQ(store->fullPathForElement("/nothing.wav"), juce::File());
}

TEST_F(PresetStore, ElementPathsThatLeaveTheirRootAreMissing)
{
    write(root.getChildFile("secret.txt"));
    write(folders.documents.getChildFile("a/b.wav"));
    for (const char* element :
         { "../secret.txt", "/../secret.txt", "bundle/../secret.txt", "a/../../secret.txt", "..", "/", "" })
        EXPECT_EQ(store->fullPathForElement(element), juce::File()) << element;
    EXPECT_EQ(store->fullPathForElement("a/./x/../b.wav"), folders.documents.getChildFile("a/b.wav"));
}

TEST_F(PresetStore, SamplesAreListedAndFoundByName)
{
    for (const char* name : { "Kick.WAV", "song.mid", "pad.wv", "notes.txt" })
        write(folders.documents.getChildFile(name));
    EXPECT_EQ(store->userSamples(), juce::StringArray({ "Kick.WAV", "pad.wv", "song.mid" }));
    write(folders.bundle.getChildFile("samples/Drums/Kit 1/Clap.wav"));
    EXPECT_EQ(store->deepSearchBundlePathForElement("/x/clap.WAV"),
              folders.bundle.getChildFile("samples/Drums/Kit 1/Clap.wav"));
    EXPECT_EQ(store->deepSearchBundlePathForElement("none.wav"), juce::File());
}

TEST_F(PresetStore, ABackupRoundTripsAndAFailedImportChangesNothing)
{
    write(folders.appSupport.getChildFile("Sessions/Song/session.plist"), "mine");
    ASSERT_TRUE(store->exportAllUserContent().wasOk());
    EXPECT_EQ(folders.documents.getChildFile("dev/Sessions/Song/session.plist").loadFileAsString(), "mine");

    write(folders.appSupport.getChildFile("Sessions/Song/session.plist"), "changed");
    write(folders.appSupport.getChildFile("extra.txt"));
    ASSERT_TRUE(store->importAllUserContent().wasOk());
    EXPECT_EQ(folders.appSupport.getChildFile("Sessions/Song/session.plist").loadFileAsString(), "mine");
    EXPECT_FALSE(folders.appSupport.getChildFile("extra.txt").exists());

    // A backup with an entry that cannot be copied leaves the data as it was.
    write(folders.appSupport.getChildFile("Sessions/Song/session.plist"), "newer");
    ASSERT_EQ(::symlink("/nonexistent/target",
                        folders.documents.getChildFile("dev/broken").getFullPathName().toRawUTF8()),
              0);
    const auto result = store->importAllUserContent();
    EXPECT_FALSE(result.wasOk());
    EXPECT_FALSE(result.getErrorMessage().isEmpty());
    EXPECT_EQ(folders.appSupport.getChildFile("Sessions/Song/session.plist").loadFileAsString(), "newer");

    // No backup at all is said, not taken as an empty one.
    ASSERT_TRUE(folders.documents.getChildFile("dev").deleteRecursively());
    EXPECT_FALSE(store->importAllUserContent().wasOk());
    EXPECT_TRUE(folders.appSupport.getChildFile("Sessions/Song/session.plist").existsAsFile());
}

} // namespace
} // namespace orvane
