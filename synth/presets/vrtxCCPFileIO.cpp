/*
 * Picks the class behind every file object made through create(): an installed factory's, or else
 * vrtxCIOSFileIO. The factory pointer is shared by the whole process, hence the atomic with
 * release and acquire.
 */
#include "synth/presets/vrtxCCPFileIO.h"

#include "synth/presets/vrtxCIOSFileIO.h"

#include <atomic>

namespace vrtx
{

namespace
{
std::atomic<vrtxCCPFileIO::Factory> installedFactory{ nullptr };
}

std::unique_ptr<vrtxCCPFileIO> vrtxCCPFileIO::create(const vrtxFileSettings& settings)
{
    if (auto factory = installedFactory.load(std::memory_order_acquire))
        return factory(settings);
    return std::make_unique<vrtxCIOSFileIO>(settings);
}

void vrtxCCPFileIO::installFactory(Factory factory)
{
    installedFactory.store(factory, std::memory_order_release);
}

} // namespace vrtx
