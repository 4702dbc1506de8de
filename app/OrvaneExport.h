#pragma once

#include "sessions/CloudStore.h"
#include "sessions/ExportViewController.h"
#include "sessions/SessionExchange.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace platform
{
class MainThreadQueue;
}

namespace orvane
{

class AudioOutput;
class orvaneViewController;

/** The song export of the modular host: the export screen over the root view, rendering the root
    controller's graph with the shared output stopped, the session's archive built on a worker and, when
    the export shares, uploaded to the exchange on another. The rendering goes to the documents folder; the
    archive to the temporary folder. Main thread. */
class OrvaneExport final : public MixdownHost, public ExportArchiveStep, public ExportViewControllerDelegate
{
public:
    /** The root controller, the output (null: none) and the main thread's queue outlive the export. */
    OrvaneExport(orvaneViewController& rootController, AudioOutput* audioOutput,
                 platform::MainThreadQueue& queue);
    ~OrvaneExport() override;

    /** Puts the export screen over the view and renders the whole song, then does what the type asks. The
        export is named after the open song; unsavedName names a song that has no session yet (the program's
        name when empty). */
    void exportAudio(platform::ui::View& over, int type, bool singleSequence, bool uploadSession,
                     const juce::String& unsavedName = {});

    ExportViewController* screen() const { return exportScreen.get(); }
    /** Told how each export ends (the program's status lines). */
    void setReporter(std::function<void(const juce::String&)> newReporter)
    {
        reporter = std::move(newReporter);
    }
    /** Where uploads go: the user's settings unless a test gives its own. */
    void setCloudSettingsSource(std::function<std::optional<CloudSettings>()> source,
                                const juce::File& settingsFile = {})
    {
        cloudSettings = std::move(source);
        cloudSettingsFile = settingsFile;
    }
    /** What keeps a share from uploading (no settings, or the keys the settings file lacks); empty when
        the cloud is set up. */
    juce::String missingCloudSettings() const;

    // MixdownHost
    juce::AudioProcessor& mixdownGraph() override;
    Transport& mixdownTransport() override;
    std::vector<MachineAudioProcessor*> mixdownProcessors() override;
    void stopTransportForMixdown() override;
    void stopOutput() override;
    void startOutput() override;
    int lastCallbackSize() const override;

    // ExportArchiveStep
    bool isDemoSession() const override;
    void beginBuild(ExportViewController& screen) override;
    float archiveProgress() const override;
    juce::Result beginUpload(ExportViewController& screen) override;
    void cancelUpload() override;
    juce::String downloadName() const override;

    // ExportViewControllerDelegate
    void exportViewControllerDidCancelExport(ExportViewController&) override {}
    void exportViewControllerDidFinishExport(ExportViewController& screen) override;

private:
    orvaneViewController& root;
    AudioOutput* output;
    platform::MainThreadQueue& mainThread;
    ArchiveBuilder builder;
    /** The last archive built, until it is uploaded. */
    juce::File archiveMade;
    std::function<std::optional<CloudSettings>()> cloudSettings = [] { return CloudSettings::load(); };
    /** Where the settings are read from, to say what they lack. */
    juce::File cloudSettingsFile = CloudSettings::standardFile();
    std::unique_ptr<CloudStore> uploadStore;
    std::thread uploader;
    std::atomic<bool> uploading{ false };
    std::unique_ptr<ExportViewController> exportScreen;
    std::function<void(const juce::String&)> reporter;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace orvane
