#pragma once

#include <string>

namespace platform
{

/** Where the application keeps its files on this system.

    caches: $XDG_CACHE_HOME, else ~/.cache. data: the application's own folder in $XDG_DATA_HOME, else in
    ~/.local/share (the user's work lives there: sessions, parked loops). documents: the XDG documents folder
   (user-dirs.dirs), else
    ~/Documents. bundle: the read-only resources installed beside the program (<program folder>/resources),
    or $IVS_RESOURCES_DIR when set. Each answer is computed anew on every call and never created here.
    Tests redirect all three with ScopedStoragePaths; install overrides only while nothing else runs. */
class StoragePaths
{
public:
    static std::string cachesFolder();
    static std::string dataFolder();
    static std::string documentsFolder();
    static std::string bundleFolder();

    /** Replaces the three answers; empty texts restore the system's folders. */
    static void setOverrides(const std::string& caches, const std::string& documents,
                             const std::string& bundle);
    static void setDataOverride(const std::string& data);
    static void clearOverrides();
};

/** Points caches, documents, bundle and data at <root>/Caches, <root>/Documents, <root>/Bundle and
   <root>/Data for a scope. */
class ScopedStoragePaths
{
public:
    explicit ScopedStoragePaths(const std::string& root);
    ~ScopedStoragePaths();
    ScopedStoragePaths(const ScopedStoragePaths&) = delete;
    ScopedStoragePaths& operator=(const ScopedStoragePaths&) = delete;
};

} // namespace platform
