/*
 * Turns a catalogue dictionary into a record and back again. Reading passes through typed helpers,
 * so a missing key or a value of the wrong type becomes a default instead of an error. Both
 * directions name the same keys, so a new field needs a line in setDict and one in getDict.
 */
#include "host/OVDeviceData.h"

namespace orvane
{

namespace
{

/** A text value, or empty when the key is missing or holds no text. */
juce::String textOf(const juce::DynamicObject& dict, const char* key)
{
    // A missing key yields a void value, which is no string either, so one test covers both cases.
    const auto& value = dict.getProperty(key);
    return value.isString() ? value.toString() : juce::String();
}

bool isNumber(const juce::var& value)
{
    // Booleans count as numbers, so a flag may be stored as true or as 1, and intOf reads true as
    // 1.
    return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
}

int intOf(const juce::DynamicObject& dict, const char* key, int missing)
{
    const auto& value = dict.getProperty(key);
    // A fractional number loses its fraction: 2.9 becomes 2.
    return isNumber(value) ? static_cast<int>(value) : missing;
}

bool boolOf(const juce::DynamicObject& dict, const char* key)
{
    const auto& value = dict.getProperty(key);
    return isNumber(value) && static_cast<bool>(value);
}

void putText(juce::DynamicObject& dict, const char* key, const juce::String& text)
{
    if (text.isNotEmpty())
        dict.setProperty(key, text);
}

} // namespace

void OVDeviceData::setDict(const juce::var& dict)
{
    clearData();
    const auto* object = dict.getDynamicObject();
    if (object == nullptr)
        return;

    mDeviceName = textOf(*object, Keys::deviceName);
    mDescription = textOf(*object, Keys::description);
    // The file keeps each description on one line and marks its breaks with a written "\n".
    mDetailedDescription = textOf(*object, Keys::detailedDescription).replace("\\n", "\n");
    mDeviceClass = textOf(*object, Keys::deviceClass);
    mDeviceType = intOf(*object, Keys::deviceType, 0);
    mIconName = textOf(*object, Keys::iconName);
    mImageName = textOf(*object, Keys::imageName);
    mGuideName = textOf(*object, Keys::guideName);
    mIsNeverDelete = boolOf(*object, Keys::isNeverDelete);
    // The fallback is noLimit and not 0, because a limit of 0 counts as reached even with no such
    // machine on the surface.
    mNumOnTableLimit = intOf(*object, Keys::numOnTableLimit, noLimit);
    mIsOrvaneReady = boolOf(*object, Keys::isOrvaneReady);
    mAppStoreURL = textOf(*object, Keys::appStoreURL);
    mPartnerLogo = textOf(*object, Keys::partnerLogo);
    mURLScheme = textOf(*object, Keys::urlScheme);
    mAppBundleID = textOf(*object, Keys::appBundleID);
}

juce::var OVDeviceData::getDict() const
{
    // The counted pointer holds the object while it is filled; the returned var takes its own
    // reference, so the object outlives this function.
    auto dict = juce::DynamicObject::Ptr(new juce::DynamicObject());
    putText(*dict, Keys::deviceName, mDeviceName);
    putText(*dict, Keys::description, mDescription);
    // Written with real line breaks. setDict replaces just the backslash-and-n pair, so it reads
    // such a text back unchanged.
    putText(*dict, Keys::detailedDescription, mDetailedDescription);
    putText(*dict, Keys::deviceClass, mDeviceClass);
    dict->setProperty(Keys::deviceType, mDeviceType);
    putText(*dict, Keys::iconName, mIconName);
    putText(*dict, Keys::imageName, mImageName);
    putText(*dict, Keys::guideName, mGuideName);
    dict->setProperty(Keys::isNeverDelete, mIsNeverDelete);
    if (mNumOnTableLimit != noLimit)
        dict->setProperty(Keys::numOnTableLimit, mNumOnTableLimit);
    dict->setProperty(Keys::isOrvaneReady, mIsOrvaneReady);
    putText(*dict, Keys::appStoreURL, mAppStoreURL);
    putText(*dict, Keys::partnerLogo, mPartnerLogo);
    putText(*dict, Keys::urlScheme, mURLScheme);
    putText(*dict, Keys::appBundleID, mAppBundleID);
    return juce::var(dict.get());
}

void OVDeviceData::clearData()
{
    *this = OVDeviceData();
}

} // namespace orvane
