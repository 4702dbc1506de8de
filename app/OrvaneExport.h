#pragma once

#include "sessions/ExportViewController.h"
#include "sessions/SessionExchange.h"

#include <memory>

namespace platform
{
class MainThreadQueue;
}

namespace orvane
{

class AudioOutput;
class orvaneViewController;

/** The song export of the modular host: the export screen over the root view, rendering the root
    controller's graph with the shared output stopped, and the session's archive built on a worker. The
    rendering goes to the documents folder; the archive to the temporary folder. Main thread. */
class OrvaneExport final : public MixdownHost, public ExportArchiveStep, public ExportViewControllerDelegate
{
public:
    /** The root controller, the output (null: none) and the main thread's queue outlive the export. */
    OrvaneExport(orvaneViewController& rootController, AudioOutput* audioOutput,
                 platform::MainThreadQueue& queue);
    ~OrvaneExport() override;

    /** Puts the export screen over the view and renders the whole song, then does what the type asks. */
    void exportAudio(platform::ui::View& over, int type, bool singleSequence, bool uploadSession);

    ExportViewController* screen() const { return exportScreen.get(); }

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
    float archiveProgress() const override { return builder.progress(); }

    // ExportViewControllerDelegate
    void exportViewControllerDidCancelExport(ExportViewController&) override {}
    void exportViewControllerDidFinishExport(ExportViewController& screen) override;

private:
    orvaneViewController& root;
    AudioOutput* output;
    platform::MainThreadQueue& mainThread;
    ArchiveBuilder builder;
    std::unique_ptr<ExportViewController> exportScreen;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace orvane
