/*
 * Answers where caches, data, documents and bundled resources live. Each public getter looks first
 * for an override, then at environment variables or the system, and ends in a built-in fallback,
 * so it does not return an empty path. The overrides sit in one process-wide struct behind a
 * mutex, and an empty field there means no override. Nothing found is remembered, so a changed
 * variable or override shows at the next call.
 */
#include "platform/StoragePaths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform
{

namespace
{
struct Overrides
{
    // Guards the four texts below; an empty one leaves the system's answer in force.
    std::mutex mutex;
    std::string caches, documents, bundle, data;
};

Overrides& overrides()
{
    static Overrides instance;
    return instance;
}

// Returns a copy made under the lock, so the caller's text stays valid when another thread changes
// the override.
std::string overrideOf(std::string Overrides::*field)
{
    auto& o = overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    return o.*field;
}

// An unset variable and an empty one both come back as empty text, so callers test one case.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string homeFolder()
{
    auto home = environment("HOME");
    if (!home.empty())
        return home;
    // The reentrant lookup: another thread may be reading the user database too.
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(1024);
    int error = 0;
    // ERANGE means the buffer was too small for the entry: it doubles from 1024 to 2048 and so on
    // until the lookup fits or fails otherwise.
    while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error == 0 && found != nullptr && entry.pw_dir != nullptr)
        return entry.pw_dir;
    return "/";
}

std::string configFolder()
{
    auto config = environment("XDG_CONFIG_HOME");
    // A relative path is ignored: "cfg" with home /home/u gives /home/u/.config.
    return config.empty() || config[0] != '/' ? homeFolder() + "/.config" : config;
}

// The documents line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string xdgDocumentsFolder()
{
    std::ifstream dirs(configFolder() + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(dirs, line))
    {
        // The key must start the line, so commented-out lines are passed over. A missing file
        // yields no lines and thus empty text.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        auto value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        const std::string homeVariable = "$HOME";
        // With home /home/u, "$HOME/Documents" loses its quotes above and becomes
        // /home/u/Documents here.
        if (value.compare(0, homeVariable.size(), homeVariable) == 0)
            value = homeFolder() + value.substr(homeVariable.size());
        // A documents folder equal to home means the user turned it off.
        if (!value.empty() && value[0] == '/' && value != homeFolder() && value != homeFolder() + "/")
            return value;
    }
    return {};
}
} // namespace

std::string StoragePaths::cachesFolder()
{
    if (auto folder = overrideOf(&Overrides::caches); !folder.empty())
        return folder;
    auto cache = environment("XDG_CACHE_HOME");
    return cache.empty() || cache[0] != '/' ? homeFolder() + "/.cache" : cache;
}

std::string StoragePaths::dataFolder()
{
    if (auto folder = overrideOf(&Overrides::data); !folder.empty())
        return folder;
    auto data = environment("XDG_DATA_HOME");
    const auto base = data.empty() || data[0] != '/' ? homeFolder() + "/.local/share" : data;
    // The application's folder is added only to the system's base; an override is returned as it
    // stands.
    return base + "/iVorthelVS";
}

std::string StoragePaths::documentsFolder()
{
    if (auto folder = overrideOf(&Overrides::documents); !folder.empty())
        return folder;
    if (auto folder = xdgDocumentsFolder(); !folder.empty())
        return folder;
    // As xdg-user-dir answers: the file first, then the variable itself.
    if (auto folder = environment("XDG_DOCUMENTS_DIR"); !folder.empty() && folder[0] == '/')
        return folder;
    return homeFolder() + "/Documents";
}

std::string StoragePaths::bundleFolder()
{
    if (auto folder = overrideOf(&Overrides::bundle); !folder.empty())
        return folder;
    if (auto folder = environment("IVS_RESOURCES_DIR"); !folder.empty())
        return folder;
    char program[PATH_MAX];
    const auto length = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0)
        return "resources";
    // readlink writes no terminating zero, so the length bounds the text. /opt/app/prog then leads
    // to /opt/app/resources.
    const std::string path(program, static_cast<std::size_t>(length));
    return path.substr(0, path.find_last_of('/')) + "/resources";
}

void StoragePaths::setOverrides(const std::string& caches, const std::string& documents,
                                const std::string& bundle)
{
    // One lock covers all three assignments. The data override is left alone.
    auto& o = overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.caches = caches;
    o.documents = documents;
    o.bundle = bundle;
}

void StoragePaths::setDataOverride(const std::string& data)
{
    auto& o = overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.data = data;
}

void StoragePaths::clearOverrides()
{
    setOverrides({}, {}, {});
    setDataOverride({});
}

ScopedStoragePaths::ScopedStoragePaths(const std::string& root)
{
    StoragePaths::setOverrides(root + "/Caches", root + "/Documents", root + "/Bundle");
    StoragePaths::setDataOverride(root + "/Data");
}

ScopedStoragePaths::~ScopedStoragePaths()
{
    // Empties all four overrides rather than bringing back earlier ones, so scopes must not be
    // nested.
    StoragePaths::clearOverrides();
}

} // namespace platform
