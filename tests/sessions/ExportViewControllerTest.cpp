/*
 * Drives an ExportViewController through its states without a running event loop or a real archive
 * service. A test starts an export, lets the writer thread finish, runs one poll of the mixdown by
 * hand, and then plays the end of the build or upload by calling isDoneZipping and isDoneUploading
 * itself. The probe and the delegate count what the controller asks of them, while files go to a
 * scratch folder with its own tmp and Documents. The path under test runs from rendering to done,
 * with building and uploading in between for a share, and ends in failed or closing when something
 * stops it.
 */
#include "sessions/ExportViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/sessions/RenderHost.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

/** The archive step as the program runs it, with the build's end left to the test. */
class ArchiveStepProbe final : public ExportArchiveStep
{
public:
    bool isDemoSession() const override { return demo; }
    // Counts the request and reports nothing back, so the screen stays in building until the test
    // calls isDoneZipping.
    void beginBuild(ExportViewController&) override { ++builds; }
    float archiveProgress() const override { return progress; }
    // Counts the attempt even when uploadStart is a failure. The result says only whether the
    // upload could begin; how it ended comes later through isDoneUploading.
    juce::Result beginUpload(ExportViewController&) override
    {
        ++uploads;
        return uploadStart;
    }
    void cancelUpload() override { ++cancelledUploads; }
    juce::String downloadName() const override { return download; }
    juce::String download;
    bool demo = false;
    int builds = 0;
    int uploads = 0;
    int cancelledUploads = 0;
    juce::Result uploadStart = juce::Result::ok();
    // Read by the screen for the build and for the upload alike, so a test that goes through both
    // has to reset it in between.
    float progress = 0.0f;
};

// Tells a cancelled export from a finished one by counting the two calls separately.
class ScreenDelegate final : public ExportViewControllerDelegate
{
public:
    void exportViewControllerDidCancelExport(ExportViewController&) override { ++cancels; }
    void exportViewControllerDidFinishExport(ExportViewController&) override { ++finishes; }
    int cancels = 0;
    int finishes = 0;
};

class ExportScreen : public ::testing::Test
{
protected:
    ExportScreen()
    {
        (void)scratch.file("tmp").createDirectory();
        (void)scratch.file("Documents").createDirectory();
        screen.setDelegate(&delegate);
        // At 480 ticks to the beat, 3840 ticks are 8 beats, which last 4 seconds at 120 BPM. Three
        // such sequences make the 12 seconds that the status text shows as "0:12".
        for (int i = 0; i < 3; ++i)
        {
            host.transport->getSequence(i).length = 3840.0f;
            host.transport->getSequence(i).tempo = 120.0f;
        }
        host.transport->setNumSequences(3);
    }

    // Waits for the writer thread first and then polls once, so that the poll finds the rendering
    // ended. It needs an export that has already created its mixdown.
    void renderToTheEnd()
    {
        // A failed ASSERT here leaves only this helper and the calling test goes on, which is why
        // callers check the state afterwards.
        ASSERT_NE(screen.mixdown(), nullptr);
        screen.mixdown()->waitForWriter();
        screen.mixdown()->handleTimer();
    }

    // Members are built in this order and destroyed in reverse. The toolkit comes up before any
    // view exists, the manual clock before the scope that refers to it, and the screen last,
    // because it is handed the host and the step and must go before them.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    testsupport::ScratchFolder scratch{ "ivs-export" };
    testsupport::RenderHost host;
    ArchiveStepProbe step;
    ScreenDelegate delegate;
    ExportViewController screen{ host, { scratch.file("tmp"), scratch.file("Documents") }, step, "Orvane" };
};

TEST_F(ExportScreen, rendersShowsTheLengthThenTheDoneViewAndClosesOnOk)
{
    screen.setShouldUploadSession(false);
    screen.doExport(ExportViewController::renderOnly);
    EXPECT_EQ(screen.exportState(), ExportViewController::State::rendering);
    EXPECT_EQ(screen.statusText(), "Orvane.wav (0:12)");
    EXPECT_EQ(screen.cancelTitle(), "CANCEL");
    renderToTheEnd();
    EXPECT_EQ(screen.exportState(), ExportViewController::State::done);
    EXPECT_EQ(screen.doneText(), "Orvane.wav");
    EXPECT_EQ(screen.savedFilepath(), scratch.file("Documents/Orvane.wav").getFullPathName());
    EXPECT_TRUE(scratch.file("Documents/Orvane.wav").existsAsFile());
    EXPECT_EQ(step.builds, 0);
    // OK on the done view moves to closing and tells the delegate at once, with no poll in
    // between.
    screen.exportDoneOkTapped();
    EXPECT_EQ(screen.exportState(), ExportViewController::State::closing);
    EXPECT_EQ(delegate.finishes, 1);
}

