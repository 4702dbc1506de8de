// Every fuzz target's corpus through the target's own harness, under the sanitizers: the harnesses are
// built and run by each test run, and a seed that once broke a reader keeps being read.

#include "tests/fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <string>

namespace
{

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget>
{
};

TEST_P(FuzzReplay, EveryCorpusFileRunsThroughTheHarness)
{
    const juce::File corpus(IVS_FUZZ_CORPUS_DIR);
    int seen = 0;
    for (const auto& pattern : juce::StringArray::fromTokens(GetParam().corpus, ";", ""))
    {
        const auto folder = corpus.getChildFile(pattern.upToLastOccurrenceOf("/", false, false));
        const auto names = pattern.fromLastOccurrenceOf("/", false, false);
        ASSERT_TRUE(folder.isDirectory()) << folder.getFullPathName();
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, names))
        {
            SCOPED_TRACE(file.getFullPathName());
            juce::MemoryBlock bytes;
            ASSERT_TRUE(file.loadFileAsData(bytes));
            // As the fuzzer does, an empty input still comes with a valid pointer.
            static const std::uint8_t nothing = 0;
            const auto* data =
                bytes.getSize() > 0 ? static_cast<const std::uint8_t*>(bytes.getData()) : &nothing;
            // A harness answers 0 for every input; one that finds a fault aborts.
            EXPECT_EQ(GetParam().entry(data, bytes.getSize()), 0);
            ++seen;
        }
    }
    EXPECT_GT(seen, 0) << "an empty corpus";
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(fuzzTargets()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
