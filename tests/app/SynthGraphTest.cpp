/*
 * Renders the synth graph block by block without a device and checks its sound, metering,
 * transport, metronome and preset files. Each render loop advances a manual clock by one block
 * before asking the graph for audio, so time and sound move together. The preset tests go through
 * the synth machine to the store on disk, and compare the files and bank lists before and after.
 * Failures are provoked by a missing folder or file, by bad input, or by a file layer with global
 * fault switches that must be reset around each use.
 */
#include "app/SynthGraph.h"
#include "tests/app/AppClicks.h"
#include "tests/app/AppTestStore.h"

#include "platform/Clock.h"
#include "platform/StoragePaths.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetManager.h"
#include "tests/synth/presets/PresetStoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

constexpr int graphBlockSize = 512;

/** A panel that counts the master's meter-ready messages. */
struct MeterPanel : MachinePanel
{
    void handleMessages(const juce::MidiBuffer& messages) override
    {
        for (const auto metadata : messages)
            if (metadata.getMessage().isMidiChannelMetaEvent())
                ++meterMessages;
    }
    int meterMessages = 0;
};

class SynthGraphTest : public ::testing::Test
{
protected:
    /** Renders blocks as the device does; returns the peak of the output. */
    float renderBlocks(int count)
    {
        float peak = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            // One block is 512 frames, about 11.6 ms at 44100 Hz.
            clock.advance(graphBlockSize / engineSampleRate);
            buffer.clear();
            graph.renderCycle(buffer);
            peak = std::max(peak, buffer.getMagnitude(0, graphBlockSize));
            juce::MidiBuffer drained;
            // The queue is emptied after each block into a fresh buffer, so the panel counts each
            // message once. The test passes the messages on itself, in place of an interface
            // thread.
            graph.getMaster().getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, 1 << 20);
            panel.handleMessages(drained);
        }
        return peak;
    }

    /** The first block asks the preset store for the selected preset, which a loader thread reads while
        the instrument stays silent; render until it is in place. */
    void renderUntilTheInstrumentIsReady()
    {
        // Rendering has to go on while waiting, since a block is what requests the preset. The
        // limit turns a load that never finishes into a failure instead of a hang.
        for (int attempt = 0; attempt < 100000 && graph.getInstrument().isProcessLocked(); ++attempt)
        {
            renderBlocks(1);
            // Gives the loader thread a chance to run between blocks.
            std::this_thread::yield();
        }
        // A fatal assertion leaves only this helper; the calling test carries on after it.
        ASSERT_FALSE(graph.getInstrument().isProcessLocked());
        renderBlocks(1);
    }

    // The storage paths and the clock come before the graph, so it is built with the test's store
    // and time already in place.
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    SynthGraph graph;
    MeterPanel panel;
    juce::AudioBuffer<float> buffer{ 2, graphBlockSize };
};

TEST_F(SynthGraphTest, ANotePlayedIntoTheGraphIsHeardAndMetered)
{
    graph.getMaster().registerPanel(&panel);
    EXPECT_LT(renderBlocks(10), 1.0e-6f); // silence before any note
    renderUntilTheInstrumentIsReady();

    graph.playMidi(MidiMessage::noteOn(1, 60, std::uint8_t(110)));
    // 40 blocks are 20480 frames, a little under half a second of the held note.
    const float peak = renderBlocks(40);
    EXPECT_GT(peak, 0.01f);
    EXPECT_LE(peak, 2.0f);
    EXPECT_GT(graph.getMaster().rmsLeft.load(), 0.001f);
    EXPECT_GT(graph.getMaster().rmsRight.load(), 0.001f);
    // One message every third block gives about 13 in 40 blocks, so 10 leaves some slack.
    EXPECT_GE(panel.meterMessages, 10); // about one every third block

    graph.playMidi(MidiMessage::noteOff(1, 60));
    // 400 blocks are 204800 frames, about 4.6 s. Their peak is ignored, because the tail is still
    // sounding in them; only the four blocks after them must be quiet.
    renderBlocks(400); // a few seconds for the release and the delay to die away
    EXPECT_LT(renderBlocks(4), 0.001f);
    // The panel is declared after the graph and so is destroyed first. Unregistering keeps the
    // master from holding a pointer to a dead panel.
    graph.getMaster().unregisterPanel(&panel);
}

TEST_F(SynthGraphTest, TheTransportRunsFirstAndTheMachinesFollowIt)
{
    graph.getTransport().play(0);
    renderBlocks(10);
    // After ten blocks the current range is that of the tenth, which starts once nine blocks have
    // passed: 9 * 512 = 4608 frames, and 4608 * 8 * 120 / 44100 is about 100.31.
    EXPECT_NEAR(graph.getTransport().getCurrentBlockRange().start, 9 * 512 * 8.0 * 120.0 / 44100.0, 1e-6);
    EXPECT_EQ(graph.getSynthMachine().getTransport(), &graph.getTransport());
}

/** The graph made with the click files in its bundle. */
class SynthGraphClicks : public ::testing::Test
{
protected:
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    // Must stand before the graph, so the click files exist when the graph is made.
    appclicks::ScopedClickFiles clickFiles;
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    SynthGraph graph;
};

