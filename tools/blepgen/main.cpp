// Writes the oscillator's band-limited step tables as C++ source.
// Usage: blepgen <output file>   (normally synth/StepTables.cpp)

#include "tools/blepgen/StepTableWriter.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: blepgen <output.cpp>\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (!out)
    {
        std::cerr << "blepgen: cannot open " << argv[1] << "\n";
        return 1;
    }
    vrtx::blepgen::writeStepTablesSource(out);
    out.close();
    if (!out)
    {
        std::cerr << "blepgen: writing " << argv[1] << " failed\n";
        return 1;
    }
    return 0;
}
