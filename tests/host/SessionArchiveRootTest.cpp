/*
 * Packs an open session into an archive and unpacks it again through a session store whose
 * delegate is a root controller. The fixture joins the two both ways and points the root at
 * scratch folders; openSongWithSampler() then gives the song a panel that names a sample and a
 * preset to pack. On unpacking, the machine class's moveFilesToDocsDir hook takes the sample out
 * of the new session folder, and its result decides whether that folder stays. The remaining tests
 * check that a failure leaves no archive or half-made session behind.
 */
#include "app/orvaneViewController.h"
#include "host/MachineViewPictures.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "sessions/SessionArchive.h"
#include "sessions/SessionManager.h"
#include "tests/host/SessionRootFixture.h"
#include "tests/support/FileFaultSweep.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using namespace sessiontest;

constexpr const char* samplerName = "SampleMachine";

/** A machine that plays a sample kept in the documents folder and a preset kept beside it. */
class SamplePanel final : public MachineViewController
{
public:
    // The view is asked for at once because openSongWithSampler() uses machineView() as soon as
    // the panel is added.
    explicit SamplePanel(int bufferSize) : MachineViewController(bufferSize) { view(); }
    juce::StringArray pathsToFilesNeedZipping() const override { return files; }
    void willZipSession() override { ++told; }
    juce::StringArray files;
    // Counts the calls, so a test can require exactly one for each packing.
    int told = 0;

protected:
    void loadView() override
    {
        setView(std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200)));
    }
};

/** The session root that also knows the sample machine, whose class moves its sample out of an unpacked
    session into the documents folder. */
class ArchiveRoot final : public orvaneViewController
{
public:
    // The store is held by address, so it must outlive this root; the fixture declares it first.
    ArchiveRoot(SessionManager& store, juce::File documentsFolder) : documents(std::move(documentsFolder))
    {
        setSessionManager(&store);
        onSessionProblems = [this](const juce::StringArray& lines) { said.addArray(lines); };
    }

    std::optional<MachineClass> machineClassNamed(const juce::String& name) override
    {
        if (name != samplerName)
            return std::nullopt;
        auto made = kind<SamplePanel, StereoMachine>(samplerName);
        // The hook keeps this, so the class it is set on must not be used after the root has gone.
        made.moveFilesToDocsDir = [this](const SessionMachineEntry& entry, const juce::File& folder)
        {
            // Noted before the file is looked for, so a move that fails still shows that the hook
            // was called.
            movedFor.add(entry.machineType);
            const auto sample = folder.getChildFile("kick.wav");
            if (!sample.existsAsFile())
                return juce::Result::fail("kick.wav is not in the session");
            // A move, not a copy: the sample must no longer be in the unpacked folder afterwards.
            return sample.moveFileTo(documents.getChildFile("kick.wav"))
                       ? juce::Result::ok()
                       : juce::Result::fail("kick.wav could not be moved");
        };
        return made;
    }

    juce::File documents;
    juce::StringArray movedFor;
    // Lines pile up over a whole test; clear them before counting what a later step says.
    juce::StringArray said;
};

class SessionArchiveRoot : public ::testing::Test
{
protected:
    SessionArchiveRoot()
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        (void)scratch.file("Sessions").createDirectory();
        (void)documents.createDirectory();
        (void)temporary.createDirectory();
        // Linked here and not in the store's initializer, because the root is built after the
        // store and needs it.
        store.setDelegate(&root);
        root.setArchiveFolders(temporary, documents);
    }

    /** The open session "Song" with one sample machine that reports a sample and a preset. */
    SamplePanel& openSongWithSampler()
    {
        // The packing call takes no session, so the song must be made current before anything is
        // packed.
        song = store.createSessionWithName("Song");
        store.setCurrentSession(song);
        // The cast holds because machineClassNamed() builds a SamplePanel for this name.
        auto& panel = static_cast<SamplePanel&>(root.addMachineOfClass(*root.machineClassNamed(samplerName)));
        panel.machineView()->setSurfacePosition(3);
        EXPECT_TRUE(documents.getChildFile("kick.wav").replaceWithText("the kick's samples"));
        const auto preset = scratch.file("Presets/Kit.plist");
        EXPECT_TRUE(preset.getParentDirectory().createDirectory());
        EXPECT_TRUE(preset.replaceWithText("<plist/>"));
        // A sample is found in the documents folder by its name, wherever the panel says it was.
        panel.files = { "/elsewhere/kick.wav", preset.getFullPathName() };
        return panel;
    }

    // Members are built in this order and destroyed in reverse: JUCE stands before everything
    // else, the scratch folder before the paths taken from it, and the store before the root that
    // points to it.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    ::testsupport::ScratchFolder scratch;
    juce::File documents = scratch.file("Documents");
    juce::File temporary = scratch.file("tmp");
    platform::UserDefaults defaults{ scratch.file("defaults.plist") };
    SessionManager store{ { scratch.file("Sessions"), scratch.file("Demos"), scratch.file("Templates"),
                            scratch.file("Loops"), scratch.file("bundle") },
                          defaults };
    ArchiveRoot root{ store, documents };
    SessionPtr song;
};

