/*
 * Goes through a list of bank files and passes those whose bank is not yet loaded to the support
 * object, which does the import. One bad file does not stop the rest: its path is collected in the
 * failed list, which callers read after the run.
 */
#include "synth/presets/vrtxBankAutoLoader.h"

#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxIAutoloaderSupport.h"

namespace vrtx
{

vrtxBankAutoLoader::vrtxBankAutoLoader(vrtxIAutoloaderSupport& supportToUse,
                                       const std::vector<std::string>& filesToLoad)
    : juce::Thread(threadName), support(supportToUse), files(filesToLoad)
{
}

vrtxBankAutoLoader::~vrtxBankAutoLoader()
{
    // A negative timeout waits without limit, since a running run() still uses this object's
    // members.
    stopThread(-1);
}

void vrtxBankAutoLoader::run()
{
    // A second run reports its own failures and not those of the one before.
    failed.clear();
    const vrtxFileSettings* settings = support.getFileSettings();
    if (settings == nullptr)
        return;
    for (const std::string& path : files)
    {
        // Known by file name: a file whose bank carries another name is imported again at every start.
        if (support.isBankLoaded(vrtxIAutoloaderSupport::bankNameOf(path).c_str()))
            continue;
        auto file = vrtxCCPFileIO::create(*settings);
        if (file->openAbsolute(path.c_str(), "rb") != 0)
        {
            failed.push_back(path);
            continue;
        }
        // A refused import still reaches the close below.
        if (!support.importBankFile(file.get()))
            failed.push_back(path);
        file->close();
    }
}

} // namespace vrtx