TEST_F(ExportScreen, anExportIsNamedAfterTheSongAndNeverReplacesAPlayersFile)
{
    // The player's own "Take.wav", from before: it must come through every export untouched.
    ASSERT_TRUE(scratch.file("Documents/Take.wav").replaceWithText("the player's take"));
    screen.setShouldUploadSession(false);
    screen.setSongName("Take");
    juce::StringArray written;
    // Two exports under one song name: the first has to step aside for the player's file, the
    // second for the first export's file as well.
    for (int i = 0; i < 2; ++i)
    {
        screen.doExport(ExportViewController::renderOnly);
        renderToTheEnd();
        ASSERT_EQ(screen.exportState(), ExportViewController::State::done) << screen.statusText();
        const juce::File saved(screen.savedFilepath());
        EXPECT_TRUE(saved.existsAsFile());
        EXPECT_EQ(saved.getParentDirectory(), scratch.file("Documents"));
        // Only the start is compared, because the done text may carry more after the file name.
        EXPECT_TRUE(screen.doneText().startsWith(saved.getFileName()));
        written.add(saved.getFileName());
        screen.exportDoneOkTapped();
        // Takes the same controller from closing back to its idle state, so that the next round
        // can start a new export on it.
        screen.setViewState(ExportViewController::State::none);
    }
    EXPECT_EQ(written[0], "Take Copy.wav");
    // The exact second name is left open; it has to differ from the first and still be
    // recognisable as a copy of "Take".
    EXPECT_NE(written[1], written[0]) << "the second export replaced the first";
    EXPECT_TRUE(written[1].startsWith("Take Copy")) << written[1];
    EXPECT_EQ(scratch.file("Documents/Take.wav").loadFileAsString(), "the player's take");
}

TEST_F(ExportScreen, afterAnUploadTheDoneScreenSaysTheSongWasSharedAndItsDownloadName)
{
    step.download = "Take";
    screen.setSongName("Take");
    screen.doExport(ExportViewController::share);
    renderToTheEnd();
    screen.isDoneZipping();
    ASSERT_EQ(screen.exportState(), ExportViewController::State::uploading);
    juce::StringArray told;
    // Hooked up once the upload is under way, so the list holds just the closing line. That line
    // is the done text with its line break turned into " / ".
    screen.onOutcome = [&told](const juce::String& line) { told.add(line); };
    screen.isDoneUploading(true);
    ASSERT_EQ(screen.exportState(), ExportViewController::State::done);
    EXPECT_EQ(screen.doneText(), "Take.wav\n\"Take\" was shared: download it by the name \"Take\"");
    EXPECT_EQ(told, juce::StringArray("export done: Take.wav / \"Take\" was shared: download it by the name "
                                      "\"Take\""));
}

TEST_F(ExportScreen, aRefusedExportRendersNothingAndShowsWhyInFull)
{
    const juce::String why =
        "The song cannot be shared. The cloud exchange is not set up: there is no /home/player/.config/"
        "iVorthelVS/CloudSettings.plist (with endpoint, bucket, region, accessKey and secretKey) nor "
        "IVS_CLOUD_ENDPOINT and the rest in the environment";
    // Goes straight to failed with no doExport before it, so no mixdown is ever created.
    screen.refuse(why);
    EXPECT_EQ(screen.exportState(), ExportViewController::State::failed);
    EXPECT_EQ(screen.statusText(), why);
    // Every word is drawn, none under the button, and the panel stays on the screen.
    const auto* panel = screen.exportingPanel();
    const auto* label = screen.exportingStatusLabel();
    const auto* button = screen.exportingButton();
    // Stops the test before the pointers are used below.
    ASSERT_TRUE(panel != nullptr && label != nullptr && button != nullptr);
    juce::String drawn;
    for (const auto& line : label->displayedLines())
        drawn += line;
    // Wrapping breaks the text at spaces and the lines are joined without any, so spaces are taken
    // out of both sides. A word cut off or left undrawn still shows as a difference.
    EXPECT_EQ(drawn.removeCharacters(" "), why.removeCharacters(" ")) << drawn;
    // From top to bottom: the label ends above the button, the button ends inside the panel, and
    // the panel lies inside the screen's view. A long message must make the layout grow without
    // breaking this order.
    EXPECT_LE(label->frame().getBottom(), button->frame().getY());
    EXPECT_LE(button->frame().getBottom(), panel->bounds().getBottom());
    EXPECT_TRUE(screen.view().bounds().contains(panel->frame())) << panel->frame().toString();
    EXPECT_EQ(screen.cancelTitle(), "OK");
    EXPECT_EQ(screen.mixdown(), nullptr);
    EXPECT_TRUE(scratch.file("Documents").findChildFiles(juce::File::findFiles, false).isEmpty());
    // The one button acts by state: it closes a failed export, stops a rendering, and in uploading
    // dismisses the upload.
    screen.exportingCancelTapped();
    EXPECT_EQ(screen.exportState(), ExportViewController::State::closing);
}

