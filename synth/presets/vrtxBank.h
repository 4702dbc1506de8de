#pragma once

#include "synth/presets/vrtxChunkIO.h"
#include "synth/presets/vrtxSubBank.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vrtx
{

class vrtxFileSettings;

/** A named list of sub-banks, mirrored by the folder <storeRoot>/P<index>. A factory bank (isUser 0) is one
    whose name file carries the factory marker. As with sub-banks, file work comes first and the list changes
    only when it succeeded. Not thread-safe: the preset tree's lock guards it. */
class vrtxBank
{
public:
    static constexpr int versionLength = 4;
    static constexpr int textBufferSize = 512;

    explicit vrtxBank(const vrtxFileSettings* settings);
    vrtxBank(const vrtxBank&) = delete;
    vrtxBank& operator=(const vrtxBank&) = delete;

    int setName(const std::string& newName)
    {
        name = newName;
        return 0;
    }
    const char* getName() const { return name.c_str(); }
    const std::string& getNameText() const { return name; }

    int getNumSubBanks() const { return static_cast<int>(subBanks.size()); }
    /** Null outside the list. */
    vrtxSubBank* getSubBank(int position) const;
    /** First sub-bank of exactly that name; -1 when none. */
    int indexOfSubBank(const std::string& subBankName) const;

    /** Appends the sub-bank (its index becomes its position). With writeFlag 1 its folder and name file are
        written first; when that fails, the code is answered and the list is unchanged. */
    int addSubBank(std::unique_ptr<vrtxSubBank> subBank, const std::string& bankFolder, int writeFlag);
    /** Drops the sub-bank with its folder and renumbers the later folders so no gap remains; on any failure
        list and folders are put back and the code is answered. */
    int removeSubBank(const std::string& bankFolder, int position);
    void clearSubBanks() { subBanks.clear(); }

    int writeSubBankFiles(const std::string& subBankName, const std::string& bankFolder, int position);
    /** -1 for a position outside the list. */
    int deleteSubBankFiles(const std::string& bankFolder, int position);
    /** As vrtxSubBank::sortPresets, for the sub-banks and their B folders. */
    int sortSubBanks(const std::string& bankFolder);

    /** The order sortSubBanks gives, in the list only (the caller has renumbered the folders). */
    void sortSubBankList();
    static bool namedBefore(const vrtxSubBank& a, const vrtxSubBank& b)
    {
        return a.getNameText() < b.getNameText();
    }

    char version[versionLength] = { '0', '0', '0', '0' };
    char textBuffer[textBufferSize] = {};
    int index = -1;
    std::uint8_t isUser = 1;

    vrtxChunkIO& getChunkIO() { return *chunkIO; }

private:
    const vrtxFileSettings* settings;
    std::string name{ "Bank?" };
    std::vector<std::unique_ptr<vrtxSubBank>> subBanks;
    std::unique_ptr<vrtxChunkIO> chunkIO;
};

} // namespace vrtx