TEST_F(SynthGraphClicks, TheMetronomeReachesTheGraphsOutputOnEveryBeat)
{
    auto& transport = graph.getTransport();
    // Checked first, because missing click sounds would otherwise show up only later as beats
    // without clicks.
    ASSERT_EQ(transport.getNumClickSounds(), 2);
    transport.setClickOn(true);
    transport.play(0.0);
    constexpr int beats = 5;
    std::vector<float> left;
    juce::AudioBuffer<float> buffer(2, graphBlockSize);
    // Whole blocks are rendered, so the last may run past the final beat; the search below stops
    // at the exact frame count.
    while (int(left.size()) < beats * appclicks::framesPerBeat)
    {
        clock.advance(graphBlockSize / engineSampleRate);
        buffer.clear();
        graph.renderCycle(buffer);
        left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + graphBlockSize);
        // Both channels must match exactly. The block is already appended to left, so its size
        // less one block plus i is the frame's place in the whole run: in the second block, i = 3
        // gives 1024 - 512 + 3 = 515.
        for (int i = 0; i < graphBlockSize; ++i)
            ASSERT_EQ(buffer.getSample(1, i), buffer.getSample(0, i))
                << "frame " << left.size() - graphBlockSize + size_t(i);
    }
    const auto clicks = appclicks::findClicks(left, 0, beats * appclicks::framesPerBeat);
    appclicks::expectClicksOnTheBeats(clicks, 0, beats);
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

/** The machine's preset helpers reach the real preset store through the instrument. */
class SynthGraphPresets : public ::testing::Test
{
protected:
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    SynthGraph graph;
};

TEST_F(SynthGraphPresets, AUserPresetSavedThroughTheMachineLandsInMyPresetsAndTravelsAsABankFile)
{
    auto& machine = graph.getSynthMachine();
    ASSERT_TRUE(machine.saveUserPreset("Keys", "Mine").wasOk());
    EXPECT_TRUE(machine.getBankNames().contains("MyPresets"));

    const auto bankFile = storeRoot().getChildFile("MyPresets.vortbank");
    ASSERT_TRUE(machine.exportBankFile(bankFile.getFullPathName()).wasOk());
    ASSERT_TRUE(bankFile.existsAsFile());
    EXPECT_GT(bankFile.getSize(), 1060);

    ASSERT_TRUE(machine.importBankFile(bankFile.getFullPathName()).wasOk());
    EXPECT_TRUE(bankFile.existsAsFile()); // an import never removes its source
    // Looked up by name after the import instead of assuming a position. indexOf gives -1 for a
    // missing name, which must not be passed on as a bank number.
    const int bank = machine.getBankNames().indexOf("MyPresets");
    ASSERT_GE(bank, 0);
    EXPECT_TRUE(machine.getPresetNames(bank, 0).contains("Mine"));
}

