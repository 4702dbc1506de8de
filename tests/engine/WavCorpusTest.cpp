/*
 * Feeds each .wav file directly inside the corpus folder to exerciseWav and expects a true result
 * unless the name starts with bad-. The closing count of at least 40 stops a nearly empty folder
 * from passing.
 */
#include "WavTestSupport.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

TEST(WavCorpus, DamagedFilesAreRefusedOrReadWithinTheirBounds)
{
    const auto corpus = wavtest::sourceTree().getChildFile("tests/fuzz/wav");
    ASSERT_TRUE(corpus.isDirectory()) << corpus.getFullPathName();
    int seen = 0;
    for (const auto& file : corpus.findChildFiles(juce::File::findFiles, false, "*.wav"))
    {
        SCOPED_TRACE(file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        EXPECT_EQ(wavtest::exerciseWav(bytes.getData(), bytes.getSize()),
                  !file.getFileName().startsWith("bad-"));
        ++seen;
    }
    EXPECT_GE(seen, 40);
}

} // namespace
} // namespace orvane
