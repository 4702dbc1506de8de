#include "sessions/ContentManager.h"

#include "platform/FileOps.h"
#include "platform/PropertyList.h"
#include "platform/RegularFile.h"
#include "platform/SafeJson.h"
#include "platform/SafeXml.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "sessions/FileNaming.h"
#include "sessions/SessionManager.h"

#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

namespace orvane
{

namespace
{

/** A stored relative path joined to its root, or none when it would lead outside the root. */
juce::File insideRoot(const juce::File& root, const juce::String& relative)
{
    juce::StringArray kept;
    for (const auto& part : juce::StringArray::fromTokens(relative, "/", ""))
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
        {
            if (kept.isEmpty())
                return {};
            kept.remove(kept.size() - 1);
            continue;
        }
        kept.add(part);
    }
    if (kept.isEmpty())
        return {};
    auto file = root;
    for (const auto& part : kept)
        file = file.getChildFile(part);
    return file.isAChildOf(root) ? file : juce::File();
}

namespace fs = std::filesystem;

bool holdsSomething(const juce::File& entry)
{
    std::error_code error;
    const auto status = fs::symlink_status(entry.getFullPathName().toStdString(), error);
    if (error)
        return false;
    if (fs::is_regular_file(status))
        return entry.getSize() > 0;
    if (!fs::is_directory(status))
        return false;
    std::vector<platform::FileOps::Entry> entries;
    if (platform::FileOps::listFolder(entry, entries).failed())
        return false;
    for (const auto& child : entries)
        if (holdsSomething(FileNaming::childFile(entry, child.first)))
            return true;
    return false;
}

/** The parts of the user's content: each top-level folder (sessions, machines and their presets, loops)
    with a file somewhere in it. Hidden entries (a lock, a journal) come and go with the program, and
    top-level files (an order, a setting) hold no work of the user's, so neither is a part. */
juce::StringArray partsOf(const juce::File& folder)
{
    juce::StringArray parts;
    std::vector<platform::FileOps::Entry> entries;
    if (platform::FileOps::listFolder(folder, entries).failed())
        return parts;
    for (const auto& entry : entries)
        if (!entry.first.startsWith(".") && fs::is_directory(entry.second) &&
            holdsSomething(FileNaming::childFile(folder, entry.first)))
            parts.add(entry.first);
    parts.sort(false);
    return parts;
}

//==================================================================================================
// A folder put in place of another in two renames, journaled so that a restart finishes or undoes it.
//
// The journal, beside the target, names the staged copy and the name the old folder goes aside to. It is
// written before the copy begins and removed once nothing is left to do. A restart reads what is on the
// disk: the old folder still in place means the change never happened (the staged copy goes); the old
// folder aside with the new one not yet in place means it is put back; both renames done means only the
// old folder is left to remove.

juce::File journalFor(const juce::File& target)
{
    return FileNaming::childFile(target.getParentDirectory(), "." + target.getFileName() + ".swap");
}

/** A name beside the target that nothing has yet, so nothing there is ever removed unseen. */
juce::File freshSibling(const juce::File& target, const juce::String& suffix)
{
    const auto folder = target.getParentDirectory();
    const auto base = target.getFileName() + suffix;
    auto file = FileNaming::childFile(folder, base);
    for (int n = 2; file.exists() || fs::is_symlink(fs::symlink_status(file.getFullPathName().toStdString()));
         ++n)
        file = FileNaming::childFile(folder, base + " " + juce::String(n));
    return file;
}

// The staged copies of a backup and of a restore.
constexpr const char* exportSuffix = ".writing";
constexpr const char* importSuffix = ".importing";

/** A journal names three folders; anything longer is not one of ours. */
constexpr std::size_t longestJournal = 16 * 1024;

struct Swap
{
    juce::File staged, target, aside;
};

[[nodiscard]] juce::Result writeJournal(const Swap& swap)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty("target", swap.target.getFileName());
    entry->setProperty("staged", swap.staged.getFileName());
    entry->setProperty("aside", swap.aside.getFileName());
    return platform::FileOps::writeAtomically(journalFor(swap.target),
                                              juce::JSON::toString(juce::var(entry)));
}

/** The swap a journal names, or none for a journal that is not one of ours. Its names must be plain names
    beside the target, made from the target's name, so a damaged journal never names anything else. */
