/*
 * Checks that an image is written to disk as a readable PNG, replacing an older file, and that a
 * folder at the target path makes the write fail and stays.
 */
#include "platform/ui/PngFile.h"

#include <gtest/gtest.h>

namespace platform::ui
{
namespace
{

class PngFileTest : public ::testing::Test
{
protected:
    // The folder is only an unused name until a test creates it; this removes it with all it
    // holds.
    ~PngFileTest() override { folder.deleteRecursively(); }
    const juce::File folder = juce::File::createTempFile("png");
    const juce::Image picture{ juce::Image::ARGB, 8, 4, true };
};

TEST_F(PngFileTest, WritesAPictureThatReadsBack)
{
    const auto target = folder.getChildFile("shot.png");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(target.replaceWithText("an older file"));
    const auto result = writePngFile(target, picture);
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    const auto read = juce::ImageFileFormat::loadFrom(target);
    EXPECT_EQ(read.getWidth(), 8);
    EXPECT_EQ(read.getHeight(), 4);
}

TEST_F(PngFileTest, LeavesAFolderInItsPlace)
{
    const auto target = folder.getChildFile("shot.png");
    // Creating the target as a folder also creates its parent.
    ASSERT_TRUE(target.createDirectory().wasOk());
    const auto result = writePngFile(target, picture);
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("folder")) << result.getErrorMessage();
    EXPECT_TRUE(target.isDirectory());
}

} // namespace
} // namespace platform::ui
