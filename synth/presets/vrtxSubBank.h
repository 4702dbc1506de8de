#pragma once

#include "synth/presets/vrtxPreset.h"

#include <memory>
#include <string>
#include <vector>

namespace vrtx
{

class vrtxFileSettings;

/** A named list of presets, mirrored by the folder <bankFolder>/B<index>.

    A stored sub-bank owns its presets; a sub-bank of the "All" bank lists presets that their home sub-banks
    own (shared, so a listed preset outlives its removal until the "All" bank is rebuilt). The operations that
    change the store do the file work first and change the list only when it succeeded, so list and folders
    never part. Not thread-safe: the preset tree's lock guards it. */
class vrtxSubBank
{
public:
    explicit vrtxSubBank(const vrtxFileSettings* settings);
    vrtxSubBank(const vrtxSubBank&) = delete;
    vrtxSubBank& operator=(const vrtxSubBank&) = delete;

    int setName(const std::string& newName)
    {
        name = newName;
        return 0;
    }
    const char* getName() const { return name.c_str(); }
    const std::string& getNameText() const { return name; }

    int getNumPresets() const { return static_cast<int>(presets.size()); }
    /** Null outside the list. */
    vrtxPreset* getPreset(int position) const;
    std::shared_ptr<vrtxPreset> sharePreset(int position) const;
    /** First preset of exactly that name; -1 when none. */
    int indexOfPreset(const std::string& presetName) const;

    /** Appends the preset as the last one (its index becomes its position). With writeFlag 1 its folder and
        files are written first; when that fails, the code is answered and the list is unchanged. */
    int addPreset(std::unique_ptr<vrtxPreset> preset, const std::string& bankFolder, int subBankPosition,
                  int writeFlag);
    /** Lists a preset owned elsewhere without touching its index ("All" bank). */
    void appendShared(std::shared_ptr<vrtxPreset> preset);

    /** Drops the preset with its folder and renumbers the later folders so no gap remains. On any failure
        list and folders are put back as they were and the code is answered. A position outside the list
        changes nothing. */
    int removePreset(const std::string& bankFolder, int subBankPosition, int presetPosition);

    /** Folder I<p> with the name file (the name's bytes, no terminator) and an empty parameter file; on any
        failure the new folder is removed again. */
    int writePresetFiles(const std::string& presetName, const std::string& bankFolder, int subBankPosition,
                         int presetPosition);
    int deletePresetFiles(const std::string& bankFolder, int subBankPosition, int presetPosition);

    /** Stable byte-wise name order, then the folders are renumbered to match. When a folder cannot be
        renamed, the old order and numbers are restored and the code is answered. */
    int sortPresets(const std::string& bankFolder, int subBankPosition);

    /** The order sortPresets gives, in the list only (the caller has renumbered the folders). */
    void sortPresetList();
    static bool namedBefore(const vrtxPreset& a, const vrtxPreset& b)
    {
        return a.getNameText() < b.getNameText();
    }

    int index = -1;

private:
    std::string subBankFolder(const std::string& bankFolder, int subBankPosition) const;

    const vrtxFileSettings* settings;
    std::string name{ "SubBank?" };
    std::vector<std::shared_ptr<vrtxPreset>> presets;
};

} // namespace vrtx