bool readJournal(const juce::File& target, Swap& swap)
{
    juce::String text;
    juce::var entry;
    if (platform::RegularFile::readText(journalFor(target), text, longestJournal).failed() ||
        platform::SafeJson::parse(text, entry).failed())
        return false;
    const auto folder = target.getParentDirectory();
    const auto prefix = target.getFileName() + ".";
    const auto plain = [&](const juce::var& name)
    {
        const auto s = name.toString();
        return name.isString() && FileNaming::checkName(s).wasOk() && s.startsWith(prefix);
    };
    if (entry["target"].toString() != target.getFileName() || !plain(entry["staged"]) ||
        !plain(entry["aside"]) || entry["staged"] == entry["aside"])
        return false;
    swap = { FileNaming::childFile(folder, entry["staged"].toString()), target,
             FileNaming::childFile(folder, entry["aside"].toString()) };
    return true;
}

/** Finishes or undoes a swap that a crash or a failing disk left unfinished. */
[[nodiscard]] juce::Result settleSwap(const juce::File& target, const char* stagedSuffix)
{
    const auto journal = journalFor(target);
    // A journal whose writing was cut short leaves its temporary file beside it.
    std::vector<platform::FileOps::Entry> entries;
    if (auto r = platform::FileOps::listFolder(target.getParentDirectory(), entries); r.failed())
        return target.getParentDirectory().exists() ? r : juce::Result::ok();
    for (const auto& entry : entries)
        if (entry.first.startsWith("." + journal.getFileName() + ".tmp"))
            if (auto r = platform::FileOps::deleteFile(
                    FileNaming::childFile(target.getParentDirectory(), entry.first));
                r.failed())
                return r;

    Swap swap;
    if (!journal.existsAsFile() || !readJournal(target, swap))
    {
        if (journal.existsAsFile())
            if (auto r = platform::FileOps::deleteFile(journal); r.failed())
                return r;
        // An earlier version swapped unjournaled, and a crash between its renames left no folder in place:
        // the old one comes back, and the complete copy that was to replace it goes.
        const auto sibling = [&](const char* suffix)
        { return FileNaming::childFile(target.getParentDirectory(), target.getFileName() + suffix); };
        if (!target.exists() && sibling(".previous").isDirectory())
        {
            if (auto r = platform::FileOps::move(sibling(".previous"), target); r.failed())
                return r;
            return platform::FileOps::deleteFolder(sibling(stagedSuffix));
        }
        return juce::Result::ok();
    }

    if (!swap.target.exists() && swap.aside.exists())
    {
        // Stopped between the renames: the old folder comes back.
        if (auto r = platform::FileOps::move(swap.aside, swap.target); r.failed())
            return r;
    }
    else if (swap.target.exists() && swap.aside.exists() && !swap.staged.exists())
    {
        // Both renames done: only the old folder is left to remove.
        if (auto r = platform::FileOps::syncFolder(target.getParentDirectory()); r.failed())
            return r;
        if (auto r = platform::FileOps::deleteFolder(swap.aside); r.failed())
            return r;
    }
    // A staged folder is a copy whose source is still whole.
    if (auto r = platform::FileOps::deleteFolder(swap.staged); r.failed())
        return r;
    if (auto r = platform::FileOps::syncFolder(target.getParentDirectory()); r.failed())
        return r;
    return platform::FileOps::deleteFile(journal);
}

/** Copies a folder into a staged one beside the target and puts it in place of the target. A failure
    leaves the target as it was (a restart tidies what a failing disk kept us from removing); once the
    second rename is done the answer is success, and removing the old folder is left to a restart if the
    disk refuses it now. */
[[nodiscard]] juce::Result replaceWithCopy(const juce::File& source, const juce::File& target,
                                           const char* stagedSuffix)
{
    const auto folder = target.getParentDirectory();
    if (auto r = platform::FileOps::createFolder(folder); r.failed())
        return r;
    const Swap swap{ freshSibling(target, stagedSuffix), target, freshSibling(target, ".previous") };
    if (auto r = writeJournal(swap); r.failed())
        return r;
    const auto undo = [&](const juce::Result& why)
    {
        // A journal left behind is settled again by the next start or copy.
        if (platform::FileOps::deleteFolder(swap.staged).wasOk() &&
            platform::FileOps::syncFolder(folder).wasOk())
            (void)platform::FileOps::deleteFile(journalFor(target));
        return why;
    };
    if (auto r = platform::FileOps::syncFolder(folder); r.failed())
        return undo(r);
    if (auto r = platform::FileOps::copyFolder(source, swap.staged); r.failed())
        return undo(r);
    if (auto r = platform::FileOps::syncFolder(folder); r.failed())
        return undo(r);
    if (target.exists())
        if (auto r = platform::FileOps::move(target, swap.aside); r.failed())
            return undo(r);
    if (auto r = platform::FileOps::move(swap.staged, target); r.failed())
    {
        if (swap.aside.exists() && platform::FileOps::move(swap.aside, target).failed())
            return r; // the journal stays: a restart puts the old folder back
        return undo(r);
    }
    // A journal left behind is settled again by the next start or copy.
    if (platform::FileOps::syncFolder(folder).wasOk() &&
        platform::FileOps::deleteFolder(swap.aside).wasOk() && platform::FileOps::syncFolder(folder).wasOk())
        (void)platform::FileOps::deleteFile(journalFor(target));
    return juce::Result::ok();
}

} // namespace

