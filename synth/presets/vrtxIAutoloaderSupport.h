#pragma once

#include <string>
#include <vector>

namespace vrtx
{

class vrtxCCPFileIO;
class vrtxFileSettings;

/** What the factory-bank autoload needs of its owner (the instrument's store). The autoload itself is
    autoloadBanks(): it imports every bank file of the autoload folder whose name (without its extension)
    is not yet a stored bank. Main thread, while an instrument is constructed. */
class vrtxIAutoloaderSupport
{
public:
    virtual ~vrtxIAutoloaderSupport() = default;

    /** True when the store holds a bank of exactly that name. */
    virtual bool isBankLoaded(const char* name) = 0;
    /** Imports an open bank file; true when its bank came in. */
    [[nodiscard]] virtual bool importBankFile(vrtxCCPFileIO* file) = 0;
    /** Absolute path of the folder of factory bank files. */
    virtual std::string getAutoloadFolder() = 0;
    virtual const vrtxFileSettings* getFileSettings() = 0;

    /** Imports the factory bank files not yet present as banks; a missing folder imports nothing. Answers
        the files that could not be opened or imported, for the user to be told. */
    virtual std::vector<std::string> autoloadBanks();

    /** The files of the autoload folder with the bank-file extension (a missing dot is added), not looking
        into sub-folders, in the order the system lists them. */
    std::vector<std::string> findBankFiles();
    /** A bank file's name without folder and extension: the bank name it is known by. */
    static std::string bankNameOf(const std::string& path);
};

} // namespace vrtx