TEST_F(SessionArchiveRoot, packingThroughTheStoreTakesThePanelsFilesAndUnpackingPutsThemBack)
{
    auto& panel = openSongWithSampler();
    const auto archive = store.zipSessionWithProgressView(nullptr);
    ASSERT_EQ(archive, temporary.getChildFile("Song.ov")) << root.said.joinIntoString("\n");
    EXPECT_EQ(panel.told, 1);
    EXPECT_FLOAT_EQ(root.zipProgress(), 1.0f);
    EXPECT_EQ(root.lastArchive(), archive);

    juce::StringArray names;
    ASSERT_TRUE(SessionArchive::listEntries(archive, names).wasOk());
    EXPECT_TRUE(names.contains("session.plist")) << names.joinIntoString(",");
    EXPECT_TRUE(names.contains("kick.wav"));
    EXPECT_TRUE(names.contains("Kit.plist"));

    // With the original deleted, a sample found here later can only have come out of the archive.
    ASSERT_TRUE(documents.getChildFile("kick.wav").deleteFile());
    const auto folder = store.unzipSessionWithPath(archive.getFullPathName());
    ASSERT_NE(folder, juce::File()) << root.said.joinIntoString("\n");
    // "Song" is still in the store, so the unpacked session takes another name.
    EXPECT_EQ(folder.getFileName(), "Song Copy");
    EXPECT_EQ(root.movedFor, juce::StringArray({ samplerName }));
    EXPECT_EQ(documents.getChildFile("kick.wav").loadFileAsString(), "the kick's samples");
    EXPECT_FALSE(folder.getChildFile("kick.wav").exists())
        << "the machine moved it to where it keeps samples";
    EXPECT_EQ(folder.getChildFile("Kit.plist").loadFileAsString(), "<plist/>");
}

TEST_F(SessionArchiveRoot, aMachineThatCannotPlaceItsFilesLeavesNoHalfMadeSession)
{
    auto& panel = openSongWithSampler();
    // The archive is still made without the sample; it is the hook's failed result that makes
    // unpacking give up.
    panel.files.clear(); // the sample is not packed
    const auto archive = store.zipSessionWithProgressView(nullptr);
    ASSERT_TRUE(archive.existsAsFile());
    EXPECT_EQ(store.unzipSessionWithPath(archive.getFullPathName()), juce::File());
    EXPECT_FALSE(scratch.file("Sessions/Song Copy").exists());
    EXPECT_EQ(root.said.size(), 1);
}

TEST_F(SessionArchiveRoot, aSaveBeforePackingThatFailsPacksNothingAndIsSaidOnce)
{
    openSongWithSampler();
    // A known text stands in for the last save, so the end of the test can tell that the failed
    // save did not touch it.
    ASSERT_TRUE(song->folder().getChildFile("session.plist").replaceWithText("<plist/>"));
    testsupport::FileFaults faults;
    // Set after the song and its files are written, since those writes need room on the disk.
    testsupport::FileFaults::bytesLeftOnDisk = 0;

    // Packing through the store: no archive, and one line saying why.
    EXPECT_EQ(store.zipSessionWithProgressView(nullptr), juce::File());
    EXPECT_EQ(root.said.size(), 1) << root.said.joinIntoString("\n");
    EXPECT_TRUE(root.said.joinIntoString("\n").contains("session.plist")) << root.said.joinIntoString("\n");

    // The export's own packing: the failure is answered for its screen to show, not said a second time.
    root.said.clear();
    SessionArchive::Sources sources;
    // Here the reason comes back in the result, so said must stay empty or the player would be
    // told twice.
    const auto taken = root.archiveSources(*song, sources);
    EXPECT_TRUE(taken.failed());
    EXPECT_TRUE(taken.getErrorMessage().isNotEmpty());
    EXPECT_TRUE(root.said.isEmpty()) << root.said.joinIntoString("\n");

    EXPECT_EQ(song->folder().getChildFile("session.plist").loadFileAsString(), "<plist/>");
    EXPECT_EQ(temporary.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(SessionArchiveRoot, aFactorySessionOrNoSessionPacksNothing)
{
    // No session has been made current, so the answer is an empty file and the temporary folder
    // gets nothing.
    EXPECT_EQ(store.zipSessionWithProgressView(nullptr), juce::File());
    EXPECT_EQ(temporary.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

} // namespace
} // namespace orvane
