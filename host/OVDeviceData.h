#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** One catalogue record: what the host knows of a kind of machine (its names, panel class, category,
    pictures, guide, surface limit) and, for a device that is a program of its own, how to reach it.

    Built from a catalogue dictionary and written back to one with the same keys. A text the dictionary does
    not hold stays empty and is left out again when written. Message thread only. */
class OVDeviceData
{
public:
    /** The dictionary keys of the catalogue file. */
    struct Keys
    {
        static constexpr const char* deviceName = "kDeviceNameKey";
        static constexpr const char* description = "kDeviceDescriptionKey";
        static constexpr const char* detailedDescription = "kDeviceDetailedDescriptionKey";
        static constexpr const char* deviceClass = "kDeviceClassKey";
        static constexpr const char* deviceType = "kDeviceTypeKey";
        static constexpr const char* iconName = "kDeviceIconNameKey";
        static constexpr const char* imageName = "kDeviceImageNameKey";
        static constexpr const char* guideName = "kDeviceGuideNameKey";
        static constexpr const char* isNeverDelete = "kDeviceIsNeverDeleteKey";
        static constexpr const char* numOnTableLimit = "kDeviceNumOnTableLimitKey";
        static constexpr const char* isOrvaneReady = "kDeviceIsOrvaneReadyKey";
        static constexpr const char* appStoreURL = "kDeviceAppStoreURLKey";
        static constexpr const char* partnerLogo = "kDevicePartnerLogoKey";
        static constexpr const char* urlScheme = "kDeviceURLSchemeKey";
        static constexpr const char* appBundleID = "kDeviceAppBundleIDKey";
    };

    /** The surface limit of a device that may stand on it any number of times. */
    static constexpr int noLimit = -1;

    OVDeviceData() = default;
    explicit OVDeviceData(const juce::var& dict) { setDict(dict); }

    /** Replaces every field from a dictionary; anything but a dictionary leaves a cleared record. */
    void setDict(const juce::var& dict);
    /** The dictionary form, with the catalogue's keys. */
    juce::var getDict() const;
    /** Back to an empty record. */
    void clearData();

    const juce::String& deviceName() const { return mDeviceName; }
    const juce::String& description() const { return mDescription; }
    /** With real line breaks where the file wrote a backslash and an n. */
    const juce::String& detailedDescription() const { return mDetailedDescription; }
    const juce::String& deviceClass() const { return mDeviceClass; }
    int deviceType() const { return mDeviceType; }
    const juce::String& iconName() const { return mIconName; }
    const juce::String& imageName() const { return mImageName; }
    const juce::String& guideName() const { return mGuideName; }
    bool isNeverDelete() const { return mIsNeverDelete; }
    int numOnTableLimit() const { return mNumOnTableLimit; }
    bool isOrvaneReady() const { return mIsOrvaneReady; }
    const juce::String& appStoreURL() const { return mAppStoreURL; }
    const juce::String& partnerLogo() const { return mPartnerLogo; }
    const juce::String& URLScheme() const { return mURLScheme; }
    const juce::String& appBundleID() const { return mAppBundleID; }

private:
    juce::String mDeviceName;
    juce::String mDescription;
    juce::String mDetailedDescription;
    juce::String mDeviceClass;
    int mDeviceType = 0;
    juce::String mIconName;
    juce::String mImageName;
    juce::String mGuideName;
    bool mIsNeverDelete = false;
    int mNumOnTableLimit = noLimit;
    bool mIsOrvaneReady = false;
    juce::String mAppStoreURL;
    juce::String mPartnerLogo;
    juce::String mURLScheme;
    juce::String mAppBundleID;
};

} // namespace orvane
