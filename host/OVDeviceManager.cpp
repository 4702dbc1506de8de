/*
 * Reads the catalogue into two lists that share the same records: one grouped by category as the
 * file has them, one flat for lookups by class. Both constructors' paths end in createDevices, and
 * the lists stay as it leaves them. Questions about the surface join a record with the class names
 * of the roster, a plain pointer that may be null and must stay valid while it is set.
 */
#include "host/OVDeviceManager.h"

#include "host/InterAppInstrumentSelector.h"
#include "host/LinkOpener.h"
#include "host/MachineRoster.h"
#include "platform/PropertyList.h"
#include "platform/StoragePaths.h"

namespace orvane
{

namespace
{

// Indexed by device type, so the order is fixed: the last entry, at index 10, belongs to
// interAppAudioCategory.
const std::array<const char*, OVDeviceManager::categoryCount> categoryNames{
    "None",   "Instruments",        "Pattern Machines", "Effects", "Mastering Effects", "Turntables",
    "Mixers", "Master Controllers", "Utilities",        "Bundles", "Inter-App Audio",
};

juce::var readCatalogue(const juce::String& document)
{
    juce::var root;
    // A failed parse gives a void value, which createDevices takes as a catalogue without
    // categories.
    if (document.isEmpty() || platform::PropertyList::parse(document, root).failed())
        return {};
    return root;
}

} // namespace

const std::array<const char*, 3> OVDeviceManager::partnerClasses{ "TeskVController", "iZELController",
                                                                  "TamvikViewController" };

OVDeviceManager::OVDeviceManager(const juce::File& catalogue)
{
    // The size is checked before loading, so an oversized file is never read into memory. The
    // other branch still calls createDevices, which sets up the empty categories.
    if (catalogue.existsAsFile() &&
        catalogue.getSize() <= static_cast<juce::int64>(platform::PropertyList::maxBytes))
        createDevices(readCatalogue(catalogue.loadFileAsString()));
    else
        createDevices({});
}

std::unique_ptr<OVDeviceManager> OVDeviceManager::fromText(const juce::String& document)
{
    std::unique_ptr<OVDeviceManager> manager(new OVDeviceManager());
    // The private default constructor leaves both lists without entries; this call gives even an
    // empty document its eleven categories.
    manager->createDevices(readCatalogue(document));
    return manager;
}

OVDeviceManager& OVDeviceManager::sharedDeviceManager()
{
    // A function-local static is made once, under the compiler's own lock.
    static OVDeviceManager shared(bundleCatalogue());
    return shared;
}

juce::File OVDeviceManager::bundleCatalogue()
{
    return juce::File(platform::StoragePaths::bundleFolder()).getChildFile("initialDevices.plist");
}

void OVDeviceManager::createDevices(const juce::var& root)
{
    mCategorizedDeviceList.clear();
    mDeviceList.clear();
    if (const auto* categories = root.getArray())
    {
        for (const auto& category : *categories)
        {
            const auto* devices = category.getArray();
            if (devices == nullptr)
                continue;
            RecordList list;
            for (const auto& device : *devices)
                if (device.getDynamicObject() != nullptr)
                    list.push_back(std::make_shared<const OVDeviceData>(device));
            mCategorizedDeviceList.push_back(std::move(list));
        }
    }
    // Lookups by category index never fall off the end, whatever the file held.
    if (mCategorizedDeviceList.size() < static_cast<size_t>(categoryCount))
        mCategorizedDeviceList.resize(static_cast<size_t>(categoryCount));
    // Copies pointers and not records. The flat order is category by category, then file order,
    // and it decides which of two records with the same class deviceDataForClassName finds.
    for (const auto& list : mCategorizedDeviceList)
        mDeviceList.insert(mDeviceList.end(), list.begin(), list.end());
}

juce::String OVDeviceManager::stringForDeviceType(int type)
{
    // Tested before the cast, which would turn -1 into a huge index.
    if (type < 0 || type >= categoryCount)
        return {};
    return categoryNames[static_cast<size_t>(type)];
}

OVDeviceManager::Record OVDeviceManager::deviceDataForClassName(const juce::String& className) const
{
    for (const auto& record : mDeviceList)
        if (record->deviceClass() == className)
            return record;
    return nullptr;
}

bool OVDeviceManager::isDeviceNeverDelete(const juce::String& className) const
{
    const auto record = deviceDataForClassName(className);
    return record != nullptr && record->isNeverDelete();
}

std::vector<int> OVDeviceManager::deviceInstancesForClassName(const juce::String& className) const
{
    std::vector<int> positions;
    if (machines == nullptr)
        return positions;
    const auto names = machines->machineClassNames();
    // The index is kept, not just a count, because mainOutputController hands a position on to its
    // caller.
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == className)
            positions.push_back(i);
    return positions;
}

bool OVDeviceManager::hasNumOnTableLimitReachedForDevice(const OVDeviceData& record) const
{
    // Must come first: noLimit is -1, and any count is at least -1, so the comparison below would
    // report an unlimited device as full. With a limit of 2, one machine gives 1 >= 2, false, and
    // two give true.
    if (record.numOnTableLimit() == OVDeviceData::noLimit)
        return false;
    return static_cast<int>(deviceInstancesForClassName(record.deviceClass()).size()) >=
           record.numOnTableLimit();
}

int OVDeviceManager::mainOutputController() const
{
    // Positions are collected in rising order, so the front one is the first in the roster.
    const auto outputs = deviceInstancesForClassName(masterOutputClass);
    return outputs.empty() ? -1 : outputs.front();
}

OVDeviceManager::CategorizedList OVDeviceManager::emptyCategorizedDeviceList()
{
    return CategorizedList(static_cast<size_t>(categoryCount));
}

OVDeviceManager::CategorizedList OVDeviceManager::refreshMyDeviceList() const
{
    auto list = emptyCategorizedDeviceList();
    // Groups by the type each record states, not by the array it was read from: a record of type 3
    // goes to list[3] wherever the file put it. Types outside 0 to 10 are left out, which keeps
    // the index in range.
    for (const auto& record : mDeviceList)
        if (record->deviceType() >= 0 && record->deviceType() < categoryCount)
            list[static_cast<size_t>(record->deviceType())].push_back(record);
    return list;
}

bool OVDeviceManager::doesListHaveDevices(const CategorizedList& list, bool interAppReady)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].empty())
            continue;
        // Records in category 10 count just when interAppReady is true; a list holding nothing
        // else therefore gives back interAppReady itself.
        if (static_cast<int>(i) != interAppAudioCategory || interAppReady)
            return true;
    }
    return false;
}

bool OVDeviceManager::doesListHaveDevices(const CategorizedList& list) const
{
    return doesListHaveDevices(list, InterAppInstrumentSelector::interAppReady());
}

juce::String OVDeviceManager::launchedFrom(const juce::String& bundleID) const
{
    // A record without a bundle identifier holds the empty text, so an empty argument would
    // otherwise match such a partner.
    if (bundleID.isEmpty())
        return {};
    for (const auto* partner : partnerClasses)
        if (const auto record = deviceDataForClassName(partner);
            record != nullptr && record->appBundleID() == bundleID)
            return record->deviceClass();
    return {};
}

bool OVDeviceManager::handleUseInOrvane(LinkOpener& opener)
{
    const juce::URL host(orvaneURL);
    // The choice rests on canOpen alone: if the host's address is accepted but open fails, the
    // result is false and the page is not tried.
    if (opener.canOpen(host))
        return opener.open(host);
    return opener.open(juce::URL(orvaneStorePage));
}

} // namespace orvane
