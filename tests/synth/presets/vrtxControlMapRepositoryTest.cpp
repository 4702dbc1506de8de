/*
 * Checks how the control map repository finds maps, saves them and is shared. Maps are added in
 * memory and reach the disk on `saveAll` or when the repository is destroyed, which is why several
 * tests close an inner scope before they look at the files. Saving needs a folder; one part that
 * cannot be saved makes the result fail but does not stop the other maps. The singleton test ties
 * this to reference counting: dropping the last reference destroys the repository and so triggers
 * the save.
 */
#include "synth/presets/vrtxControlMapRepository.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

namespace vrtx
{
namespace
{

using Shared = RefCountedSingleton<vrtxControlMapRepository>;

class TempFolder
{
public:
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    // Recursive and including directories, so that a stray subfolder shows up in a comparison as
    // well as a stray file.
    juce::Array<juce::File> files() const
    {
        return folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*",
                                     juce::File::FollowSymlinks::no);
    }
    // The extra level "maps" gives tests a private parent directory in which to place files that
    // lie outside the repository's folder.
    const juce::File folder = juce::File::createTempFile("repository").getChildFile("maps");
};

// Controller 7 is bound in each map; the parameter number is what tells the maps apart.
std::unique_ptr<vrtxControlMap> mapWith(int id, const juce::String& name, int parameter)
{
    auto map = std::make_unique<vrtxControlMap>(id, name);
    map->assign(vrtxControlMap::typeController, 7, parameter);
    return map;
}

TEST(ControlMapRepository, EmptyRepositoryAnswersTheFallbackMap)
{
    vrtxControlMapRepository repository;
    // A name that is not found yields a shared fallback map, not null, so callers can use the
    // result directly; its id -1 marks it.
    auto* first = repository.getMap("anything");
    EXPECT_EQ(first, repository.getMap("other"));
    EXPECT_EQ(first->getId(), -1);
    EXPECT_TRUE(first->getAssignments().empty());
    EXPECT_EQ(repository.getMapName(0), "");
    EXPECT_EQ(repository.getDefaultConfiguration(), nullptr);
}

TEST(ControlMapRepository, LooksMapsUpByNameAndById)
{
    vrtxControlMapRepository repository;
    repository.addMap(mapWith(3, "Live", 63));
    // Ids may repeat, names may not: a second id 3 is kept beside the first, and "Alpha" sorts
    // before "Live".
    repository.addMap(mapWith(3, "Alpha", 64));
    repository.addMap(mapWith(5, "Studio", 65));
    EXPECT_EQ(repository.getMapName(3), "Alpha") << "first in name order";
    EXPECT_EQ(repository.getMap("Studio")->getId(), 5);
    EXPECT_TRUE(repository.setDefaultMap("Live"));
    // A failed call leaves the earlier default in place.
    EXPECT_FALSE(repository.setDefaultMap("Nope"));
    EXPECT_EQ(repository.getDefaultConfiguration()->getName(), "Live");
    // Same name, so this replaces the map the default referred to, although the id differs.
    repository.addMap(mapWith(9, "Live", 1));
    EXPECT_EQ(repository.getDefaultConfiguration(), nullptr) << "a replaced default is no longer the default";
}

TEST(ControlMapRepository, SaveWritesMapsAndTheDefaultIntoItsFolder)
{
    TempFolder temp;
    {
        vrtxControlMapRepository repository;
        repository.setFolder(temp.folder);
        repository.addMap(mapWith(3, "Live", 63));
        ASSERT_TRUE(repository.setDefaultMap("Live"));
        const auto stale = temp.folder.getChildFile("Old.xml");
        temp.folder.createDirectory();
        stale.replaceWithText("<map/>");
        // Only notes the file; the deletion happens inside `saveAll`.
        repository.deleteAtNextSave(stale);
        ASSERT_TRUE(repository.saveAll().wasOk());
        EXPECT_FALSE(stale.exists());
    }
    vrtxControlMap loaded;
    ASSERT_TRUE(loaded.loadFromXml(temp.folder.getChildFile("Live.xml")));
    EXPECT_TRUE(loaded.isAssigned(vrtxControlMap::typeController, 7, 63));

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile properties(temp.folder.getChildFile("configurations.props"), options);
    EXPECT_EQ(properties.getValue("default"), "Live");
}

TEST(ControlMapRepository, APropertiesFileTooDeepIsLeftAloneAndReported)
{
    TempFolder temp;
    temp.folder.createDirectory();
    const auto properties = temp.folder.getChildFile("configurations.props");
    // Deep enough to overflow the stack in the library's recursive parser.
    const auto deep = "<PROPERTIES>" + juce::String::repeatedString("<VALUE>", 40000);
    ASSERT_TRUE(properties.replaceWithText(deep));
    // Kept as text to show that a document the repository refuses to parse is not overwritten by a
    // new one either.
    const auto before = properties.loadFileAsString();
    vrtxControlMapRepository repository;
    repository.setFolder(temp.folder);
    repository.addMap(mapWith(3, "Live", 63));
    ASSERT_TRUE(repository.setDefaultMap("Live"));
    const auto saved = repository.saveAll();
    EXPECT_TRUE(saved.failed());
    EXPECT_TRUE(saved.getErrorMessage().contains("configurations.props")) << saved.getErrorMessage();
    EXPECT_EQ(properties.loadFileAsString(), before);
    EXPECT_TRUE(temp.folder.getChildFile("Live.xml").existsAsFile()) << "the maps are still saved";
    // The repository is destroyed before `temp` and saves once more; with the file gone, that save
    // does not meet the deep document again.
    properties.deleteFile();
}

TEST(ControlMapRepository, NothingIsWrittenWithoutAFolder)
{
    // A file name joined to an empty folder path would land in the root directory. The state is
    // compared before and after, since such a file may already exist there.
    const juce::File rootProperties("/configurations.props");
    const bool existedBefore = rootProperties.exists();
    const auto timeBefore = rootProperties.getLastModificationTime();
    {
        vrtxControlMapRepository repository;
        repository.addMap(mapWith(1, "Live", 1));
        EXPECT_TRUE(repository.saveAll().wasOk());
    } // the destructor saves again
    EXPECT_EQ(rootProperties.exists(), existedBefore);
    EXPECT_EQ(rootProperties.getLastModificationTime(), timeBefore);
    EXPECT_FALSE(juce::File("/Live.xml").exists());
}

/** Keeps what is logged while it is the current logger. */
class CapturedLog : public juce::Logger
{
public:
    // The current logger is global and JUCE does not own it, so it must be unset before this
    // object goes. Instances must not overlap, as the destructor sets null and does not restore a
    // previous logger.
    CapturedLog() { juce::Logger::setCurrentLogger(this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::StringArray lines;
};

TEST(ControlMapRepository, ASaveThatFailsWhenTheRepositoryGoesIsLogged)
{
    TempFolder temp;
    // A file where the folder should be: the folder cannot be made.
    temp.folder.getParentDirectory().createDirectory();
    const auto blocker = temp.folder.getParentDirectory().getChildFile("blocked");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    // Declared outside the inner scope so that it is still the current logger when the
    // repository's destructor reports the failed save.
    CapturedLog log;
    {
        vrtxControlMapRepository repository;
        repository.setFolder(blocker);
        repository.addMap(mapWith(1, "Live", 1));
    }
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("Control maps not saved: ")) << log.lines[0];
    temp.folder.getParentDirectory().deleteRecursively();
}

TEST(ControlMapRepository, NoFileIsWrittenOrDeletedOutsideItsFolder)
{
    TempFolder temp;
    const auto outside = temp.folder.getParentDirectory().getChildFile("keep.xml");
    temp.folder.getParentDirectory().createDirectory();
    outside.replaceWithText("precious");
    {
        vrtxControlMapRepository repository;
        repository.setFolder(temp.folder);
        // Names that would lead out of the folder or into a subfolder are refused, while "Fine" is
        // still written.
        repository.addMap(mapWith(1, "../escape", 1));
        repository.addMap(mapWith(2, "sub/dir", 2));
        repository.addMap(mapWith(3, "Fine", 3));
        repository.deleteAtNextSave(outside);
        const auto result = repository.saveAll();
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains("../escape"));
    }
    EXPECT_EQ(outside.loadFileAsString(), "precious");
    EXPECT_FALSE(temp.folder.getParentDirectory().getChildFile("escape.xml").exists());
    juce::StringArray names;
    for (const auto& f : temp.files())
        names.add(f.getFileName());
    // Ignoring case puts "configurations.props" before "Fine.xml"; a case-sensitive sort would put
    // the capital F first.
    names.sort(true);
    EXPECT_EQ(names, juce::StringArray({ "configurations.props", "Fine.xml" }));
    temp.folder.getParentDirectory().deleteRecursively();
}

TEST(ControlMapRepositorySingleton, SharedWhileReferencedAndSavedWithTheLastReference)
{
    TempFolder temp;
    // The test needs to create the shared repository itself; a reference still held elsewhere
    // would bring its own maps and keep the save from happening below.
    ASSERT_FALSE(Shared::exists());
    {
        auto first = Shared::getInstance();
        auto second = Shared::getInstance();
        EXPECT_EQ(first.get(), second.get());
        EXPECT_EQ(first->getMap("x"), second->getMap("y"));
        first->setFolder(temp.folder);
        first->addMap(mapWith(4, "Saved", 9));
        auto third = second;
        EXPECT_EQ(first.useCount(), 3);
        // `third` is now the only reference left, so nothing is saved until the scope ends.
        first.reset();
        second.reset();
        EXPECT_TRUE(Shared::exists());
        EXPECT_FALSE(temp.folder.getChildFile("Saved.xml").exists());
    }
    EXPECT_FALSE(Shared::exists());
    EXPECT_TRUE(temp.folder.getChildFile("Saved.xml").existsAsFile()) << "the last reference saves";

    auto fresh = Shared::getInstance();
    EXPECT_EQ(fresh->getNumMaps(), 0) << "a later reference starts a new, empty repository";
}

} // namespace
} // namespace vrtx