ContentManager::Folders ContentManager::standardFolders()
{
    return { juce::File(platform::StoragePaths::bundleFolder()),
             juce::File(platform::StoragePaths::documentsFolder()), FileNaming::appSupportPath(),
             juce::File(platform::StoragePaths::cachesFolder()),
             []
             {
                 const auto session = SessionManager::sharedSessionManager().currentSession();
                 return session != nullptr ? session->folder() : juce::File();
             } };
}

ContentManager& ContentManager::sharedContentManager()
{
    static std::mutex creation;
    static std::unique_ptr<ContentManager> instance;
    const std::lock_guard<std::mutex> lock(creation);
    if (instance == nullptr)
        instance = std::make_unique<ContentManager>(standardFolders());
    return *instance;
}

ContentManager::ContentManager(Folders f) : folders(std::move(f))
{
    // A failure here is answered again by the next export or import, which settles first.
    (void)settleUnfinishedBackups();
    removeLeftoverPresetFiles();
}

void ContentManager::removeLeftoverPresetFiles() const
{
    // A save cut short by a crash or a failing disk leaves its hidden temporary file beside the presets; it
    // never replaced anything.
    std::vector<platform::FileOps::Entry> classes;
    const auto machines = folders.appSupport.getChildFile("Machines");
    if (platform::FileOps::listFolder(machines, classes).failed())
        return;
    for (const auto& [className, classStatus] : classes)
    {
        if (!fs::is_directory(classStatus) || FileNaming::checkName(className).failed())
            continue;
        const auto presets = userPresetPath(className);
        std::vector<platform::FileOps::Entry> entries;
        if (platform::FileOps::listFolder(presets, entries).failed())
            continue;
        for (const auto& [name, status] : entries)
            if (fs::is_regular_file(status) && name.startsWith(".") && name.contains(".plist.tmp"))
                (void)platform::FileOps::deleteFile(FileNaming::childFile(presets, name));
    }
}

//==================================================================================================
// Presets

juce::File ContentManager::factoryPresetPath(const juce::String& className) const
{
    return FileNaming::childFile(folders.bundle.getChildFile("Factory/Machines"), className)
        .getChildFile("Presets");
}

juce::File ContentManager::userPresetPath(const juce::String& className) const
{
    return FileNaming::childFile(folders.appSupport.getChildFile("Machines"), className)
        .getChildFile("Presets");
}

juce::StringArray ContentManager::presetListForPath(const juce::File& folder)
{
    auto entries = folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*");
    entries.sort();
    juce::StringArray names;
    // Hidden entries are the store's own working files, never presets.
    for (const auto& entry : entries)
        if (!entry.getFileName().startsWith("."))
            names.add(entry.getFileNameWithoutExtension());
    return names;
}

juce::StringArray& ContentManager::cachedList(const juce::String& key, const juce::File& folder)
{
    auto found = mPresets.find(key);
    if (found == mPresets.end())
        found = mPresets.emplace(key, presetListForPath(folder)).first;
    return found->second;
}

const juce::StringArray& ContentManager::factoryPresetsForMachine(const juce::String& className)
{
    return cachedList(factoryPresetKey(className), factoryPresetPath(className));
}

const juce::StringArray& ContentManager::userPresetsForMachine(const juce::String& className)
{
    return cachedList(userPresetKey(className), userPresetPath(className));
}

