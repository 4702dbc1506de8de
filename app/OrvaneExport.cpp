/*
 * Runs a song export from the root view: exportAudio puts the export screen up, and the screen
 * then calls back here for the graph, the transport, the audio output and the session archive.
 * Building the archive and uploading it start on the main thread and report back through
 * callbacks, so beginBuild and beginUpload return before their work is done. The archive must be
 * built first, because beginUpload sends the file that beginBuild's callback stored. Callbacks
 * that can outlive this object carry a shared flag, which the destructor clears.
 */
#include "app/OrvaneExport.h"

#include "app/KDev.h"
#include "app/orvaneViewController.h"
#include "engine/Transport.h"
#include "engine/io/AudioOutput.h"
#include "platform/BundleInfo.h"
#include "platform/FileOps.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/View.h"
#include "sequencer/TransportViewController.h"
#include "sessions/FileNaming.h"
#include "sessions/SessionCloud.h"

namespace orvane
{

namespace
{
juce::File exportTemporaryFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory);
}
} // namespace

OrvaneExport::OrvaneExport(orvaneViewController& rootController, AudioOutput* audioOutput,
                           platform::MainThreadQueue& queue)
    : root(rootController), output(audioOutput), mainThread(queue), builder(queue)
{
}

// Clears the flag first, so callbacks still queued return without touching a member. The upload
// thread works through uploadStore and mainThread, so it is cancelled and then joined while both
// still exist; destroying a std::thread that is still joinable would end the program. The screen
// goes last, and its view leaves the superview before the object that owns it is deleted.
OrvaneExport::~OrvaneExport()
{
    *alive = false;
    if (uploadStore != nullptr)
        uploadStore->cancel();
    if (uploader.joinable())
        uploader.join();
    if (exportScreen != nullptr)
        exportScreen->view().removeFromSuperview();
    exportScreen.reset();
}

void OrvaneExport::exportAudio(platform::ui::View& over, int type, bool singleSequence, bool uploadSession,
                               const juce::String& unsavedName)
{
    // mixdownTransport dereferences this pointer unchecked, so no export begins without a
    // transport.
    if (root.transport() == nullptr)
        return;
    const Mixdown::Folders folders{ exportTemporaryFolder(), FileNaming::docsPath() };
    // A folder that cannot be made fails the copy into it, which the export screen says.
    (void)platform::FileOps::createFolder(folders.documents);
    // A screen that is still there is used again with the folders and reporter it was created
    // with. A reporter set in the meantime reaches only the next screen, made after the finish
    // handler has dropped this one.
    if (exportScreen == nullptr)
    {
        exportScreen = std::make_unique<ExportViewController>(*this, folders, *this, platform::programName());
        exportScreen->setDelegate(this);
        exportScreen->onOutcome = reporter;
    }
    exportScreen->setShouldUploadSession(uploadSession);
    // The export is named after the open song.
    const auto session = SessionManager::sharedSessionManager().currentSession();
    exportScreen->setSongName(session != nullptr         ? session->name()
                              : unsavedName.isNotEmpty() ? unsavedName
                                                         : platform::programName());
    auto& screenView = exportScreen->view();
    screenView.setFrame(over.bounds());
    over.addSubview(screenView);
    // A share is an upload: where there is nowhere to upload to, that is said before anything is rendered.
    if (uploadSession && type == ExportViewController::share && !isDemoSession())
        if (const auto missing = missingCloudSettings(); missing.isNotEmpty())
        {
            exportScreen->refuse("The song cannot be shared. " + missing);
            return;
        }
    if (singleSequence)
        exportScreen->doExportSingle(type);
    else
        exportScreen->doExport(type);
}

juce::AudioProcessor& OrvaneExport::mixdownGraph()
{
    return root.graph();
}

Transport& OrvaneExport::mixdownTransport()
{
    return *root.transport();
}

std::vector<MachineAudioProcessor*> OrvaneExport::mixdownProcessors()
{
    return root.machineAudioProcessors();
}

void OrvaneExport::stopTransportForMixdown()
{
    // The panel is preferred when the controller is one. The cast gives null for another type or
    // for no controller, and the transport is then stopped directly.
    if (auto* panel = dynamic_cast<TransportViewController*>(root.transportViewController()))
        panel->stop();
    else if (root.transport() != nullptr)
        root.transport()->stop();
}

void OrvaneExport::stopOutput()
{
    if (output != nullptr)
        output->stop();
}

void OrvaneExport::startOutput()
{
    if (output != nullptr)
        output->start();
}

int OrvaneExport::lastCallbackSize() const
{
    // Without an output there has been no callback, which is reported as 0.
    return output != nullptr ? output->lastCallbackSize() : 0;
}

bool OrvaneExport::isDemoSession() const
{
    // Without an open session there is nothing of the user's to pack.
    const auto session = SessionManager::sharedSessionManager().currentSession();
    return session == nullptr || session->isDemo() || session->isFactory();
}

