// ivs-reference-render: renders the reference sounds and writes them with their index into a folder.
// Usage: ivs-reference-render [--source <repository root>] <output folder>
//
// Every sound is rendered twice, the second time in the reverse order; a sound whose two renders differ in
// a single bit is not written, since a comparison against it could only fail by chance.

#include "tools/references/ReferenceRenders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Root mean square over both channels together, summed in double; an empty render gives 0 instead
// of a division by zero.
double rmsOf(const reference::Render& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * double(s);
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    fs::path source = IVS_SOURCE_ROOT;
    // The environment variable replaces the built-in root, and --source, parsed below, replaces
    // both.
    if (const char* fromEnvironment = std::getenv("IVS_SOURCE_DIR"))
        source = fromEnvironment;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc)
            source = argv[++i];
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() != 1)
    {
        std::fputs("usage: ivs-reference-render [--source <repository root>] <output folder>\n", stderr);
        return 2;
    }
    const fs::path folder = positional[0];

    const std::vector<reference::Sound>& sounds = reference::sounds();
    reference::FactoryStore store(source);
    std::vector<reference::Render> first(sounds.size());
    for (std::size_t i = 0; i < sounds.size(); ++i)
    {
        std::string error;
        first[i] = reference::render(sounds[i], store, error);
        // An empty render is how renderPreset reports failure, with the reason in error; nothing
        // has been written to the output folder yet.
        if (first[i].empty())
        {
            std::fprintf(stderr, "ivs-reference-render: %s: %s\n", sounds[i].name, error.c_str());
            return 1;
        }
    }
    bool repeatable = true;
    // The unsigned index is tested before it is decremented, so the body sees size - 1 down to 0.
    // In reverse order a sound follows different ones than before, which exposes state carried
    // over from one render to the next.
    for (std::size_t i = sounds.size(); i-- > 0;)
    {
        std::string error;
        const reference::Render again = reference::render(sounds[i], store, error);
        // Sizes are compared first so that memcmp stays within both buffers. It compares bits, not
        // values: 0.0 and -0.0 count as different.
        if (again.size() != first[i].size() ||
            std::memcmp(again.data(), first[i].data(), again.size() * sizeof(float)) != 0)
        {
            std::fprintf(stderr, "ivs-reference-render: %s renders differently the second time\n",
                         sounds[i].name);
            repeatable = false;
        }
    }
    // The loop runs on to name every differing sound, but a single one is enough to keep the whole
    // set from being written.
    if (!repeatable)
        return 1;

    std::error_code error;
    fs::create_directories(folder, error);
    std::size_t total = 0;
    std::vector<std::uint64_t> hashes;
    for (std::size_t i = 0; i < sounds.size(); ++i)
    {
        const std::string bytes = reference::encode(first[i]);
        const fs::path path = folder / (std::string(sounds[i].name) + reference::kSoundFileSuffix);
        if (bytes.empty() || !reference::writeFile(path, bytes))
        {
            std::fprintf(stderr, "ivs-reference-render: cannot write %s\n", path.c_str());
            return 1;
        }
        total += bytes.size();
        // Taken from the unrounded render, in list order, because indexText pairs hashes with
        // sounds by position.
        hashes.push_back(reference::hashOf(first[i]));
        // The floor keeps log10 finite: a silent render prints as -240.0 dB.
        std::printf("%-20s %8zu bytes, RMS %.1f dB\n", sounds[i].name, bytes.size(),
                    20.0 * std::log10(std::max(rmsOf(first[i]), 1e-12)));
    }
    // Written last, so a failed sound file leaves any earlier index in place.
    if (!reference::writeFile(folder / reference::kIndexFile, reference::indexText(sounds, hashes)))
    {
        std::fprintf(stderr, "ivs-reference-render: cannot write the index\n");
        return 1;
    }
    std::printf("%zu sounds, %zu bytes in %s\n", sounds.size(), total, folder.c_str());
    return 0;
}
