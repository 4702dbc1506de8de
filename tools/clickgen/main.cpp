// Writes the metronome's click files into a folder (the project's resources/).

#include "tools/clickgen/ClickDesign.h"

#include <iostream>

// Renders each click design to WAV bytes in memory, then replaces the file of that name in the
// given folder. The first failure returns 1 and keeps the files already written; a wrong argument
// count returns 2.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: clickgen <resources folder>\n";
        return 2;
    }
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    for (const auto& design : clickgen::clickDesigns)
    {
        const auto bytes = clickgen::clickFileBytes(design);
        const auto file = folder.getChildFile(design.fileName);
        if (bytes.isEmpty() || !file.replaceWithData(bytes.getData(), bytes.getSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
