#pragma once

#include "synth/presets/RefCountedSingleton.h"
#include "synth/presets/vrtxControlMap.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

namespace vrtx
{

/** The named control maps shared by every instrument, kept in one folder as "<name>.xml" files and the
    properties file "configurations.props" naming the default map. A name that is not there yields the shared
    fallback map (id -1, no assignments). Saves when destroyed. Interface thread. */
class vrtxControlMapRepository
{
public:
    static constexpr const char* propertiesFileName = "configurations.props";
    static constexpr const char* defaultKey = "default";

    vrtxControlMapRepository() = default;
    virtual ~vrtxControlMapRepository();

    /** The map of that name, or the fallback map; never null. */
    vrtxControlMap* getMap(const juce::String& name);
    /** The name of the first map, in name order, with that id; empty when none has it. */
    juce::String getMapName(int id) const;
    /** The default map, or null. */
    vrtxControlMap* getDefaultConfiguration() const;
    const vrtxControlMap& fallbackMap();

    /** Deletes the listed files, writes every map and the properties file. Writes nothing at all while no
        folder is set, and never outside the folder. */
    [[nodiscard]] juce::Result saveAll();

    /** Where the maps are kept. */
    void setFolder(const juce::File& newFolder);
    juce::File getFolder() const { return folder; }
    /** Adds a map under its name, replacing one of the same name. */
    vrtxControlMap& addMap(std::unique_ptr<vrtxControlMap> map);
    /** False when no map has that name. */
    [[nodiscard]] bool setDefaultMap(const juce::String& name);
    void deleteAtNextSave(const juce::File& file);
    int getNumMaps() const { return static_cast<int>(maps.size()); }

    JUCE_DECLARE_NON_COPYABLE(vrtxControlMapRepository)

private:
    bool isInsideFolder(const juce::File& file) const;

    juce::File folder;
    std::map<juce::String, std::unique_ptr<vrtxControlMap>> maps;
    vrtxControlMap* defaultMap = nullptr;
    std::vector<juce::File> filesToDelete;
    std::unique_ptr<vrtxControlMap> fallback;
};

using vrtxControlMapRepositoryRef = RefCountedSingleton<vrtxControlMapRepository>::Ref;

} // namespace vrtx
