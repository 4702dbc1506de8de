/*
 * Turns the machines on the surface into session files and back, and packs and unpacks sessions as
 * archives. Saving collects settings, cables and sequences into a SessionContent and a list of
 * MIDI files, writes them, and keeps a byte image of the same data that hasUnsavedChanges compares
 * against. Loading runs in a strict order: machines first, then the cables, which need their
 * positions, then the loops, whose file names need class and position. Problems on the way gather
 * in mSessionProblems and are reported together, so a damaged session still opens with what could
 * be read.
 */
#include "app/orvaneViewController.h"
#include "engine/EngineMessage.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/MachineMidiFile.h"
#include "engine/Transport.h"
#include "host/HistoryManager.h"
#include "host/MachineViewController.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "host/SequenceCommands.h"
#include "platform/PropertyList.h"
#include "platform/ui/NotificationCenter.h"
#include "sessions/FileNaming.h"
#include "sessions/SessionExchange.h"
#include "sessions/SessionManager.h"

#include <algorithm>
#include <iostream>
#include <optional>

namespace orvane
{

namespace
{
/** Where a master output stands when the session brought none of its own. */
constexpr int masterOutputPosition = 16;
} // namespace

//==============================================================================
// Names

juce::String orvaneViewController::classNameOf(const MachineViewController& panel) const
{
    // classNames runs parallel to machineList, so the panel's index also finds its class. A panel
    // that is not in the list gives an empty string.
    for (size_t i = 0; i < machineList.size(); ++i)
        if (machineList[i].get() == &panel)
            return classNames[static_cast<int>(i)];
    return {};
}

// The name depends on the class and the current surface position, so it changes when the machine
// moves and is only useful for files once the machine has been placed.
juce::String orvaneViewController::machineName(const MachineViewController& panel) const
{
    const auto* view = panel.machineView();
    return SessionFile::machineName(classNameOf(panel), view != nullptr ? view->surfacePosition() : -1);
}

// The older naming depends on the index in machineList alone, so it only matches while the
// machines stand in the order in which the session listed them.
juce::String orvaneViewController::oldMachineName(const MachineViewController& panel) const
{
    for (size_t i = 0; i < machineList.size(); ++i)
        if (machineList[i].get() == &panel)
            return SessionFile::oldMachineName(static_cast<int>(i));
    return {};
}

MachineViewController* orvaneViewController::machineViewControllerForName(const juce::String& name) const
{
    for (const auto& panel : machineList)
        if (machineName(*panel) == name)
            return panel.get();
    return nullptr;
}

bool orvaneViewController::shouldSave(const MachineViewController& panel) const
{
    // The transport is saved wherever it stands; any other machine must have a view and a place on
    // the surface.
    if (&panel == mTransportViewController)
        return true;
    const auto* view = panel.machineView();
    return view != nullptr && view->surfacePosition() >= 0;
}

//==============================================================================
// Hooks a program fills in

int orvaneViewController::placeSessionMachine(MachineViewController& panel, int position)
{
    // Gives a machine the wanted place, or the first free one when the wanted place is off the
    // surface. Returns the place taken, or -1 when there is no view, the wanted place is occupied
    // or the surface is full.
    auto* view = panel.machineView();
    if (view == nullptr)
        return -1;
    const auto isFree = [this](int place) { return getMachineWithSurfacePosition(place) == nullptr; };
    // Passing -1 is how callers ask for any place: with 0 and 1 taken, the search settles on 2. An
    // occupied place within range is refused instead of moved, and the caller decides what to do
    // next.
    if (position < 0 || position > SessionFile::lastSurfacePosition)
    {
        position = -1;
        for (int place = 0; place <= SessionFile::lastSurfacePosition && position < 0; ++place)
            if (isFree(place))
                position = place;
    }
    else if (!isFree(position))
        return -1;
    if (position >= 0)
        view->setSurfacePosition(position);
    return position;
}

// Walks the output jacks only, so a cable is listed once and not again from its input end.
std::vector<std::pair<OVMachinePortView*, OVMachinePortView*>> orvaneViewController::sessionCables() const
{
    std::vector<std::pair<OVMachinePortView*, OVMachinePortView*>> cables;
    for (const auto& panel : machineList)
        if (auto* view = panel->machineView())
            for (auto* port : view->ports())
                if (port->type() == OVMachinePortView::output && port->connectedTo() != nullptr)
                    cables.emplace_back(port, port->connectedTo());
    return cables;
}

SessionManager& orvaneViewController::sessionManager() const
{
    return mSessionManager != nullptr ? *mSessionManager : SessionManager::sharedSessionManager();
}

// An installed onSessionProblems handler takes over the reporting completely; otherwise the lines
// go to the error stream and into one notice. An empty list shows nothing, so callers can report
// without checking first.
void orvaneViewController::reportSessionProblems(const juce::String& title)
{
    if (mSessionProblems.isEmpty())
        return;
    if (onSessionProblems)
    {
        onSessionProblems(mSessionProblems);
        return;
    }
    for (const auto& line : mSessionProblems)
        std::cerr << "session: " << line << std::endl;
    // The player hears of what was left out, not only the log.
    showNotice(title, mSessionProblems.joinIntoString("\n"));
}

// Replaces whatever problems were gathered before, so that the notice speaks of this save alone.
void orvaneViewController::reportSaveFailure(const juce::String& failure)
{
    mSessionProblems = { failure };
    // A disk that takes nothing at all is worth saying as such: every save will fail the same way.
    if (auto writable = sessionManager().checkCanSave(); writable.failed())
        mSessionProblems.add(writable.getErrorMessage());
    reportSessionProblems("Not saved");
}

//==============================================================================
// Saving

std::vector<SessionMachineEntry> orvaneViewController::getMachineArray() const
{
    std::vector<SessionMachineEntry> entries;
    for (const auto& panel : machineList)
        if (shouldSave(*panel))
        {
            const auto* view = panel->machineView();
            entries.push_back(
                { classNameOf(*panel), view != nullptr ? view->surfacePosition() : -1, panel->getDict() });
        }
    return entries;
}

// A cable end is stored as surface position and port number, so a jack that belongs to no machine
// cannot be written and its cable is skipped.
std::vector<SessionRouteEntry> orvaneViewController::getRouteArray() const
{
    std::vector<SessionRouteEntry> entries;
    for (const auto& [output, input] : sessionCables())
    {
        if (output->machine() == nullptr || input->machine() == nullptr)
            continue;
        entries.push_back({ output->machine()->surfacePosition(), input->machine()->surfacePosition(),
                            output->portNumber(), input->portNumber() });
    }
    return entries;
}

// Fills both parts of a session from the live machines without changing them. Saving and the check
// for changes both use it, so they look at the same data.
void orvaneViewController::collectSession(SessionContent& content,
                                          std::vector<MachineMidiFiles>& midiFiles) const
{
    content.hasMachineArray = true;
    content.machines = getMachineArray();
    content.routes = getRouteArray();

    midiFiles.clear();
    for (const auto& panel : machineList)
    {
        if (!shouldSave(*panel) || panel->audioProcessor() == nullptr)
            continue;
        const auto data = panel->getDataForAllSequences();
        // getBinaryData gives null when the value is missing or not binary. A machine must deliver
        // both blocks, or it gets no MIDI file at all.
        const auto* notes = data[SequenceCommands::audioKey].getBinaryData();
        const auto* controls = data[SequenceCommands::controlKey].getBinaryData();
        if (notes == nullptr || controls == nullptr)
            continue;
        midiFiles.push_back({ machineName(*panel), *notes, *controls });
    }
}

// Flattens a session into bytes that can be compared for equality. An empty block stands for
// failure, and hasUnsavedChanges has to test for it, since two failures would otherwise compare as
// equal.
juce::MemoryBlock orvaneViewController::stateOf(const SessionContent& content,
                                                const std::vector<MachineMidiFiles>& midiFiles)
{
    juce::MemoryOutputStream state;
    juce::String text;
    if (platform::PropertyList::toXmlText(SessionFile::toDictionary(content), text).failed())
        return {}; // a song that cannot be told apart counts as changed
    state.writeString(text);
    for (const auto& machine : midiFiles)
    {
        state.writeString(machine.name);
        // The length goes before the bytes to keep the blocks apart. Without it, notes AB with
        // controls C would look the same as notes A with controls BC.
        state.writeInt64(static_cast<juce::int64>(machine.notes.getSize()));
        state.write(machine.notes.getData(), machine.notes.getSize());
        state.writeInt64(static_cast<juce::int64>(machine.controls.getSize()));
        state.write(machine.controls.getData(), machine.controls.getSize());
    }
    return state.getMemoryBlock();
}

juce::MemoryBlock orvaneViewController::currentState() const
{
    SessionContent content;
    std::vector<MachineMidiFiles> midiFiles;
    collectSession(content, midiFiles);
    return stateOf(content, midiFiles);
}

bool orvaneViewController::hasUnsavedChanges() const
{
    const auto now = currentState();
    return now.isEmpty() || now != keptState();
}

// Writes the session and, only when that worked, moves the saved state forward and tells the
// machines. After a failed write hasUnsavedChanges still compares with the last good state.
juce::Result orvaneViewController::writeSessionToFolder(const juce::File& folder)
{
    // A song written before its machines settle keeps the starting values it was read with.
    for (const auto& panel : machineList)
        if (panel->isSettling())
            panel->takeBackSongStartingValues(false);

    SessionContent content;
    std::vector<MachineMidiFiles> midiFiles;
    collectSession(content, midiFiles);

    auto written = SessionFile::write(folder, content, midiFiles);
    if (written.failed())
        return written;
    // The image is made from the content that was written, not from a second collection, so it
    // matches what went to disk.
    keptState() = stateOf(content, midiFiles);
    mSessionProblems.clear();
    for (const auto& panel : machineList)
        panel->didSaveSession();
    return written;
}

juce::Result orvaneViewController::saveSession(OVSession& session)
{
    return writeSessionToFolder(session.folder());
}

//==============================================================================
// Loading

void orvaneViewController::setMachineArray(const std::vector<SessionMachineEntry>& entries)
{
    // Rebuilds the machines of a session. Entries whose place is missing or taken wait in unplaced
    // until all the others stand, so that they cannot occupy a place a later entry asks for.
    std::vector<MachineViewController*> unplaced;
    mLeftOutPositions.clear();
    for (const auto& entry : entries)
    {
        MachineViewController* panel = nullptr;
        if (mTransportViewController != nullptr &&
            entry.machineType == classNameOf(*mTransportViewController))
            panel = mTransportViewController;
        else
        {
            // The classes a program adds are asked first and can therefore replace a built-in kind
            // of the same name.
            auto kind = extraMachineClasses ? extraMachineClasses(entry.machineType) : std::nullopt;
            if (!kind)
                kind = machineClassNamed(entry.machineType);
            if (!kind)
            {
                // Its cables go with it: a fixed machine must not take them over.
                mSessionProblems.add("A machine of the unknown kind " + entry.machineType.quoted() +
                                     " was left out.");
                mLeftOutPositions.push_back(entry.surfacePosition);
                continue;
            }
            panel = &addMachineOfClass(*kind);
            panel->view();
            panel->doInitialize();
            if (panel->machineView() != nullptr &&
                (entry.surfacePosition < 0 || placeSessionMachine(*panel, entry.surfacePosition) < 0))
                unplaced.push_back(panel);
        }
        // The settings are applied after the view exists and doInitialize has run, so they
        // override the starting values. The transport gets only this step, as it was added before
        // the entries were read.
        panel->setDict(entry.machineSettings);
    }

    for (auto* panel : unplaced)
        if (placeSessionMachine(*panel, -1) < 0)
            mSessionProblems.add("The surface had no room for " + classNameOf(*panel).quoted() + ".");
    // Routes may name a machine by a negative position when it had none in the session. That is
    // only clear when exactly one machine was unplaced; with two or more, such cables are left
    // out.
    mFixedMachine = unplaced.size() == 1 ? unplaced.front() : nullptr;
}

// Lays the cables of a session. It must follow setMachineArray, which fills the positions,
// mFixedMachine and mLeftOutPositions that it reads.
void orvaneViewController::setRouteArray(const std::vector<SessionRouteEntry>& entries)
{
    // Left-out positions are tested before the surface is asked. If an unknown machine stood at 4
    // and an unplaced one was then moved to 4, a lookup by position would hand it the cables of
    // the missing machine.
    const auto machineAt = [this](int position) -> MachineViewController*
    {
        if (std::find(mLeftOutPositions.begin(), mLeftOutPositions.end(), position) !=
            mLeftOutPositions.end())
            return nullptr;
        if (position >= 0)
            return getMachineWithSurfacePosition(position);
        return mFixedMachine;
    };
    // Problems are counted and reported as one line for each kind. When two routes end in the same
    // input, the first is laid and the second counts as doubled.
    int skipped = 0;
    int doubled = 0;
    for (const auto& route : entries)
    {
        auto* source = machineAt(route.sourcePosition);
        auto* destination = machineAt(route.destPosition);
        auto* sourceView = source != nullptr ? source->machineView() : nullptr;
        auto* destinationView = destination != nullptr ? destination->machineView() : nullptr;
        auto* output = sourceView != nullptr
                           ? sourceView->getPort(route.sourcePort, OVMachinePortView::output)
                           : nullptr;
        auto* input = destinationView != nullptr
                          ? destinationView->getPort(route.destPort, OVMachinePortView::input)
                          : nullptr;
        if (output == nullptr || input == nullptr)
        {
            ++skipped;
            continue;
        }
        // A jack holds one cable; a second would leave the first jack's peer pointing at a jack it lost.
        if (output->connectedTo() != nullptr || input->connectedTo() != nullptr)
        {
            ++doubled;
            continue;
        }
        connectPorts(*output, *input);
    }
    const auto cables = [](int count) { return juce::String(count) + (count == 1 ? " cable" : " cables"); };
    if (skipped > 0)
        mSessionProblems.add(cables(skipped) +
                             " named machines or ports that are not there and were left out.");
    if (doubled > 0)
        mSessionProblems.add(cables(doubled) + " onto jacks that already had one were left out.");
}

// Loads the loops of each machine from the session folder. One file under an old name is enough to
// treat the whole folder as old, and then nothing is looked up under the new names. Machines must
// be placed first, as the new names contain the position.
void orvaneViewController::readMachineMidi(const juce::File& folder)
{
    const auto hasFile = [&folder](const juce::String& name)
    { return folder.getChildFile(name + SessionFile::midiExtension).existsAsFile(); };

    // A session of the old naming is read by the old names only.
    bool legacy = false;
    for (const auto& panel : machineList)
        if (const auto name = oldMachineName(*panel); hasFile(name))
        {
            panel->readMachineMidiForPath(folder, name);
            legacy = true;
        }
    if (legacy)
        return;

    for (const auto& panel : machineList)
    {
        if (!shouldSave(*panel) || panel->audioProcessor() == nullptr)
            continue;
        const auto name = machineName(*panel);
        const auto notes = folder.getChildFile(name + SessionFile::midiExtension);
        const auto controls =
            folder.getChildFile(name + SessionFile::initialSuffix + SessionFile::midiExtension);
        // The files are read here only to find out what is wrong with them; the loading itself is
        // left to readMachineMidiForPath below, which runs even after a problem was noted.
        bool whole = true;
        if (!notes.existsAsFile())
            mSessionProblems.add("The loops of " + name.quoted() + " were not found.");
        else if (!MachineMidiFile::readFile(notes, &whole))
            mSessionProblems.add("The loops of " + name.quoted() + " could not be read.");
        // What was read is loaded; the player is told that some of it is missing.
        bool controlsWhole = true;
        if (controls.existsAsFile() && !MachineMidiFile::readFile(controls, &controlsWhole))
            mSessionProblems.add("The controller moves of " + name.quoted() + " could not be read.");
        if (!whole || !controlsWhole)
            mSessionProblems.add("The loops of " + name.quoted() +
                                 " were cut short (a damaged file, or one larger than " +
                                 juce::String(MachineMidiFile::maxFileSize / (1024 * 1024)) +
                                 " MB): only what could be read was loaded.");
        panel->readMachineMidiForPath(folder, name);
    }
}

// Builds the session of a folder on top of an emptied surface. Each stage leans on the one before
// it, so the order of the calls should not be changed. Problems are collected throughout and
// reported at the very end.
void orvaneViewController::readSessionFromFolder(const juce::File& folder)
{
    mSessionProblems.clear();
    if (auto recovered = SessionFile::recover(folder); recovered.failed())
        mSessionProblems.add("An unfinished save could not be settled: " + recovered.getErrorMessage());

    // The song's machines play once their loops and settings are in.
    std::optional<MachineLoad> load;
    // Held in an optional so that the load can be ended by hand further down, before the engines
    // get their sequence request. Leaving the method early would end it through the destructor.
    load.emplace(*this);
    if (addSessionTransport() == nullptr)
        mSessionProblems.add("This program has no transport for the session.");

    SessionContent content;
    // A new session has no file yet: it opens with a transport and a master output, and has no loops to
    // miss.
    const bool hasFile = folder.getChildFile(SessionFile::fileName).existsAsFile();
    if (hasFile)
        content = SessionFile::read(folder, mSessionProblems);
    setMachineArray(content.machines);

    // Every engine takes over the transport's sequence at once, with current and pending the same;
    // without a transport that is sequence 0.
    const int sequence = mTransport != nullptr ? mTransport->currentSequence.load() : 0;
    for (const auto& panel : machineList)
        if (auto* processor = panel->audioProcessor())
        {
            processor->currentSequence = sequence;
            processor->pendingSequence = sequence;
        }

    setRouteArray(content.routes);
    if (hasFile)
        readMachineMidi(folder);

    // A list with a single entry counts as having no master output: a session saved with nothing
    // on the surface still holds the transport, which shouldSave always keeps.
    if (!content.hasMachineArray || content.machines.size() == 1)
        if (auto master = machineClassNamed(masterOutputClassName))
        {
            auto& panel = addMachineOfClass(*master);
            panel.view();
            panel.doInitialize();
            // A session without machines always has the master's place free.
            (void)placeSessionMachine(panel, masterOutputPosition);
        }
    load.reset();

    // One request, stamped once, so every engine switches at the same boundary.
    const auto request = EngineMessage::stamped(EngineMessage::sequencePosition(sequence));
    for (auto* processor : machineAudioProcessors())
        processor->postMessageToEngine(request);

    // The hook runs before the saved state is taken, so changes it makes to the machines do not
    // count as unsaved.
    sessionDidLoad();
    // What was read is what the disk holds: changes count from here, or from where the machines settle.
    keptState() = currentState();
    watchSettling();
    platform::ui::NotificationCenter::defaultCenter().post(kOVDidFinishLoadingSession, this, {});
    reportSessionProblems();
}

// Replaces the open session by this one. The session becomes current only when the store lists it,
// as the store needs the shared pointer and not the reference passed in; its folder is read in
// either case.
void orvaneViewController::loadSession(OVSession& session)
{
    auto& store = sessionManager();
    // A session opened over another replaces it: its machines would otherwise stay beside the new ones,
    // take their places and keep a transport nothing plays. The store has already parked the new
    // session's loops, so it is not asked to close the old one here.
    if (!machineList.empty())
        removeSessionMachines();
    // The store holds its sessions shared; the one it lists is made current.
    for (const auto& listed : store.getMySessions())
        if (listed.get() == &session)
            store.setCurrentSession(listed);
    for (const auto& listed : store.getFactorySessions())
        if (listed.get() == &session)
            store.setCurrentSession(listed);
    readSessionFromFolder(session.folder());
}

//==============================================================================
// Clearing

void orvaneViewController::clearSession()
{
    // When the store cannot close the session, the reason is reported and the machines are removed
    // all the same.
    if (!sessionManager().closeCurrentSession())
    {
        mSessionProblems = { sessionManager().getLastError() };
        reportSessionProblems();
    }
    removeSessionMachines();
}

// Empties the surface and resets each pointer that refers to the old machines. It does not touch
// the store, so loadSession can call it after the store has moved on to the next session.
void orvaneViewController::removeSessionMachines()
{
    HistoryManager::sharedHistoryManager().clear();

    // The transport goes last: until then every other machine plays by it.
    std::vector<MachineViewController*> panels;
    // The loop below works on a copy because removeMachine erases from machineList, which would
    // break an iteration over the list itself. Running backwards removes the transport last, since
    // loading adds it first.
    for (const auto& panel : machineList)
        panels.push_back(panel.get());
    mTransport = nullptr;
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        removeMachine(**it, false);
    clearSessionSurface();
    transportBar = &nullTransportBar;
    current = nullptr;
    mTransportViewController = nullptr;
    mFixedMachine = nullptr;
    mLeftOutPositions.clear();
}

// Empties the notes of the sequence now playing on the selected machine; its other sequences stay
// as they are. Without a selected machine, or one with an audio processor, nothing happens.
void orvaneViewController::clearCurrent()
{
    if (current == nullptr || current->audioProcessor() == nullptr)
        return;
    auto* processor = current->audioProcessor();
    current->replaceSequenceNotes(processor->currentSequence.load(), {});
}

//==============================================================================
// Archives

void orvaneViewController::setArchiveFolders(const juce::File& temporary, const juce::File& documents)
{
    // An empty File for either folder means the default: the system's temporary folder for
    // archives, FileNaming::docsPath() for documents.
    mArchiveTemporaryFolder = temporary;
    mArchiveDocumentsFolder = documents;
}

juce::File orvaneViewController::archiveFileFor(const OVSession& session) const
{
    const auto folder = mArchiveTemporaryFolder != juce::File()
                            ? mArchiveTemporaryFolder
                            : juce::File::getSpecialLocation(juce::File::tempDirectory);
    return FileNaming::childFile(folder, session.name() + "." + SessionArchive::fileExtension);
}

// Gets the session folder ready for packing and lists what belongs in the archive. It saves the
// open session as a side effect, which is why a factory session is turned away before anything is
// written.
juce::Result orvaneViewController::archiveSources(const OVSession& session, SessionArchive::Sources& sources)
{
    if (session.isFactory())
        return juce::Result::fail("A factory session is not packed");
    for (const auto& panel : machineList)
        panel->willZipSession();
    // Machines hear of the packing before the save, so what they change in willZipSession still
    // reaches the written session and the archive.
    if (auto written = writeSessionToFolder(session.folder()); written.failed())
        return written;
    sources.sessionFolder = session.folder();
    sources.documentsFolder =
        mArchiveDocumentsFolder != juce::File() ? mArchiveDocumentsFolder : FileNaming::docsPath();
    sources.screenshotFolder = archiveFileFor(session).getParentDirectory();
    sources.panelFiles.clear();
    // Every panel counts in the progress, with or without files of its own.
    for (const auto& panel : machineList)
        sources.panelFiles.push_back(panel->pathsToFilesNeedZipping());
    return juce::Result::ok();
}

// Packs the current session and returns the archive, or an empty File on failure. Each step runs
// only if the one before it succeeded, so result holds the first error.
juce::File orvaneViewController::zipSessionWithProgressView(platform::ui::View*)
{
    mZipProgress = 0.0f;
    const auto session = sessionManager().currentSession();
    if (session == nullptr)
        return {};
    SessionArchive::Sources sources;
    SessionArchive::Plan plan;
    auto result = archiveSources(*session, sources);
    if (result.wasOk())
        result = SessionArchive::makePlan(sources, plan);
    auto archive = archiveFileFor(*session);
    if (result.wasOk())
        result = SessionArchive::write(plan, archive, mZipProgress);
    if (result.failed())
    {
        // A refused factory session returns an empty File without a notice; any other failure is
        // shown to the user.
        if (!session->isFactory())
        {
            mSessionProblems = { "The session file could not be built: " + result.getErrorMessage() };
            reportSessionProblems();
        }
        return {};
    }
    mLastArchive = archive;
    return archive;
}

// Lets each kind of machine move its own files out of an unpacked archive, working from the
// entries alone without creating a machine. The first failure stops the run and is handed back; a
// folder without a session file counts as success.
juce::Result orvaneViewController::placeMachineFiles(const juce::File& unpackedFolder)
{
    juce::StringArray unread;
    const auto content = unpackedFolder.getChildFile(SessionFile::fileName).existsAsFile()
                             ? SessionFile::read(unpackedFolder, unread)
                             : SessionContent{};
    for (const auto& entry : content.machines)
    {
        auto kind = extraMachineClasses ? extraMachineClasses(entry.machineType) : std::nullopt;
        if (!kind)
            kind = machineClassNamed(entry.machineType);
        // Unknown kinds are passed over here without a word; setMachineArray reports them when the
        // session is loaded.
        if (!kind || !kind->moveFilesToDocsDir)
            continue;
        if (auto moved = kind->moveFilesToDocsDir(entry, unpackedFolder); moved.failed())
            return moved;
    }
    return juce::Result::ok();
}

// Unpacks an archive into a new session and returns null with the reason in error when that fails.
// Files left out do not count as failure: the session is returned and the user is told which ones
// are missing.
std::shared_ptr<OVSession> orvaneViewController::unpackArchive(const juce::File& archive, juce::String& error,
                                                               const juce::StringArray& collaborators)
{
    juce::StringArray leftOut;
    auto session = SessionUnpacker::unpackNewSession(
        sessionManager(), archive, error, {}, collaborators, &leftOut,
        [this](const juce::File& folder) { return placeMachineFiles(folder); });
    if (session != nullptr && !leftOut.isEmpty())
        reportProblems({ SessionUnpacker::leftOutProblem(session->name(), leftOut) });
    return session;
}

void orvaneViewController::reportProblems(const juce::StringArray& problems)
{
    mSessionProblems = problems;
    reportSessionProblems();
}

juce::File orvaneViewController::unzipSessionWithPath(const juce::String& archivePath)
{
    // juce::File expects an absolute path, so a relative one is turned away before a File is made
    // from it. This case returns an empty File without a report.
    if (!juce::File::isAbsolutePath(archivePath))
        return {};
    juce::String error;
    const auto session = unpackArchive(juce::File(archivePath), error);
    if (session == nullptr)
    {
        mSessionProblems = { "The session file could not be opened: " + error };
        reportSessionProblems();
        return {};
    }
    return session->folder();
}

} // namespace orvane
