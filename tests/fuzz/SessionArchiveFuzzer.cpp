// libFuzzer target for unpacking session archives: writes the input as an archive file, unpacks it into a
// folder of its own with small limits, and checks that only bare names landed there. Listed with its corpus
// in tests/fuzz/CMakeLists.txt.

#include "sessions/SessionArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("ivs-archive-fuzz", "", false);
    if (!root.createDirectory())
        return 0;
    const auto archive = root.getChildFile("input.ov");
    const auto folder = root.getChildFile("session");
    if (archive.replaceWithData(data, size) && folder.createDirectory())
    {
        orvane::SessionArchive::Limits limits;
        limits.maxEntryBytes = 1 << 20;
        limits.maxTotalBytes = 4 << 20;
        limits.maxEntries = 64;
        const bool ok = orvane::SessionArchive::unpack(archive, folder, limits).wasOk();
        for (const auto& file : root.findChildFiles(juce::File::findFilesAndDirectories, true))
        {
            const bool inFolder =
                file.getParentDirectory() == folder && orvane::SessionArchive::isBareName(file.getFileName());
            if (file != archive && file != folder && !inFolder)
                std::abort();
            if (!ok && inFolder)
                std::abort(); // a refused archive leaves nothing behind
        }
    }
    root.deleteRecursively();
    return 0;
}
