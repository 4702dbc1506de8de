#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace orvane
{

/** What a session folder tells about itself: built from the folder by the session store. */
struct SessionInfo
{
    juce::String name; // the folder's last path component
    juce::String path; // the folder path as given
    /** Present only when the folder's attributes could be read. */
    std::optional<juce::Time> modifiedDateValue;
    juce::String modifiedDate; // "MM/dd/yyyy HH:mm a"
    juce::String creationDate; // "MM/dd/yyyy HH:mm:ss:"
    juce::String screenshotPath;
    bool isDemo = false;
    bool isFactory = false;
};

/** One stored session: a folder in the user's Sessions folder, or a read-only factory demo or template. */
class OVSession
{
public:
    OVSession() = default;
    explicit OVSession(const SessionInfo& info) { setDict(info); }

    void setDict(const SessionInfo& info);

    const juce::String& name() const { return mName; }
    const juce::String& path() const { return mPath; }
    juce::File folder() const { return juce::File(mPath); }
    std::optional<juce::Time> modifiedDate() const { return mModifiedDate; }
    const juce::String& creationDateString() const { return mCreationDateString; }
    const juce::String& modifiedDateString() const { return mModifiedDateString; }
    bool isFactory() const { return mIsFactory; }
    bool isDemo() const { return mIsDemo; }

    /** Type 1: the small screenshot; any other: the full one. Invalid when the file is missing. */
    juce::Image getScreenshotOfType(int type) const;

    /** Writes the screenshot set "screenshot" into the session's folder. */
    [[nodiscard]] juce::Result saveScreenshot(const juce::Image& image, float scale) const;

    /** Writes a screenshot set: at scale 2 or more "<base>@2x.png" as it is and "<base>_small@2x.png" 868
        wide, then "<base>.png" 1024 wide and "<base>_small.png" 434 wide; at scale 1 "<base>.png" as it is
        and "<base>_small.png" 434 wide. Each file is complete or untouched. */
    [[nodiscard]] static juce::Result saveScreenshot(const juce::Image& image, float scale,
                                                     const juce::String& baseName, const juce::File& folder);

private:
    juce::String mName;
    juce::String mPath;
    std::optional<juce::Time> mModifiedDate;
    juce::String mCreationDateString;
    juce::String mModifiedDateString;
    bool mIsFactory = false;
    bool mIsDemo = false;
};

} // namespace orvane
