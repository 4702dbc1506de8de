/*
 * Fills in the names that differ by instrument; the remaining names keep the defaults given in the
 * class.
 */
#include "synth/presets/vrtxFileSettings.h"

namespace vrtx
{

// A std::string must not be built from a null pointer, so null becomes an empty text.
vrtxFileSettings::vrtxFileSettings(const char* baseFolder, const char* tag)
    : baseFolderName(baseFolder != nullptr ? baseFolder : ""), chunkTag(tag != nullptr ? tag : "")
{
}

vrtxFileSettings vrtxFileSettings::makeInstrumentSettings()
{
    vrtxFileSettings settings(instrumentBaseFolderName, instrumentChunkTag);
    settings.setBankFileExtension(instrumentBankFileExtension, instrumentBankFileFilter);
    return settings;
}

void vrtxFileSettings::setBankFileExtension(const char* extension, const char* filter)
{
    bankFileExtension = extension != nullptr ? extension : "";
    bankFileFilter = filter != nullptr ? filter : "";
}

} // namespace vrtx
