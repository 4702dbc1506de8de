#pragma once

#include "synth/PublishedPointer.h"
#include "synth/presets/CircularFifo.h"
#include "synth/presets/ControlMapInterface.h"
#include "synth/presets/SaveableInterface.h"

#include <juce_core/juce_core.h>

#include <map>
#include <utility>
#include <vector>

namespace vrtx
{

/** Which incoming MIDI controls drive which instrument parameters, and over which range.

    A control is a type (none 0, controller 1, NRPN 2) and a number (controller 0 to 127, NRPN + 128). One
    control may drive several parameters; a parameter is driven by at most one control. Each entry maps the
    control's value 0..1 linearly onto its own [min, max].

    Every operation that reads or changes entries takes the shared map lock, and each change publishes a
    copy of the entries that applyController() (audio thread) reads without any lock, so a controller value
    is never lost to an edit under way. getControllerOf() and getTypeOf() read without the lock. */
class vrtxControlMap : public ControlMapInterface, public SaveableInterface
{
public:
    static constexpr int typeNone = 0;
    static constexpr int typeController = 1;
    static constexpr int typeNRPN = 2;
    static constexpr int queueSize = 16;

    struct ControlEntry
    {
        int parameter = 0;
        float min = 0.0f;
        float max = 1.0f;

        float lerp(float t) const { return min + t * (max - min); }
    };

    struct AssignmentRequest
    {
        int type = typeNone;
        int number = -1;
        int parameter = -1;
        float value = 0.0f;
    };

    using ControlKey = std::pair<int, int>; // type, number
    using Assignments = std::multimap<ControlKey, ControlEntry>;

    vrtxControlMap(int id = -1, juce::String name = {});

    // ControlMapInterface
    void pushAssignment(int type, int number, int parameter, float value) override;
    void applyController(PendingControlValues* pending, int type, int number, float value) override;
    void processAssignments(PendingControlValues* pending) override;
    [[nodiscard]] bool loadFromXml(const juce::File& file) override;
    [[nodiscard]] bool saveToXml(const juce::File& file) override;

    // SaveableInterface
    [[nodiscard]] bool load(const juce::File& file) override { return loadFromXml(file); }
    [[nodiscard]] bool save(const juce::File& file) override { return saveToXml(file); }

    void assign(int type, int number, int parameter);
    /** parameter -1 or less: every entry of the control; otherwise that parameter's entry. */
    void removeAssignment(int type, int number, int parameter);
    void clearParameter(int parameter);
    bool isAssigned(int type, int number, int parameter) const;
    /** A copy of the entry; parameter -1 or less gives the control's first entry. */
    bool findEntry(int type, int number, int parameter, ControlEntry& entry) const;
    void setRangeMin(int type, int number, int parameter, float value);
    void setRangeMax(int type, int number, int parameter, float value);
    float getRangeMin(int type, int number, int parameter) const;
    float getRangeMax(int type, int number, int parameter) const;
    int getControllerOf(int parameter) const;
    int getTypeOf(int parameter) const;

    int getId() const { return id; }
    void setId(int newId) { id = newId; }
    juce::String getName() const { return name; }
    void setName(const juce::String& newName) { name = newName; }

    /** A snapshot of the entries in map order. */
    Assignments getAssignments() const;

    /** The element tree saveToXml() writes. */
    std::unique_ptr<juce::XmlElement> toXml() const;
    /** Adds the assignments of an element tree, as loadFromXml() does. */
    void addFromXml(const juce::XmlElement& root);

private:
    /** The entries in map order, as the audio thread reads them. */
    struct SnapshotEntry
    {
        ControlKey control;
        ControlEntry entry;
    };
    using Snapshot = std::vector<SnapshotEntry>;

    /** Publishes the entries as they now stand; under the map lock, after every change. */
    void publishSnapshot();

    ControlEntry* entryFor(int type, int number, int parameter);
    const ControlEntry* entryFor(int type, int number, int parameter) const;

    /** A parameter's control, and its entry among the assignments (stable until that entry is erased), so
        that finding, moving or removing one parameter's entry never walks its control's other entries. */
    struct Binding
    {
        ControlKey control;
        Assignments::iterator entry;
    };

    Assignments assignments;
    std::map<int, Binding> bindings;
    int id;
    juce::String name;
    CircularFifo<AssignmentRequest, queueSize> queue;
    PublishedPointer<Snapshot> snapshot;
};

} // namespace vrtx
