/*
 * Turns a session's content into a property list and back, and replaces the files in a session
 * folder as one set. Reading is forgiving: a bad machine or cable is skipped with a line in the
 * problem list and the rest is kept. Writing goes through hidden staged files and a note that
 * lists them; once the note exists, the new set counts as the session. The note is then carried
 * out by moving the staged files into place, sweeping out MIDI files it does not list and deleting
 * it last. That work can be repeated, so recovery runs the same steps after an interruption. The
 * folder is the shared state, so the order of the file operations matters.
 */
#include "sessions/SessionFile.h"

#include "engine/MachineMidiFile.h"
#include "platform/FileOps.h"
#include "platform/PropertyList.h"
#include "platform/RegularFile.h"

#include <cmath>
#include <optional>

namespace orvane
{

namespace
{
using platform::FileOps;

// These spellings are the stored format. Entries are looked up by them, so a changed key would no
// longer find what existing session files hold.
constexpr const char* machinesKey = "machines";
constexpr const char* routesKey = "routes";
constexpr const char* machineTypeKey = "machineType";
constexpr const char* surfacePositionKey = "surface_position";
constexpr const char* machineSettingsKey = "machineSettings";
constexpr const char* sourcePositionKey = "source_surface_position";
constexpr const char* destPositionKey = "dest_surface_position";
constexpr const char* sourcePortKey = "source_port_number";
constexpr const char* destPortKey = "dest_port_number";

/** A whole number within the range, or nothing: texts, truth values, fractions and non-finite reals never
    become an index. */
std::optional<int> wholeNumber(const juce::var& value, int lowest, int highest)
{
    double number = 0.0;
    if (value.isInt() || value.isInt64())
        number = static_cast<double>(static_cast<juce::int64>(value));
    else if (value.isDouble())
        number = static_cast<double>(value);
    else
        return std::nullopt;
    // The range is checked while the number is still a double, because converting one that does
    // not fit an int is undefined. With a range of 0 to 35, 12.0 gives 12, while 12.5, 36 and NaN
    // give nothing.
    if (!std::isfinite(number) || number != std::floor(number) || number < lowest || number > highest)
        return std::nullopt;
    return static_cast<int>(number);
}

// The hidden names are excluded for the sake of finish(): a staged ".saving-X.mid" must not be
// swept away as a stale MIDI file. The ending is compared without regard to case, so "X.MID"
// counts too.
bool isMidiFileName(const juce::String& name)
{
    return !name.startsWithChar('.') && name.endsWithIgnoreCase(SessionFile::midiExtension);
}

/** A name the note may list: one entry of the folder itself, never a path. */
bool isPlainName(const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsChar('/') &&
           !name.containsChar('\0') && !name.startsWithChar('.');
}
} // namespace

// The position is part of the name, so a machine that moves changes its files: class "Drum" gives
// "Drum_03" at 3 and "Drum_12" at 12. The files under the former name are then removed by
// finish().
juce::String SessionFile::machineName(const juce::String& className, int surfacePosition)
{
    if (surfacePosition < 0)
        return className;
    return className + "_" + juce::String(surfacePosition).paddedLeft('0', 2);
}

juce::String SessionFile::oldMachineName(int index)
{
    // Two digits are the least, not the most: 7 gives "machine07" and 100 gives "machine100".
    return "machine" + juce::String(index).paddedLeft('0', 2);
}

bool SessionFile::isUsableClassName(const juce::String& className)
{
    // Another program's machine carries that program's name after a colon, spaces and all; what keeps a
    // machine's files inside the session's folder is what matters.
    if (className.isEmpty() || className.length() > maxClassNameLength || className.startsWithChar('.') ||
        className.containsChar('/'))
        return false;
    // Control characters and delete are refused, a space passes. A line break inside a name would
    // split it into two entries of the save note, which lists one name a line.
    for (auto p = className.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

juce::var SessionFile::toDictionary(const SessionContent& content)
{
    juce::Array<juce::var> machines;
    for (const auto& machine : content.machines)
    {
        // The object is reference counted; the var made from it when it is added to the list takes
        // over its ownership.
        auto* entry = new juce::DynamicObject();
        entry->setProperty(machineTypeKey, machine.machineType);
        entry->setProperty(surfacePositionKey, machine.surfacePosition);
        // Settings that are no object are stored as an empty dictionary, so the key is present for
        // each machine.
        entry->setProperty(machineSettingsKey, machine.machineSettings.isObject()
                                                   ? machine.machineSettings
                                                   : juce::var(new juce::DynamicObject()));
        machines.add(juce::var(entry));
    }
    juce::Array<juce::var> routes;
    for (const auto& route : content.routes)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty(sourcePositionKey, route.sourcePosition);
        entry->setProperty(destPositionKey, route.destPosition);
        entry->setProperty(sourcePortKey, route.sourcePort);
        entry->setProperty(destPortKey, route.destPort);
        routes.add(juce::var(entry));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty(machinesKey, machines);
    root->setProperty(routesKey, routes);
    return juce::var(root);
}

// Works entry by entry, so one bad entry costs only itself. Cables refer to surface positions and
// not to places in the machine list, so a skipped machine does not shift the cables of the others.
// Whether a machine stands at a cable's position is not checked here.
SessionContent SessionFile::fromDictionary(const juce::var& dictionary, juce::StringArray& problems)
{
    SessionContent content;
    if (dictionary.getDynamicObject() == nullptr)
    {
        problems.add("the session file holds no dictionary");
        return content;
    }

    if (const auto* machines = dictionary[machinesKey].getArray())
    {
        // Set for an empty list too, which lets a caller tell a session without machines from a
        // file without the list.
        content.hasMachineArray = true;
        if (machines->size() > maxMachines)
            problems.add("only the first " + juce::String(maxMachines) + " of " +
                         juce::String(machines->size()) + " machines were read");
        for (int i = 0; i < juce::jmin(machines->size(), maxMachines); ++i)
        {
            const auto& stored = machines->getReference(i);
            // Looking up a key in something that is no dictionary gives a void value, so this may
            // come before the check of the shape.
            const auto type = stored[machineTypeKey];
            if (stored.getDynamicObject() == nullptr || !type.isString() ||
                !isUsableClassName(type.toString()))
            {
                // Counted from 1 by the place in the stored list, skipped entries included, so the
                // number matches the file.
                problems.add("machine " + juce::String(i + 1) + " has no usable type");
                continue;
            }
            SessionMachineEntry entry;
            entry.machineType = type.toString();
            // A place that is no whole number on the surface is no place: the machine finds a free one.
            entry.surfacePosition =
                wholeNumber(stored[surfacePositionKey], 0, lastSurfacePosition).value_or(-1);
            const auto settings = stored[machineSettingsKey];
            entry.machineSettings =
                settings.getDynamicObject() != nullptr ? settings : juce::var(new juce::DynamicObject());
            content.machines.push_back(std::move(entry));
        }
    }
    else if (dictionary.hasProperty(machinesKey))
        problems.add("the session's machine list is no list");

    if (const auto* routes = dictionary[routesKey].getArray())
    {
        if (routes->size() > maxRoutes)
            problems.add("only the first " + juce::String(maxRoutes) + " of " + juce::String(routes->size()) +
                         " cables were read");
        for (int i = 0; i < juce::jmin(routes->size(), maxRoutes); ++i)
        {
            const auto& stored = routes->getReference(i);
            // -1 stays: it names the one machine that had no place.
            const auto from = wholeNumber(stored[sourcePositionKey], -1, lastSurfacePosition);
            const auto to = wholeNumber(stored[destPositionKey], -1, lastSurfacePosition);
            const auto fromPort = wholeNumber(stored[sourcePortKey], 0, maxPortNumber);
            const auto toPort = wholeNumber(stored[destPortKey], 0, maxPortNumber);
            if (!from || !to || !fromPort || !toPort)
            {
                problems.add("cable " + juce::String(i + 1) + " names no usable ports");
                continue;
            }
            // The order is that of the fields in SessionRouteEntry: both positions first, then
            // both ports.
            content.routes.push_back({ *from, *to, *fromPort, *toPort });
        }
    }
    else if (dictionary.hasProperty(routesKey))
        problems.add("the session's cable list is no list");
    return content;
}

// Looks only at the file under its final name and never at a save note. After an interrupted save,
// recover() has to run first, or the old session file may be what is read.
SessionContent SessionFile::read(const juce::File& folder, juce::StringArray& problems)
{
    const auto file = FileOps::child(folder, fileName);
    if (!file.exists())
    {
        problems.add("the session has no session file");
        return {};
    }
    juce::MemoryBlock bytes;
    if (const auto r = platform::RegularFile::read(file, bytes, platform::PropertyList::maxBytes); r.failed())
    {
        problems.add("the session file cannot be read: " + r.getErrorMessage());
        return {};
    }
    const auto text = juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize()));
    juce::var dictionary;
    juce::StringArray dropped;
    if (const auto parsed = platform::PropertyList::parseKeepingWhatIsReadable(text, dictionary, dropped);
        parsed.failed())
    {
        problems.add("the session file cannot be read: " + parsed.getErrorMessage());
        return {};
    }
    // Parts the parser had to drop are reported ahead of the entries that are refused for their
    // content.
    problems.addArray(dropped);
    return fromDictionary(dictionary, problems);
}

// Runs in a fixed order: settle an earlier save, convert and check the content, stage the files,
// sync the folder, write the note, carry it out. Each machine in midiFiles needs a name of its
// own, since two alike would share their staging files and readNote() refuses a note that lists a
// name twice.
juce::Result SessionFile::write(const juce::File& folder, const SessionContent& content,
                                const std::vector<MachineMidiFiles>& midiFiles)
{
    // What an earlier save left half done is settled first, so the staging names are free. A note that
    // cannot be trusted settles nothing; this save's own note takes its place.
    juce::StringArray noted;
    const bool untrustedNote =
        FileOps::child(folder, journalName).exists() && readNote(folder, noted).failed();
    if (!untrustedNote)
        if (auto settled = recover(folder); settled.failed())
            return settled;

    juce::String text;
    // Converted before any file is staged, so content that cannot be expressed ends the save with
    // no new file in the folder.
    if (auto made = platform::PropertyList::toXmlText(toDictionary(content), text); made.failed())
        return juce::Result::fail("the session cannot be written: " + made.getErrorMessage());

    juce::StringArray names;
    // Writes one file under its staging name, such as ".saving-session.plist", and records its
    // final name. The recorded names become the note.
    const auto stage = [&](const juce::String& name, const void* data, size_t size)
    {
        names.add(name);
        return FileOps::writeAtomically(FileOps::child(folder, stagingPrefix + name), data, size);
    };
    // For failures before the note is written only. Afterwards the staged files are the session,
    // and removing them would lose it.
    const auto failed = [&folder](const juce::Result& why)
    {
        removeStaging(folder);
        return why;
    };

    // Loops the reader would cut are refused before anything is written: the old session stays whole.
    for (const auto& machine : midiFiles)
        if (machine.notes.getSize() > MachineMidiFile::maxFileSize ||
            machine.controls.getSize() > MachineMidiFile::maxFileSize)
            return juce::Result::fail(
                "the loops of " + machine.name.quoted() + " are larger than a session can hold (" +
                juce::String(MachineMidiFile::maxFileSize / (1024 * 1024)) + " MB a machine)");

    const auto plist = text.toStdString();
    if (auto r = stage(fileName, plist.data(), plist.size()); r.failed())
        return failed(r);
    for (const auto& machine : midiFiles)
    {
        // An empty machine name gives ".mid", which begins with a dot and is refused here. The
        // name with the "_initial" suffix needs no check of its own, as the suffix adds nothing
        // that is forbidden.
        if (!isPlainName(machine.name + midiExtension))
            return failed(juce::Result::fail("a machine has no name its files can take"));
        if (auto r = stage(machine.name + midiExtension, machine.notes.getData(), machine.notes.getSize());
            r.failed())
            return failed(r);
        if (auto r = stage(machine.name + initialSuffix + midiExtension, machine.controls.getData(),
                           machine.controls.getSize());
            r.failed())
            return failed(r);
    }
    // The staged files must be on the disk before the note is. Otherwise a crash could keep a note
    // whose files are lost, and readNote() would refuse it.
    if (auto r = FileOps::syncFolder(folder); r.failed())
        return failed(r);

    // The note is the save: once it is there, recover() completes the rest even after a crash.
    if (auto r = FileOps::writeAtomically(FileOps::child(folder, journalName), names.joinIntoString("\n"));
        r.failed())
        return failed(r);

    // Done whatever follows: what fails from here is finished by the next recover().
    (void)finish(folder, names);
    // Success means that the note was written, not that each file already has its final name.
    return juce::Result::ok();
}

// Fills the list as it checks, so after a failure it may hold part of the names and must not be
// used.
juce::Result SessionFile::readNote(const juce::File& folder, juce::StringArray& names)
{
    names.clear();
    const auto untrusted = [](const juce::String& why)
    {
        return juce::Result::fail("the session's save note cannot be trusted (" + why +
                                  "); nothing was changed");
    };

    // The note decides which MIDI files stay, so all of it is checked before anything is removed: a note
    // that is cut, garbled or not ours would otherwise take every loop of the song with it.
    juce::String text;
    if (auto r = platform::RegularFile::readText(FileOps::child(folder, journalName), text, longestNote);
        r.failed())
        return untrusted(r.getErrorMessage());
    juce::StringArray lines;
    lines.addLines(text);
    // One empty line at the end is tolerated. An empty line elsewhere fails the name check below,
    // and an empty note is refused as well, since it cannot list the session file.
    if (lines.size() > 1 && lines[lines.size() - 1].isEmpty())
        lines.remove(lines.size() - 1);
    // One session file and two MIDI files for each of 128 machines make 257 lines at most.
    if (lines.size() > 1 + 2 * maxMachines)
        return untrusted("it lists too many files");
    for (const auto& name : lines)
    {
        // Restricts the note to the session file and visible MIDI files directly in the folder, so
        // a garbled note cannot make finish() move anything onto another path.
        if (!isPlainName(name) || (name != fileName && !isMidiFileName(name)))
            return untrusted("it names " + name.quoted());
        if (names.contains(name))
            return untrusted("it names " + name.quoted() + " twice");
        // Each file it lists waits under its staging name or is in place already.
        if (!FileOps::child(folder, stagingPrefix + name).existsAsFile() &&
            !FileOps::child(folder, name).existsAsFile())
            return untrusted(name.quoted() + " is not there");
        names.add(name);
    }
    if (!names.contains(fileName))
        return untrusted("it lists no session file");
    return juce::Result::ok();
}

// The note decides the direction: without one the staged files are discarded and the old session
// stands, with a valid one the save is completed.
juce::Result SessionFile::recover(const juce::File& folder)
{
    const auto journal = FileOps::child(folder, journalName);
    if (!journal.exists())
    {
        removeStaging(folder);
        return juce::Result::ok();
    }
    juce::StringArray names;
    // Returns before any clean-up, so the staged files stay while the note is in doubt.
    if (auto r = readNote(folder, names); r.failed())
        return r;
    return finish(folder, names);
}

// Can be run again after stopping at any step: an early return leaves the note, and the next
// recover() starts over with the same list.
juce::Result SessionFile::finish(const juce::File& folder, const juce::StringArray& names)
{
    // A name without a staged file was moved by an earlier run and is passed over.
    for (const auto& name : names)
        if (const auto staged = FileOps::child(folder, stagingPrefix + name); staged.existsAsFile())
            if (auto r = FileOps::move(staged, FileOps::child(folder, name)); r.failed())
                return r;

    // MIDI files of machines that left the session, or moved, go only now that the new set is in place.
    std::vector<FileOps::Entry> entries;
    if (auto r = FileOps::listFolder(folder, entries); r.failed())
        return r;
    // Example: a "Drum" moved from position 3 to 5 is listed as "Drum_05.mid" and
    // "Drum_05_initial.mid", so "Drum_03.mid" and "Drum_03_initial.mid" are deleted. The session
    // file is no MIDI file and is not touched by this sweep.
    for (const auto& [name, status] : entries)
        if (std::filesystem::is_regular_file(status) && isMidiFileName(name) && !names.contains(name))
            if (auto r = FileOps::deleteFile(FileOps::child(folder, name)); r.failed())
                return r;

    // The moves and deletions must reach the disk before the note goes, as without the note
    // nothing would complete them after a crash.
    if (auto r = FileOps::syncFolder(folder); r.failed())
        return r;
    if (auto r = FileOps::deleteFile(FileOps::child(folder, journalName)); r.failed())
        return r;
    // Comes after the note is gone, when no staged file is needed any more.
    removeStaging(folder);
    return juce::Result::ok();
}

// Must not run while a valid note still waits for its staged files, as it would delete the new
// session.
void SessionFile::removeStaging(const juce::File& folder)
{
    // Staged files and the temporaries of their writes; failures leave them for the next try.
    std::vector<FileOps::Entry> entries;
    if (FileOps::listFolder(folder, entries).failed())
        return;
    const juce::String tempPrefix = juce::String(".") + stagingPrefix;
    // With the extra dot this is "..session-save", which the note's own name, ".session-save",
    // does not begin with. The note therefore survives this clean-up.
    const juce::String journalTemp = juce::String(".") + journalName;
    // Best effort: these temporary files never replaced anything.
    for (const auto& [name, status] : entries)
        if (std::filesystem::is_regular_file(status) &&
            (name.startsWith(stagingPrefix) || name.startsWith(tempPrefix) || name.startsWith(journalTemp)))
            (void)FileOps::deleteFile(FileOps::child(folder, name));
}

} // namespace orvane