juce::String ContentManager::getRandomPreset(const juce::String& className, const juce::StringArray& exclude,
                                             bool isFactory, juce::Random& random)
{
    auto names = isFactory ? factoryPresetsForMachine(className) : userPresetsForMachine(className);
    for (const auto& name : exclude)
        names.removeString(name);
    if (names.isEmpty())
        return {};
    return names[static_cast<int>(static_cast<juce::uint32>(random.nextInt()) % juce::uint32(names.size()))];
}

juce::File ContentManager::presetFile(const juce::String& name, const juce::String& className,
                                      bool factory) const
{
    return FileNaming::childFile(factory ? factoryPresetPath(className) : userPresetPath(className),
                                 name + ".plist");
}

juce::Result ContentManager::savePreset(const juce::var& preset, const juce::String& className,
                                        const juce::String& name)
{
    if (auto check = FileNaming::checkName(name, ".plist"); check.failed())
        return check;
    if (auto check = FileNaming::checkName(className); check.failed())
        return check;
    juce::String text;
    if (auto r = platform::PropertyList::toXmlText(preset, text); r.failed())
        return juce::Result::fail("The preset cannot be stored: " + r.getErrorMessage());
    if (auto r = platform::writeFileAtomically(presetFile(name, className, false), text); r.failed())
        return juce::Result::fail("The preset \"" + name + "\" could not be saved: " + r.getErrorMessage());
    // Listed only once it is safely on disk.
    cachedList(userPresetKey(className), userPresetPath(className)).addIfNotAlreadyThere(name);
    return juce::Result::ok();
}

juce::Result ContentManager::deletePresetForMachine(const juce::String& className, int index)
{
    auto& names = cachedList(userPresetKey(className), userPresetPath(className));
    if (!juce::isPositiveAndBelow(index, names.size()))
        return juce::Result::fail("There is no such preset.");
    const auto name = names[index];
    const auto file = presetFile(name, className, false);
    if (auto r = platform::FileOps::deleteFile(file); r.failed())
        return juce::Result::fail("The preset \"" + name + "\" could not be deleted: " + r.getErrorMessage());
    names.remove(index);
    return juce::Result::ok();
}

juce::var ContentManager::loadContext(const juce::String& name, bool factory)
{
    juce::var context(new juce::DynamicObject());
    context.getDynamicObject()->setProperty("presetName", name);
    context.getDynamicObject()->setProperty("isFactory", factory);
    return context;
}

namespace
{
juce::var readPreset(const juce::File& file)
{
    if (!file.existsAsFile())
        return {};
    juce::String text;
    platform::XmlLimits limits;
    limits.maxBytes = platform::PropertyList::maxBytes;
    juce::var preset;
    if (platform::SafeXml::readText(file, text, limits).failed() ||
        platform::PropertyList::parse(text, preset).failed() || preset.getDynamicObject() == nullptr)
        return {};
    return preset;
}
} // namespace

void ContentManager::loadPresetNamed(const juce::String& name, ContentManagerPresetDelegate& delegate,
                                     const juce::String& className, bool factory)
{
    if (FileNaming::checkName(name, ".plist").failed() || FileNaming::checkName(className).failed())
        return;
    const auto file = presetFile(name, className, factory);
    const auto context = loadContext(name, factory);
    if (const auto preset = readPreset(file); !preset.isVoid())
        delegate.setPreset(preset, context);

    const auto companion = file.withFileExtension("xpm");
    if (delegate.answersPresetXML() && platform::RegularFile::exists(companion))
    {
        juce::String text;
        if (platform::SafeXml::readText(companion, text).wasOk())
            if (auto document = juce::parseXML(text))
                delegate.setPresetXML(*document, context);
    }
}

juce::var ContentManager::elementsForPreset(const juce::String& name, ContentManagerPresetDelegate& delegate,
                                            const juce::String& className, bool factory)
{
    juce::var preset;
    if (FileNaming::checkName(name, ".plist").wasOk() && FileNaming::checkName(className).wasOk())
        preset = readPreset(presetFile(name, className, factory));
    return delegate.getElementsForPreset(preset);
}

bool ContentManager::isUniquePresetName(const juce::String& name, const juce::String& className)
{
    return FileNaming::isUniqueName(name, userPresetsForMachine(className));
}

juce::String ContentManager::getUniquePresetName(const juce::String& name, const juce::String& className)
{
    return FileNaming::getUniqueName(name, userPresetsForMachine(className));
}

//==================================================================================================
// Samples and elements

const juce::StringArray& ContentManager::userSamples()
{
    if (mUserSamples == nullptr)
        return loadUserSamplesFromDisk();
    return *mUserSamples;
}

