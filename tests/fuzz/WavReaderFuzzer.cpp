// libFuzzer target for the WAV reader: opens the input as a file, reads samples at both ends and 16-bit
// frames, and writes its metadata into a new file that is read again. Listed with its corpus in
// tests/fuzz/CMakeLists.txt: run by scripts/fuzz (clang), and its corpus replayed through it by the ordinary
// tests under the sanitizers.

#include "tests/engine/WavTestSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)orvane::wavtest::exerciseWav(data, size);
    return 0;
}