void OrvaneExport::beginBuild(ExportViewController& screen)
{
    const auto session = SessionManager::sharedSessionManager().currentSession();
    if (session == nullptr)
    {
        screen.didFailZipping("no session is open");
        return;
    }
    // The panels, the session file and the panels' own files are read here; the worker only zips.
    SessionArchive::Sources sources;
    // The sources are gathered before the worker starts, and a failure here ends the build through
    // didFailZipping, the same way a failed zip does.
    if (const auto taken = root.archiveSources(*session, sources); taken.failed())
    {
        screen.didFailZipping(taken.getErrorMessage());
        return;
    }
    const auto archive = root.archiveFileFor(*session);
    // The returned result only says whether the worker started; how the zipping went arrives in
    // the callback. The lambda holds its own share of the flag, so the flag can still be read
    // after this object is gone, and it has to be tested before exportScreen.
    const auto started =
        builder.start(sources, archive,
                      [this, flag = alive](const juce::Result& result, const juce::File& made)
                      {
                          if (!*flag || exportScreen == nullptr)
                              return;
                          if (result.wasOk())
                          {
                              // Stored before the screen is told, since beginUpload and
                              // downloadName both read it.
                              archiveMade = made;
                              exportScreen->isDoneZipping();
                          }
                          else
                              exportScreen->didFailZipping(result.getErrorMessage());
                      });
    if (started.failed())
        screen.didFailZipping(started.getErrorMessage());
}

float OrvaneExport::archiveProgress() const
{
    // The store stays in place after an upload ends, so its existence alone says nothing. Only
    // while uploading is set does its progress count; otherwise the builder's is shown.
    if (uploadStore != nullptr && uploading.load())
        return uploadStore->progress.load();
    return builder.progress();
}

// An ok result means that the upload thread was started. The outcome reaches the screen later,
// through isDoneUploading.
juce::Result OrvaneExport::beginUpload(ExportViewController&)
{
    if (uploading.load())
        return juce::Result::fail("an upload is already under way");
    // An empty source counts as no settings, because calling an empty std::function would throw.
    // The source is asked again for each upload, so changed settings take effect without a
    // restart.
    const auto settings = cloudSettings ? cloudSettings() : std::nullopt;
    if (!settings)
        return juce::Result::fail(missingCloudSettings());
    const auto session = SessionManager::sharedSessionManager().currentSession();
    if (session == nullptr || !archiveMade.existsAsFile())
        return juce::Result::fail("the session file is gone");
    // A thread that has finished stays joinable until it is joined, and assigning over a joinable
    // std::thread ends the program. The old thread also uses the store that the next line
    // replaces. If a cancelled upload is still returning, the main thread waits here for it.
    if (uploader.joinable())
        uploader.join();
    uploadStore = std::make_unique<CloudStore>(*settings);
    uploading = true;
    // The archive, folder, user name and version are copied on the main thread, so the worker
    // reads neither the session nor archiveMade. It does reach the store and the queue through
    // this, which the join in the destructor keeps valid.
    uploader = std::thread(
        [this, flag = alive, archive = archiveMade, folder = session->folder(),
         user = juce::SystemStats::getLogonName(), version = KDev::sharedKDev().buildVersion()]
        {
            SessionCloud cloud(*uploadStore, version);
            const auto answer = cloud.upload(archive, folder, user);
            mainThread.post(
                [this, flag, answer]
                {
                    // The flag comes first, as the other members may be gone. The exchange lowers
                    // uploading and tells whether it was still set, which also lets beginUpload
                    // accept a new upload.
                    if (!*flag || !uploading.exchange(false))
                        return; // dismissed: the screen no longer waits
                    if (exportScreen == nullptr)
                        return;
                    // An error text from the upload wins over the status. With an empty error and
                    // status 403, the screen is given "the store answered 403".
                    exportScreen->isDoneUploading(answer.succeeded(),
                                                  answer.error.isNotEmpty()
                                                      ? answer.error
                                                      : "the store answered " + juce::String(answer.status));
                });
        });
    return juce::Result::ok();
}

juce::String OrvaneExport::missingCloudSettings() const
{
    if (cloudSettings && cloudSettings())
        return {};
    // A source set without a settings file leaves nothing to inspect, so the general text is
    // returned.
    if (cloudSettingsFile == juce::File())
        return CloudStore::notConfiguredText;
    const auto missing = CloudSettings::whatIsMissing(cloudSettingsFile);
    // The source may give no settings although the file lacks nothing. The general text then keeps
    // the answer from being empty, which callers would read as ready to upload.
    return missing.isNotEmpty() ? missing : juce::String(CloudStore::notConfiguredText);
}

juce::String OrvaneExport::downloadName() const
{
    return archiveMade.getFileNameWithoutExtension();
}

void OrvaneExport::cancelUpload()
{
    // Only a running upload is cancelled, and a second call does nothing. The thread is not waited
    // for here; the next beginUpload or the destructor joins it.
    if (uploading.exchange(false) && uploadStore != nullptr)
        uploadStore->cancel();
}

void OrvaneExport::exportViewControllerDidFinishExport(ExportViewController&)
{
    // The screen is in the middle of its own call: it goes on the next turn of the main thread.
    mainThread.post(
        [this, flag = alive]
        {
            // Should the screen report its end twice before the queue runs, the second turn finds
            // no screen and returns.
            if (!*flag || exportScreen == nullptr)
                return;
            exportScreen->view().removeFromSuperview();
            exportScreen.reset();
        });
}

} // namespace orvane
