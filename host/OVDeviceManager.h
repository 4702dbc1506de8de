#pragma once

#include "host/OVDeviceData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane
{

class LinkOpener;
class MachineRoster;

/** The device catalogue: every kind of machine the host knows, read once from the bundle's property list
    "initialDevices.plist", with lookups by panel class and questions about the machines on the surface.

    The file's root is an array of category arrays in type order, each holding device dictionaries. A missing
    or unreadable file leaves the catalogue empty; items that are not arrays or dictionaries are passed over.
    Records never change after reading. Message thread only. */
class OVDeviceManager
{
public:
    /** The categories, by type. */
    static constexpr int categoryCount = 11;
    static constexpr int interAppAudioCategory = 10;

    using Record = std::shared_ptr<const OVDeviceData>;
    using RecordList = std::vector<Record>;
    using CategorizedList = std::vector<RecordList>;

    /** The catalogue in a property-list file. */
    explicit OVDeviceManager(const juce::File& catalogue);
    /** The catalogue in a property-list document (an empty text gives an empty catalogue). */
    static std::unique_ptr<OVDeviceManager> fromText(const juce::String& document);

    OVDeviceManager(const OVDeviceManager&) = delete;
    OVDeviceManager& operator=(const OVDeviceManager&) = delete;

    /** The process's catalogue, read from the bundle on first use. */
    static OVDeviceManager& sharedDeviceManager();
    /** The bundle's catalogue file. */
    static juce::File bundleCatalogue();

    /** The category's name; the empty text for a type outside 0 .. 10. */
    static juce::String stringForDeviceType(int type);

    /** The first record of that panel class, or nullptr. */
    Record deviceDataForClassName(const juce::String& className) const;
    /** The never-delete flag of the class's record; false for a class without one. */
    bool isDeviceNeverDelete(const juce::String& className) const;

    /** The machines on the surface: the root controller tells them. Without one there are none. */
    void setMachineRoster(const MachineRoster* roster) { machines = roster; }
    /** Positions in the roster of the machines of exactly that class, in the roster's order. */
    std::vector<int> deviceInstancesForClassName(const juce::String& className) const;
    /** Whether as many machines of the record's class stand on the surface as its limit allows. */
    bool hasNumOnTableLimitReachedForDevice(const OVDeviceData& record) const;
    /** Position in the roster of the first master output panel, or -1. */
    int mainOutputController() const;

    static CategorizedList emptyCategorizedDeviceList();
    /** Every record under its own type. */
    CategorizedList refreshMyDeviceList() const;
    /** Whether any category holds a record, the inter-app category only when the platform offers it. */
    static bool doesListHaveDevices(const CategorizedList& list, bool interAppReady);
    bool doesListHaveDevices(const CategorizedList& list) const;

    /** The panel class of the partner program with that bundle identifier, or the empty text. */
    juce::String launchedFrom(const juce::String& bundleID) const;

    /** Opens the host program when the system has a program for its address, otherwise the host's page in
        the browser; false when neither went. */
    static bool handleUseInOrvane(LinkOpener& opener);
    static constexpr const char* orvaneURL = "veskorvane://";
    /** No page of the host is published for this platform yet: a placeholder until there is one. */
    static constexpr const char* orvaneStorePage = "https://www.example.com/orvane";

    const CategorizedList& categorizedDeviceList() const { return mCategorizedDeviceList; }
    const RecordList& deviceList() const { return mDeviceList; }

    /** The panel classes of partner programs that may start this one. */
    static const std::array<const char*, 3> partnerClasses;
    static constexpr const char* masterOutputClass = "MasterOutputController";

private:
    OVDeviceManager() = default;
    void createDevices(const juce::var& root);

    CategorizedList mCategorizedDeviceList;
    RecordList mDeviceList;
    const MachineRoster* machines = nullptr;
};

} // namespace orvane