TEST_F(ExportScreen, aShareBuildsTheArchiveWithMovingProgressThenUploadsIt)
{
    screen.doExport(ExportViewController::share);
    renderToTheEnd();
    EXPECT_EQ(screen.exportState(), ExportViewController::State::building);
    EXPECT_EQ(screen.statusText(), "Building Orvane Session file");
    EXPECT_EQ(step.builds, 1);

    step.progress = 0.4f;
    // The manual clock moves only when told to, so advancing it by one poll interval makes the
    // screen read archiveProgress again.
    clock.advance(ExportViewController::zipPollSeconds);
    EXPECT_FLOAT_EQ(screen.progress(), 0.4f);
    step.progress = 1.0f;
    clock.advance(ExportViewController::zipPollSeconds);
    EXPECT_FLOAT_EQ(screen.progress(), 1.0f);

    // Back to zero before the upload starts, so that the 0.5 seen later can only come from a poll
    // made while uploading.
    step.progress = 0.0f;
    screen.isDoneZipping();
    EXPECT_EQ(step.uploads, 1);
    EXPECT_EQ(screen.exportState(), ExportViewController::State::uploading);
    EXPECT_EQ(screen.statusText(), "Uploading Orvane Session");
    EXPECT_EQ(screen.cancelTitle(), "DISMISS");
    step.progress = 0.5f;
    clock.advance(ExportViewController::zipPollSeconds);
    EXPECT_FLOAT_EQ(screen.progress(), 0.5f) << "the upload's progress shows";

    screen.isDoneUploading(true);
    EXPECT_EQ(screen.exportState(), ExportViewController::State::done);
    EXPECT_EQ(step.builds, 1) << "an archive already made is not built again";
    EXPECT_EQ(step.uploads, 1);
}

TEST_F(ExportScreen, anUploadWithNowhereToGoSaysWhatIsMissingAndDismissStopsOne)
{
    // The upload fails to begin, so isDoneZipping itself leads to failed and the reason is
    // appended to the screen's own sentence.
    step.uploadStart = juce::Result::fail("The cloud exchange is not set up");
    screen.doExport(ExportViewController::share);
    renderToTheEnd();
    screen.isDoneZipping();
    EXPECT_EQ(screen.exportState(), ExportViewController::State::failed);
    EXPECT_EQ(screen.statusText(), "The session could not be uploaded: The cloud exchange is not set up");

    // A fresh controller, since the first one has ended in failed. It shares the step, whose
    // counts therefore run on across both.
    ExportViewController other{ host, { scratch.file("tmp"), scratch.file("Documents") }, step, "Orvane" };
    other.setDelegate(&delegate);
    step.uploadStart = juce::Result::ok();
    other.doExport(ExportViewController::share);
    other.mixdown()->waitForWriter();
    other.mixdown()->handleTimer();
    other.isDoneZipping();
    ASSERT_EQ(other.exportState(), ExportViewController::State::uploading);
    other.exportingCancelTapped();
    EXPECT_EQ(step.cancelledUploads, 1);
    // Dismissing an upload ends on the done view, unlike cancelling a rendering, which goes to
    // closing.
    EXPECT_EQ(other.exportState(), ExportViewController::State::done);
}

