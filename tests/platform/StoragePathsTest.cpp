/*
 * Checks which folders StoragePaths picks from the environment, the user-dirs file and a scoped
 * override. The fixture makes a temporary root, points HOME and XDG_CONFIG_HOME into it and unsets
 * the other variables, so settings of the machine do not leak into the results. Tests change
 * variables through the fixture's ScopedEnvironment, which undoes them when the fixture goes. The
 * environment belongs to the whole process, so these tests must not run beside others on threads
 * of one process.
 */
#include "platform/StoragePaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace
{

namespace fs = std::filesystem;

/** Sets environment variables for a scope and puts the old values back. */
class ScopedEnvironment
{
public:
    void set(const char* name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name);
        // Copied into a string at once, because the pointer from getenv may not outlive the setenv
        // below.
        saved.push_back({ name, old != nullptr ? std::optional<std::string>(old) : std::nullopt });
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    ~ScopedEnvironment()
    {
        // Backwards, because a name set twice has two entries and the oldest must be applied last.
        // XDG_CACHE_HOME set to /var/cache/user after the fixture unset it goes back to unset
        // first, then to its value from before the test.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

class StoragePathsTest : public ::testing::Test
{
protected:
    StoragePathsTest()
    {
        // mkdtemp needs the six X at the end and writes the chosen name over them, hence a string
        // that can be changed.
        std::string pattern = (fs::temp_directory_path() / "storage-paths-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        environment.set("HOME", (root / "home").string());
        environment.set("XDG_CONFIG_HOME", (root / "config").string());
        environment.set("XDG_CACHE_HOME", std::nullopt);
        environment.set("XDG_DATA_HOME", std::nullopt);
        environment.set("IVS_RESOURCES_DIR", std::nullopt);
        environment.set("XDG_DOCUMENTS_DIR", std::nullopt);
    }

    ~StoragePathsTest() override
    {
        // Taking an error code keeps remove_all from throwing out of a destructor.
        std::error_code error;
        fs::remove_all(root, error);
    }

    fs::path root;
    ScopedEnvironment environment;
};

TEST_F(StoragePathsTest, CachesFollowXdgElseHome)
{
    EXPECT_EQ(platform::StoragePaths::cachesFolder(), (root / "home/.cache").string());
    environment.set("XDG_CACHE_HOME", "/var/cache/user");
    EXPECT_EQ(platform::StoragePaths::cachesFolder(), "/var/cache/user");
    environment.set("XDG_CACHE_HOME", "relative/ignored");
    EXPECT_EQ(platform::StoragePaths::cachesFolder(), (root / "home/.cache").string());
}

TEST_F(StoragePathsTest, DataIsTheApplicationsOwnFolderInXdgElseHome)
{
    EXPECT_EQ(platform::StoragePaths::dataFolder(), (root / "home/.local/share/iVorthelVS").string());
    environment.set("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(platform::StoragePaths::dataFolder(), "/srv/data/iVorthelVS");
    environment.set("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(platform::StoragePaths::dataFolder(), (root / "home/.local/share/iVorthelVS").string());
}

TEST_F(StoragePathsTest, DocumentsFollowTheUserDirsFileElseTheVariableElseHome)
{
    EXPECT_EQ(platform::StoragePaths::documentsFolder(), (root / "home/Documents").string());
    environment.set("XDG_DOCUMENTS_DIR", "relative/ignored");
    EXPECT_EQ(platform::StoragePaths::documentsFolder(), (root / "home/Documents").string());
    environment.set("XDG_DOCUMENTS_DIR", "/srv/papers");
    EXPECT_EQ(platform::StoragePaths::documentsFolder(), "/srv/papers");
    // Made only now, so the expectations above ran without a user-dirs file.
    fs::create_directories(root / "config");
    std::ofstream(root / "config/user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                     "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(platform::StoragePaths::documentsFolder(), (root / "home/Dokumente").string())
        << "the file first";
    environment.set("XDG_DOCUMENTS_DIR", std::nullopt);
    // An entry naming just the home folder is not taken as the documents folder. The variable is
    // unset too, so the result is the Documents folder in home.
    std::ofstream(root / "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/\"\n";
    EXPECT_EQ(platform::StoragePaths::documentsFolder(), (root / "home/Documents").string());
}

TEST_F(StoragePathsTest, BundleIsBesideTheProgramUnlessOverridden)
{
    const fs::path bundle = platform::StoragePaths::bundleFolder();
    // On Linux this link names the running program, here the test binary.
    EXPECT_EQ(bundle, fs::read_symlink("/proc/self/exe").parent_path() / "resources");
    environment.set("IVS_RESOURCES_DIR", "/opt/ivs/resources");
    EXPECT_EQ(platform::StoragePaths::bundleFolder(), "/opt/ivs/resources");
}

TEST_F(StoragePathsTest, ScopedOverridesRedirectEveryFolderAndAreRestored)
{
    {
        platform::ScopedStoragePaths paths("/tmp/elsewhere");
        EXPECT_EQ(platform::StoragePaths::cachesFolder(), "/tmp/elsewhere/Caches");
        EXPECT_EQ(platform::StoragePaths::documentsFolder(), "/tmp/elsewhere/Documents");
        EXPECT_EQ(platform::StoragePaths::bundleFolder(), "/tmp/elsewhere/Bundle");
        EXPECT_EQ(platform::StoragePaths::dataFolder(), "/tmp/elsewhere/Data");
    }
    // The override ended with its scope, so the fixture's environment decides again.
    EXPECT_EQ(platform::StoragePaths::cachesFolder(), (root / "home/.cache").string());
    EXPECT_EQ(platform::StoragePaths::dataFolder(), (root / "home/.local/share/iVorthelVS").string());
}

} // namespace
