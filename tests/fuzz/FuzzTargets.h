#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** A fuzz target as the replay test sees it: its entry and the corpus it starts from. */
struct FuzzTarget
{
    const char* name;
    int (*entry)(const std::uint8_t* data, std::size_t size);
    /** Patterns of file names under tests/fuzz, separated by ";". */
    const char* corpus;
};

/** Every target of tests/fuzz/CMakeLists.txt, in its order (a table generated there). */
const std::vector<FuzzTarget>& fuzzTargets();
