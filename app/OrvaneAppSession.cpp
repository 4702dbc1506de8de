// The modular host's side of sessions: its transport bar, its surface and the session it opens at start.
#include "app/OrvaneAppViewController.h"
#include "app/VorthelVSAppViewController.h"
#include "browser/SongBrowserShell.h"
#include "engine/io/AudioOutput.h"
#include "host/MasterOutputController.h"
#include "host/OVMachineView.h"
#include "host/SynthesizerPanel.h"
#include "sequencer/TransportBarViewController.h"
#include "sessions/SessionManager.h"
#include "surface/OVRoutingCable.h"
#include "surface/OVSurfaceView.h"

namespace orvane
{
namespace
{

/** Opens a song at start. The song is open either way; what the store could not do besides (recorded loops
    left aside, say) is said with what the load left out. */
void openStartingSong(OrvaneAppViewController& root, SessionManager& store, const SessionPtr& session)
{
    if (store.loadSession(session))
        return;
    auto problems = root.sessionProblems();
    problems.add(store.getLastError());
    root.reportProblems(problems);
}

} // namespace

MachineViewController* OrvaneAppViewController::addSessionTransport()
{
    addTransportBar();
    auto& bar = mBar->view();
    bar.setFrame({ 0.0f, 0.0f, startingMachines::screenWidth, bar.frame().getHeight() });
    view().addSubview(bar);
    if (mSurface != nullptr && mSurface->isRouting())
        mBar->route();
    return mBar;
}

int OrvaneAppViewController::placeSessionMachine(MachineViewController& panel, int position)
{
    auto* machine = panel.machineView();
    if (mSurface == nullptr || machine == nullptr)
        return orvaneViewController::placeSessionMachine(panel, position);
    if (position >= 0 && position <= SessionFile::lastSurfacePosition)
    {
        if (getMachineWithSurfacePosition(position) != nullptr)
            return -1;
        return mSurface->placeMachine(*machine, position) ? position : -1;
    }
    return mSurface->placeMachine(*machine);
}

std::vector<std::pair<OVMachinePortView*, OVMachinePortView*>> OrvaneAppViewController::sessionCables() const
{
    if (mSurface == nullptr)
        return orvaneViewController::sessionCables();
    std::vector<std::pair<OVMachinePortView*, OVMachinePortView*>> cables;
    for (auto* cable : mSurface->cables())
        if (cable->src() != nullptr && cable->dest() != nullptr)
            cables.emplace_back(cable->src(), cable->dest());
    return cables;
}

void OrvaneAppViewController::clearSessionSurface()
{
    mBar = nullptr;
    mMaster = nullptr;
    if (mSurface != nullptr)
        mSurface->clear();
}

platform::ui::View* OrvaneAppViewController::sessionsButton() const
{
    auto* bar = mBar != nullptr ? mBar->controlView() : nullptr;
    return bar != nullptr ? &bar->sessions : nullptr;
}

void OrvaneAppViewController::findStartingMachines()
{
    // The synthesizer is looked up whenever it is needed: the user may take it off the table.
    mMaster = nullptr;
    for (const auto& panel : machines())
        if (mMaster == nullptr && classNameOf(*panel) == masterOutputClassName)
            mMaster = static_cast<MasterOutputController*>(panel.get());
}

void OrvaneAppViewController::sessionDidLoad()
{
    // A song opened before the starting one came takes its place.
    pendingStartingSong.reset();
    findStartingMachines();
    wireMasterPresetButtons();
    if (mMaster != nullptr && audioOutput != nullptr)
        mMaster->setProcessorLoadSource([output = audioOutput] { return output->cpuPercent(); });
    if (mMaster != nullptr)
    {
        mMaster->setSessionNameSource(
            [this]
            {
                const auto session = sessionManager().currentSession();
                return session != nullptr ? session->name() : juce::String();
            });
        mMaster->updateSessionName();
    }
    if (mBar != nullptr)
        view().bringSubviewToFront(mBar->view());
    // The song opens on its machines, wherever on the surface they were left.
    int first = -1;
    for (const auto& panel : machines())
        if (const int position = panel->surfacePosition();
            position >= 0 && position < SurfaceGeometry::positionCount && (first < 0 || position < first))
            first = position;
    zoomSurfaceIn(first < 0 ? 0 : SurfaceGeometry::screenOfPosition(first));
}

void OrvaneAppViewController::openStartingSession()
{
    pendingStartingSong.reset();
    openStartingSession(startingSong());
}

void OrvaneAppViewController::afterFirstFrame()
{
    if (!pendingStartingSong)
        return;
    const auto song = std::move(*pendingStartingSong);
    pendingStartingSong.reset();
    openStartingSession(song);
    // The song opens beneath the browser the player already sees.
    if (mSongBrowser != nullptr)
        mSongBrowser->bringToFront();
}

SessionPtr OrvaneAppViewController::startingSong()
{
    auto& store = sessionManager();
    store.setDelegate(this);
    if (auto session = store.lastSelectedSession())
        return session;
    // The user's songs wait in the song browser, which opens over this: none is made behind their back.
    if (!store.getMySessions().empty())
        return nullptr;
    if (auto source = store.startingTemplate())
        return store.createSessionFromTemplate(*source);
    return nullptr;
}

void OrvaneAppViewController::openStartingSession(const SessionPtr& song)
{
    auto& store = sessionManager();
    if (song != nullptr)
    {
        clearSession();
        openStartingSong(*this, store, song);
        if (statusReporter)
            statusReporter("starting song \"" + song->name() + "\" opened");
        return;
    }
    if (!store.getMySessions().empty())
        return;
    // No template to start from: the starting machines become a new session, so the first save has a home.
    if (auto fresh = store.createSessionWithName(firstSessionName))
    {
        store.setCurrentSession(fresh);
        // The song stays open on its new home; the player hears why it is not on the disk yet.
        if (auto written = writeSessionToFolder(fresh->folder()); written.failed())
            reportProblems({ "The new song could not be saved: " + written.getErrorMessage() });
    }
    else
        reportProblems({ "No new song could be made: " + store.getLastError() });
}

} // namespace orvane
