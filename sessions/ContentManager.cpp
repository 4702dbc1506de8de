#include "sessions/ContentManager.h"

#include "platform/PropertyList.h"
#include "platform/SafeXml.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "sessions/FileNaming.h"
#include "sessions/SessionManager.h"

#include <mutex>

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

juce::Result copyFolder(const juce::File& from, const juce::File& to)
{
    if (auto r = to.createDirectory(); r.failed())
        return r;
    for (const auto& entry : from.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
    {
        const auto target = to.getChildFile(entry.getFileName());
        const bool copied = entry.isDirectory() ? entry.copyDirectoryTo(target) : entry.copyFileTo(target);
        if (!copied)
            return juce::Result::fail("\"" + entry.getFileName() + "\" could not be copied.");
    }
    return juce::Result::ok();
}

/** Puts a fully copied folder in place of another in two renames; the old one is removed only after. */
juce::Result swapIn(const juce::File& staged, const juce::File& target)
{
    const auto previous = target.getSiblingFile(target.getFileName() + ".previous");
    (void)previous.deleteRecursively();
    if (target.exists() && !target.moveFileTo(previous))
        return juce::Result::fail("\"" + target.getFullPathName() + "\" could not be moved aside.");
    if (!staged.moveFileTo(target))
    {
        (void)previous.moveFileTo(target);
        return juce::Result::fail("\"" + target.getFullPathName() + "\" could not be replaced.");
    }
    (void)previous.deleteRecursively();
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
}

//==================================================================================================
// Presets

juce::File ContentManager::factoryPresetPath(const juce::String& className) const
{
    return folders.bundle.getChildFile("Factory/Machines").getChildFile(className).getChildFile("Presets");
}

juce::File ContentManager::userPresetPath(const juce::String& className) const
{
    return folders.appSupport.getChildFile("Machines").getChildFile(className).getChildFile("Presets");
}

juce::StringArray ContentManager::presetListForPath(const juce::File& folder)
{
    auto entries = folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*");
    entries.sort();
    juce::StringArray names;
    for (const auto& entry : entries)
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
    return (factory ? factoryPresetPath(className) : userPresetPath(className)).getChildFile(name + ".plist");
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
    if (file.exists() && !file.deleteFile())
        return juce::Result::fail("The preset \"" + name + "\" could not be deleted.");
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
    if (delegate.answersPresetXML() && companion.existsAsFile())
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
        if (const auto file = insideRoot(root, path); file.existsAsFile())
            return file;
    if (folders.openSessionFolder)
        if (const auto session = folders.openSessionFolder(); session != juce::File())
            if (const auto file = insideRoot(session.getChildFile("samples"), path); file.existsAsFile())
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

juce::Result ContentManager::exportAllUserContent()
{
    const auto backup = folders.documents.getChildFile(backupFolderName);
    const auto staged = backup.getSiblingFile(juce::String(backupFolderName) + ".writing");
    (void)staged.deleteRecursively();
    if (auto r = copyFolder(folders.appSupport, staged); r.failed())
    {
        (void)staged.deleteRecursively();
        return juce::Result::fail("The backup could not be written; the earlier one is kept. " +
                                  r.getErrorMessage());
    }
    return swapIn(staged, backup);
}

juce::Result ContentManager::importAllUserContent()
{
    const auto backup = folders.documents.getChildFile(backupFolderName);
    if (!backup.isDirectory())
        return juce::Result::fail("There is no backup in \"" + backup.getFullPathName() + "\".");
    const auto staged = folders.appSupport.getSiblingFile(folders.appSupport.getFileName() + ".importing");
    (void)staged.deleteRecursively();
    if (auto r = copyFolder(backup, staged); r.failed())
    {
        (void)staged.deleteRecursively();
        return juce::Result::fail("The backup could not be read; nothing was changed. " +
                                  r.getErrorMessage());
    }
    return swapIn(staged, folders.appSupport);
}

} // namespace orvane