TEST_F(SynthGraphPresets, AFailedExportLeavesTheFileThatWasThere)
{
    auto& machine = graph.getSynthMachine();
    auto* manager = vrtx::vrtxPresetManager::of(graph.getInstrument());
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(machine.saveUserPreset("Keys", "Lost").wasOk());
    const int userBank = manager->indexOfBank(vrtx::vrtxPresetManager::userBankName);
    // The index becomes part of the folder name below, so a bank that was not found has to stop
    // the test here.
    ASSERT_GE(userBank, 0);
    const auto userFolder = storeRoot()
                                .getChildFile("Caches")
                                .getChildFile(vrtx::vrtxFileSettings::instrumentBaseFolderName)
                                .getChildFile("save/P" + juce::String(userBank));
    // The search goes through the subfolders and takes the first match. With no match, JUCE's
    // array returns an empty File, and the move below then fails its assertion.
    const auto presetFile = userFolder.findChildFiles(juce::File::findFiles, true, "Parametres")[0];
    const auto setAside = presetFile.getSiblingFile("Parametres.aside");

    struct Case
    {
        const char* name;
        bool allBank; ///< otherwise the user bank with one parameter file missing
    };
    const Case cases[] = { { "the All bank has no folder", true }, { "a parameter file is missing", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // exportBankFile takes only a path, so the selection decides which bank is exported. The
        // All bank is the last in the list.
        manager->selectPreset(c.allBank ? manager->getNumBanks() - 1 : userBank, 0, 0, 0);
        if (!c.allBank)
        {
            ASSERT_TRUE(presetFile.moveFileTo(setAside));
        }

        const auto bankFile = storeRoot().getChildFile("Earlier.vortbank");
        // The zero and the high byte make this binary data, and sizeof also counts the closing
        // zero. A comparison as text could stop early and miss a change.
        const char earlierBytes[] = "earlier bytes\0\x01\xff";
        const juce::MemoryBlock earlier(earlierBytes, sizeof earlierBytes);
        ASSERT_TRUE(bankFile.replaceWithData(earlier.getData(), earlier.getSize()));
        EXPECT_TRUE(machine.exportBankFile(bankFile.getFullPathName()).failed());

        juce::MemoryBlock after;
        EXPECT_TRUE(bankFile.loadFileAsData(after));
        EXPECT_TRUE(after == earlier);
        // Looks only at the store's top folder, where the export's target lies.
        EXPECT_TRUE(storeRoot().findChildFiles(juce::File::findFiles, false, ".Earlier*").isEmpty())
            << "no temporary file left beside it";
        if (!c.allBank)
        {
            // Puts the parameter file back, so the user bank is whole again for whatever follows.
            ASSERT_TRUE(setAside.moveFileTo(presetFile));
        }
    }
}

/** The file layer fails as a full disk does while a test holds this. */
class FaultyDisk
{
public:
    // The fault switches are global. Resetting on entry drops what an earlier user left, and
    // resetting on exit keeps a fault from reaching later tests.
    FaultyDisk() { vrtx::testing::FileFaults::reset(); }
    ~FaultyDisk() { vrtx::testing::FileFaults::reset(); }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

private:
    // As a member, the replaced file factory is held for exactly as long as this object lives.
    vrtx::ScopedFileIOFactory factory{ &vrtx::testing::FaultyFileIO::make };
};

TEST_F(SynthGraphPresets, AFailedExportReachesTheMachinesCallerAndKeepsTheFile)
{
    using vrtx::testing::FileFaults;
    auto& machine = graph.getSynthMachine();
    auto* manager = vrtx::vrtxPresetManager::of(graph.getInstrument());
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(machine.saveUserPreset("Keys", "Kept").wasOk());
    manager->selectPreset(manager->indexOfBank(vrtx::vrtxPresetManager::userBankName), 0, 0, 0);

    struct Case
    {
        const char* name;
        // A function rather than a value, because the fault must be set after FaultyDisk is made:
        // its constructor would clear anything set earlier.
        std::function<void()> fault;
    };
    const Case cases[] = {
        { "the disk fills up during the writes", [] { FileFaults::bytesLeftOnDisk = 10; } },
        // The bytes sit in the file's buffer until the close: only the close sees the disk is full.
        { "the close cannot finish the file", [] { FileFaults::failFinish = true; } },
        { "the finished file cannot be put in place", [] { FileFaults::failReplace = true; } },
    };
    const auto bankFile = storeRoot().getChildFile("Full.vortbank");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(bankFile.replaceWithText("earlier"));
        // Declared outside the inner block, so the result survives while the faults end before the
        // files are inspected.
        juce::Result exported = juce::Result::ok();
        {
            FaultyDisk disk;
            c.fault();
            exported = machine.exportBankFile(bankFile.getFullPathName());
        }
        EXPECT_TRUE(exported.failed());
        // The caller must learn which file failed, so the message has to name it.
        EXPECT_TRUE(exported.getErrorMessage().contains("Full.vortbank")) << exported.getErrorMessage();
        EXPECT_EQ(bankFile.loadFileAsString(), "earlier");
        EXPECT_TRUE(storeRoot().findChildFiles(juce::File::findFiles, false, ".Full*").isEmpty());
    }
    // A fresh FaultyDisk has no fault set, so this export shows that the failures above came from
    // the faults and not from the replaced layer.
    FaultyDisk healthy;
    EXPECT_TRUE(machine.exportBankFile(bankFile.getFullPathName()).wasOk()) << "the same layer, no fault";
    EXPECT_NE(bankFile.loadFileAsString(), "earlier");
}

TEST_F(SynthGraphPresets, AFailedSaveOrImportReachesTheMachinesCaller)
{
    using vrtx::testing::FileFaults;
    auto& machine = graph.getSynthMachine();
    ASSERT_TRUE(machine.saveUserPreset("Keys", "Before").wasOk());
    const auto bankFile = storeRoot().getChildFile("User.vortbank");
    // Exported while the disk still works, so the failed import below cannot be blamed on a bad
    // bank file.
    ASSERT_TRUE(machine.exportBankFile(bankFile.getFullPathName()).wasOk());

    {
        FaultyDisk disk;
        // With no bytes left, the first byte written is already too many.
        FileFaults::bytesLeftOnDisk = 0;
        EXPECT_TRUE(machine.saveUserPreset("Keys", "NoRoom").failed());
        EXPECT_TRUE(machine.importBankFile(bankFile.getFullPathName()).failed()) << "no room for the bank";
    }
    // Asked after the faults have ended, so the answer reflects what the failed save left behind
    // and not a failing file layer.
    EXPECT_FALSE(machine.userPresetExists("Keys", "NoRoom"));
    EXPECT_TRUE(machine.userPresetExists("Keys", "Before")) << "the user bank is as it was";

    EXPECT_TRUE(
        machine.importBankFile(storeRoot().getChildFile("missing.vortbank").getFullPathName()).failed());
    const auto garbage = storeRoot().getChildFile("Garbage.vortbank");
    ASSERT_TRUE(garbage.replaceWithText("not a bank file at all"));
    EXPECT_TRUE(machine.importBankFile(garbage.getFullPathName()).failed());
    // Neither the missing file nor the garbage may cost the user a preset that was already there.
    EXPECT_TRUE(machine.userPresetExists("Keys", "Before"));
}

} // namespace
} // namespace orvane
