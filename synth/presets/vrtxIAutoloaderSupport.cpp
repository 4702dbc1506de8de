/*
 * Finds the factory bank files and has them imported when at least one is not yet a stored bank.
 * The owner supplies the folder, the settings and the bank lookup through the virtual methods, and
 * a vrtxBankAutoLoader does the import.
 */
#include "synth/presets/vrtxIAutoloaderSupport.h"

#include "synth/presets/vrtxBankAutoLoader.h"
#include "synth/presets/vrtxFileSettings.h"

#include <filesystem>
#include <system_error>

namespace vrtx
{

namespace fs = std::filesystem;

std::string vrtxIAutoloaderSupport::bankNameOf(const std::string& path)
{
    return fs::path(path).stem().string();
}

std::vector<std::string> vrtxIAutoloaderSupport::findBankFiles()
{
    std::vector<std::string> files;
    const vrtxFileSettings* settings = getFileSettings();
    if (settings == nullptr)
        return files;
    std::string extension = settings->bankFileExtension;
    // "vortbank" becomes ".vortbank", so a file merely ending in those letters without a dot does
    // not match.
    if (extension.empty() || extension[0] != '.')
        extension.insert(0, ".");

    std::error_code error;
    const fs::path folder(getAutoloadFolder());
    if (!fs::is_directory(folder, error))
        return files;
    // The error_code overloads do not throw; a listing that fails midway ends the loop and keeps
    // the files found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(error) && name.size() >= extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            files.push_back(it->path().string());
    }
    return files;
}

std::vector<std::string> vrtxIAutoloaderSupport::autoloadBanks()
{
    const std::vector<std::string> files = findBankFiles();
    int unknown = 0;
    for (const std::string& file : files)
        if (!isBankLoaded(bankNameOf(file).c_str()))
            ++unknown;
    if (unknown == 0)
        return {};
    // The loader receives the full list, including files whose banks are already stored.
    vrtxBankAutoLoader loader(*this, files);
    loader.run();
    return loader.failedFiles();
}

} // namespace vrtx
