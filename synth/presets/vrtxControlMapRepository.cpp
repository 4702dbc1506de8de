/*
 * Owns the named control maps and writes them to one folder. Callers get plain pointers from
 * getMap() and getDefaultConfiguration(), while ownership stays with the maps table and the
 * fallback slot. addMap() and setDefaultMap() change only memory, and deleteAtNextSave() only
 * lists a file; the disk is touched in saveAll(), which the destructor runs a last time. One
 * failing file does not stop the others: the messages are gathered into one result.
 */
#include "synth/presets/vrtxControlMapRepository.h"

#include "platform/SafeXml.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vrtx
{

vrtxControlMapRepository::~vrtxControlMapRepository()
{
    // The last save has no caller left to answer, so a failure goes to the log rather than nowhere.
    if (const auto saved = saveAll(); saved.failed())
        juce::Logger::writeToLog("Control maps not saved: " + saved.getErrorMessage());
}

vrtxControlMap* vrtxControlMapRepository::getMap(const juce::String& name)
{
    if (const auto found = maps.find(name); found != maps.end())
        return found->second.get();
    // Made on first need and then shared by every unknown name, so an assignment made through one
    // caller shows for all. It is not in maps, so saveAll() does not write it.
    if (fallback == nullptr)
        fallback = std::make_unique<vrtxControlMap>(-1, juce::String());
    return fallback.get();
}

const vrtxControlMap& vrtxControlMapRepository::fallbackMap()
{
    if (fallback == nullptr)
        fallback = std::make_unique<vrtxControlMap>(-1, juce::String());
    return *fallback;
}

juce::String vrtxControlMapRepository::getMapName(int id) const
{
    for (const auto& [name, map] : maps)
        if (map->getId() == id)
            return name;
    return {};
}

vrtxControlMap* vrtxControlMapRepository::getDefaultConfiguration() const
{
    return defaultMap;
}

void vrtxControlMapRepository::setFolder(const juce::File& newFolder)
{
    folder = newFolder;
}

vrtxControlMap& vrtxControlMapRepository::addMap(std::unique_ptr<vrtxControlMap> map)
{
    const auto name = map->getName();
    auto& slot = maps[name];
    // Assigning the slot destroys the map it held, so a default pointing there is cleared first
    // and must be set again with setDefaultMap().
    if (slot.get() == defaultMap)
        defaultMap = nullptr;
    slot = std::move(map);
    return *slot;
}

bool vrtxControlMapRepository::setDefaultMap(const juce::String& name)
{
    const auto found = maps.find(name);
    if (found == maps.end())
        return false;
    defaultMap = found->second.get();
    return true;
}

void vrtxControlMapRepository::deleteAtNextSave(const juce::File& file)
{
    filesToDelete.push_back(file);
}

bool vrtxControlMapRepository::isInsideFolder(const juce::File& file) const
{
    // Only direct children count: a file in a sub-folder has another parent and is refused.
    return file.getParentDirectory() == folder;
}

juce::Result vrtxControlMapRepository::saveAll()
{
    // Without a folder the files would land in the file-system root.
    if (folder == juce::File())
        return juce::Result::ok();
    if (auto r = folder.createDirectory(); r.failed())
        return r;

    juce::StringArray failures;
    // Deleting comes before writing, so a listed file that belongs to a map still held is written
    // afresh rather than lost.
    for (const auto& file : filesToDelete)
    {
        if (!isInsideFolder(file))
            failures.add("not deleted, outside the folder: " + file.getFullPathName());
        else if (file.existsAsFile() && !file.deleteFile())
            failures.add("cannot delete " + file.getFullPathName());
    }
    // Each listed file gets one attempt; a failed deletion is reported but not tried again at the
    // next save.
    filesToDelete.clear();

    for (const auto& [name, map] : maps)
    {
        const auto file = folder.getChildFile(name + ".xml");
        // getChildFile() resolves relative and absolute paths, so a name such as "../x" would end
        // up outside the folder.
        if (name.containsAnyOf("/\\") || !isInsideFolder(file))
        {
            failures.add("map name leaves the folder: " + name);
            continue;
        }
        vrtxControlMap copy(map->getId(), map->getName());
        copy.addFromXml(*map->toXml());
        if (!copy.saveToXml(file))
            failures.add("cannot write " + file.getFullPathName());
    }

    // The properties file reads what is there first, with the library's recursive parser: a file that
    // would not pass our own check is left alone rather than parsed.
    const auto propertiesFile = folder.getChildFile(propertiesFileName);
    if (const auto checked = platform::SafeXml::checkFile(propertiesFile); checked.failed())
    {
        failures.add("not rewritten, unreadable: " + propertiesFile.getFullPathName() + " (" +
                     checked.getErrorMessage() + ")");
        return juce::Result::fail(failures.joinIntoString("; "));
    }
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = true;
    // A negative delay turns off timed saving, so the explicit save() below does the writing and
    // its failure can be reported.
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile properties(propertiesFile, options);
    // Without a default map, a default entry already in the file stays as it was.
    if (defaultMap != nullptr)
        properties.setValue(defaultKey, defaultMap->getName());
    if (!properties.save())
        failures.add("cannot write " + properties.getFile().getFullPathName());

    return failures.isEmpty() ? juce::Result::ok() : juce::Result::fail(failures.joinIntoString("; "));
}

} // namespace vrtx
