#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

namespace orvane
{

/** What a machine panel answers when the preset store loads a preset into it. */
class ContentManagerPresetDelegate
{
public:
    virtual ~ContentManagerPresetDelegate() = default;
    /** The preset's dictionary; the context holds "presetName" and "isFactory". */
    virtual void setPreset(const juce::var& preset, const juce::var& context) = 0;
    /** Whether setPresetXML is answered at all. */
    virtual bool answersPresetXML() const { return false; }
    virtual void setPresetXML(const juce::XmlElement& /*element*/, const juce::var& /*context*/) {}
    /** The elements (sample files, say) a preset's dictionary needs. */
    virtual juce::var getElementsForPreset(const juce::var& preset) = 0;
};

/** The presets of every machine class, factory and user, and the elements (sample files) that presets and
    machine settings refer to, stored relative to the bundle, the Documents folder or the open session.

    Preset names become file names and are checked first; element paths from stored or downloaded files
    resolve only inside their root. Copying all user content to and from Documents goes through a staging
    folder, so a failed copy leaves the earlier content whole. Main thread. */
class ContentManager
{
public:
    struct Folders
    {
        juce::File bundle;     // read-only resources
        juce::File documents;  // the user's documents
        juce::File appSupport; // the application's own data
        juce::File caches;     // temporary files
        /** The open session's folder, or none. */
        std::function<juce::File()> openSessionFolder;
    };

    static Folders standardFolders();
    static ContentManager& sharedContentManager();

    explicit ContentManager(Folders folders);

    juce::File factoryPresetPath(const juce::String& className) const;
    juce::File userPresetPath(const juce::String& className) const;
    static juce::String factoryPresetKey(const juce::String& className)
    {
        return className + "FactoryPresets";
    }
    static juce::String userPresetKey(const juce::String& className) { return className + "UserPresets"; }

    /** The folder's entry names without extensions, sorted by name; hidden entries are left out. */
    static juce::StringArray presetListForPath(const juce::File& folder);
    const juce::StringArray& factoryPresetsForMachine(const juce::String& className);
    const juce::StringArray& userPresetsForMachine(const juce::String& className);

    /** A name picked at random from the list less the excluded ones; empty when none remains. */
    juce::String getRandomPreset(const juce::String& className, const juce::StringArray& exclude,
                                 bool isFactory, juce::Random& random);

    /** Writes the preset and lists its name once written; the failure says why. */
    [[nodiscard]] juce::Result savePreset(const juce::var& preset, const juce::String& className,
                                          const juce::String& name);
    [[nodiscard]] juce::Result deletePresetForMachine(const juce::String& className, int index);
    void loadPresetNamed(const juce::String& name, ContentManagerPresetDelegate& delegate,
                         const juce::String& className, bool factory);
    juce::var elementsForPreset(const juce::String& name, ContentManagerPresetDelegate& delegate,
                                const juce::String& className, bool factory);

    bool isUniquePresetName(const juce::String& name, const juce::String& className);
    juce::String getUniquePresetName(const juce::String& name, const juce::String& className);

    const juce::File& pathForTempFiles() const { return folders.caches; }
    const juce::File& pathForUserSamples() const { return folders.documents; }
    const juce::StringArray& userSamples();
    const juce::StringArray& loadUserSamplesFromDisk();

    /** The file a stored element path names, or none when it names nothing inside the bundle, the
        Documents folder or the open session's "samples" folder. */
    juce::File fullPathForElement(const juce::String& element) const;
    /** The stored form of a file's path, or an empty text for a file outside the Documents folder and the
        bundle. */
    juce::String elementNameFromFullPath(const juce::String& path) const;
    /** The bundle sample with the path's file name, ignoring case, or none. */
    juce::File deepSearchBundlePathForElement(const juce::String& path) const;

    /** Copies the application's data to "dev" in Documents; an earlier backup stays until the copy is
        complete. */
    [[nodiscard]] juce::Result exportAllUserContent();
    /** Replaces the application's data with the backup in "dev", only once all of it is copied, and only
        when the backup holds every part (top-level folder with a file in it) the data holds now. */
    [[nodiscard]] juce::Result importAllUserContent();
    /** Finishes or undoes a backup or restore that a crash or a failing disk left half done, so the data
        and the backup are each as before or as after it. Done at construction and before each backup. */
    [[nodiscard]] juce::Result settleUnfinishedBackups();

    static constexpr const char* backupFolderName = "dev";

private:
    juce::File backupFolder() const;
    /** Removes the temporary files of preset saves that never finished. */
    void removeLeftoverPresetFiles() const;
    juce::StringArray& cachedList(const juce::String& key, const juce::File& folder);
    static juce::var loadContext(const juce::String& name, bool factory);
    juce::File presetFile(const juce::String& name, const juce::String& className, bool factory) const;

    Folders folders;
    std::map<juce::String, juce::StringArray> mPresets;
    std::unique_ptr<juce::StringArray> mUserSamples;

    JUCE_DECLARE_NON_COPYABLE(ContentManager)
};

} // namespace orvane