const juce::StringArray& ContentManager::loadUserSamplesFromDisk()
{
    if (mUserSamples == nullptr)
        mUserSamples = std::make_unique<juce::StringArray>();
    mUserSamples->clear();
    auto entries = folders.documents.findChildFiles(juce::File::findFilesAndDirectories, false, "*");
    entries.sort();
    for (const auto& entry : entries)
    {
        const auto lower = entry.getFileName().toLowerCase();
        if (lower.endsWith(".wav") || lower.endsWith(".mid") || lower.endsWith(".wv"))
            mUserSamples->add(entry.getFileName());
    }
    return *mUserSamples;
}

juce::File ContentManager::fullPathForElement(const juce::String& element) const
{
    auto path = element;
    if (path.startsWith("bundle"))
        path = path.substring(6);

    for (const auto& root : { folders.bundle, folders.documents })
        if (auto file = insideRoot(root, path); file.existsAsFile())
            return file;
    if (folders.openSessionFolder)
        if (const auto session = folders.openSessionFolder(); session != juce::File())
            if (auto file = insideRoot(session.getChildFile("samples"), path); file.existsAsFile())
                return file;
    return {};
}

juce::String ContentManager::elementNameFromFullPath(const juce::String& path) const
{
    const juce::File file(path);
    if (file.isAChildOf(folders.documents))
        return path.substring(folders.documents.getFullPathName().length());

    auto bundle = folders.bundle.getFullPathName();
    if (bundle.startsWith("/private"))
        bundle = bundle.substring(8);
    const int at = path.indexOf(bundle + "/");
    if (at >= 0)
        return path.substring(at + bundle.length());
    return {};
}

juce::File ContentManager::deepSearchBundlePathForElement(const juce::String& path) const
{
    const auto name = juce::File::createFileWithoutCheckingPath(path).getFileName();
    const auto samples = folders.bundle.getChildFile("samples");
    for (const auto& entry :
         juce::RangedDirectoryIterator(samples, true, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().equalsIgnoreCase(name))
            return entry.getFile();
    return {};
}

//==================================================================================================
// Backup

juce::File ContentManager::backupFolder() const
{
    return FileNaming::childFile(folders.documents, backupFolderName);
}

juce::Result ContentManager::settleUnfinishedBackups()
{
    for (const auto& [target, stagedSuffix] :
         { std::pair(backupFolder(), exportSuffix), std::pair(folders.appSupport, importSuffix) })
        if (auto r = settleSwap(target, stagedSuffix); r.failed())
            return juce::Result::fail("An earlier copy of your content was left unfinished and cannot be "
                                      "tidied now: " +
                                      r.getErrorMessage());
    return juce::Result::ok();
}

juce::Result ContentManager::exportAllUserContent()
{
    if (auto r = settleUnfinishedBackups(); r.failed())
        return r;
    if (auto r = replaceWithCopy(folders.appSupport, backupFolder(), exportSuffix); r.failed())
        return juce::Result::fail("The backup could not be written; the earlier one is kept. " +
                                  r.getErrorMessage());
    return juce::Result::ok();
}

juce::Result ContentManager::importAllUserContent()
{
    if (auto r = settleUnfinishedBackups(); r.failed())
        return r;
    const auto backup = backupFolder();
    if (!backup.isDirectory())
        return juce::Result::fail("There is no backup in \"" + backup.getFullPathName() + "\".");

    // Taking the backup replaces everything, so it must hold every part the user has now.
    const auto offered = partsOf(backup);
    if (offered.isEmpty())
        return juce::Result::fail("The backup in \"" + backup.getFullPathName() +
                                  "\" is empty; nothing was changed.");
    juce::StringArray missing;
    for (const auto& part : partsOf(folders.appSupport))
        if (!offered.contains(part))
            missing.add("\"" + part + "\"");
    if (!missing.isEmpty())
        return juce::Result::fail("The backup in \"" + backup.getFullPathName() + "\" has no " +
                                  missing.joinIntoString(", ") +
                                  ", which you have now; nothing was changed.");

    if (auto r = replaceWithCopy(backup, folders.appSupport, importSuffix); r.failed())
        return juce::Result::fail("The backup could not be taken; nothing was changed. " +
                                  r.getErrorMessage());
    // The user's presets are the backup's now.
    mPresets.clear();
    return juce::Result::ok();
}

} // namespace orvane
