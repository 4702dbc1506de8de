// Writes the factory bank files from the recipes in FactoryLibrary.h.
// Usage: ivs-factorybanks <folder>   (the checked-in copy lives in
// resources/Factory/Machines/VorthelVController)
#include "tools/factorybanks/FactoryLibrary.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // The first run greets the player with this preset; a recipe change must not move another one there.
    const auto banks = factorybanks::buildFactoryBanks();
    const auto& firstRun = banks.at(factorybanks::kFirstRunBank).subBanks.at(factorybanks::kFirstRunSubBank);
    if (firstRun.presets.at(factorybanks::kFirstRunPreset).name != factorybanks::kFirstRunPresetName)
    {
        std::fprintf(stderr, "the first-run selection no longer holds %s\n",
                     factorybanks::kFirstRunPresetName);
        return 1;
    }
    std::string error;
    if (!factorybanks::writeFactoryBankFiles(argv[1], error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