TEST_F(ExportScreen, aFailedUploadShowsItsOwnStateAndMessage)
{
    struct Case
    {
        bool succeeded;
        ExportViewController::State state;
    };
    for (const auto& c : { Case{ true, ExportViewController::State::done },
                           Case{ false, ExportViewController::State::failed } })
    {
        ExportViewController other{
            host, { scratch.file("tmp"), scratch.file("Documents") }, step, "Orvane"
        };
        // Puts the controller straight into uploading, because only the answer to isDoneUploading
        // matters here and no song has to be rendered.
        other.setViewState(ExportViewController::State::uploading);
        EXPECT_EQ(other.cancelTitle(), "DISMISS");
        other.isDoneUploading(c.succeeded, "the store answered 403");
        EXPECT_EQ(other.exportState(), c.state);
        if (!c.succeeded)
        {
            EXPECT_EQ(other.statusText(), "The session could not be uploaded: the store answered 403");
            EXPECT_EQ(other.cancelTitle(), "OK");
        }
    }
}

TEST_F(ExportScreen, aDemoOrNoUploadShowsTheDoneViewWithoutBuilding)
{
    // The upload setting is left alone and a share is asked for, so the demo flag alone keeps the
    // build from starting.
    step.demo = true;
    screen.doExport(ExportViewController::share);
    renderToTheEnd();
    EXPECT_EQ(screen.exportState(), ExportViewController::State::done);
    EXPECT_EQ(step.builds, 0);
}

TEST_F(ExportScreen, aShareSaysSharingIsNotAvailableHere)
{
    screen.setShouldUploadSession(false);
    screen.doExport(ExportViewController::share);
    renderToTheEnd();
    EXPECT_EQ(screen.exportState(), ExportViewController::State::done);
    // With uploading off, a share still renders and saves the song; the done text adds the reason
    // in brackets after the file name.
    EXPECT_EQ(screen.doneText(), juce::String("Orvane.wav (") + ShareComposer::notAvailableText + ")");
    EXPECT_FALSE(ShareComposer::platformComposer()->share({}).succeeded);
}

TEST(ShareComposerTrack, carriesTheSessionTheMachinesOurTagsAndTheWholeTempo)
{
    // The machine's name comes first and the fixed tags follow it. The tempo is cut to a whole
    // number, not rounded: 121.9 gives 121, not 122.
    const auto track = ShareComposer::trackFor("Song", { "Synth" }, 121.9, {});
    EXPECT_EQ(track.title, "Song");
    EXPECT_EQ(track.tags, juce::StringArray({ "Synth", "ORVANE", "KelvorOrvane", "Hazefold" }));
    EXPECT_EQ(track.tempo, 121);
}

TEST_F(ExportScreen, aCancelledRenderingClosesWithoutAFile)
{
    // 480000 ticks are 1000 beats, or 500 seconds at 120 BPM, long enough for the cancel to arrive
    // while the writer is still at work.
    host.transport->getSequence(0).length = 480000.0f;
    screen.doExport(ExportViewController::renderOnly);
    screen.exportingCancelTapped();
    // The delegate hears of the cancel at the tap, before the writer has stopped. The mixdown is
    // still there afterwards, since renderToTheEnd needs it to reach closing.
    EXPECT_EQ(delegate.cancels, 1);
    renderToTheEnd();
    EXPECT_EQ(screen.exportState(), ExportViewController::State::closing);
    EXPECT_EQ(scratch.folder.findChildFiles(juce::File::findFiles, true).size(), 0);
}

TEST_F(ExportScreen, anEmptySongSaysThereIsNothingToExport)
{
    host.transport->getSequence(0).length = 0.0f;
    // Sequences 1 and 2 keep their length from the fixture, so the count has to drop to one for
    // the song to be empty.
    host.transport->setNumSequences(1);
    screen.doExport(ExportViewController::renderOnly);
    EXPECT_EQ(screen.exportState(), ExportViewController::State::failed);
    EXPECT_EQ(screen.statusText(), Mixdown::nothingToRenderText);
    EXPECT_TRUE(host.outputRunning);
}

TEST_F(ExportScreen, aFailedCopyIsShownAsAFailureNotAsDone)
{
    // With a plain file in place of the folder, the rendering into tmp can still succeed and the
    // copy is the step that fails.
    ASSERT_TRUE(scratch.file("Documents").deleteRecursively());
    ASSERT_TRUE(scratch.file("Documents").replaceWithText("not a folder"));
    screen.doExport(ExportViewController::renderOnly);
    renderToTheEnd();
    EXPECT_EQ(screen.exportState(), ExportViewController::State::failed);
    EXPECT_TRUE(screen.statusText().contains("copied"));
}

} // namespace
} // namespace orvane
