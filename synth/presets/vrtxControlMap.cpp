/*
 * Maps MIDI controls to parameters, each with a value range, and turns incoming control values
 * into parameter targets. The assignments are ordered by control, and a second index leads from
 * each parameter to its one entry, so both must change together under the map lock. Every edit
 * then publishes a fresh sorted copy, which is what applyController searches without taking that
 * lock. New assignments can be made directly or queued with pushAssignment and carried out later
 * by processAssignments. The XML functions write the assignments out and feed them back through
 * the same editing methods.
 */
#include "synth/presets/vrtxControlMap.h"

#include "platform/SafeXml.h"
#include "synth/presets/PendingControlValues.h"
#include "synth/presets/vrtxControlLocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace vrtx
{

namespace
{
using MapLock = std::lock_guard<RecursivePriorityMutex>;

// The counterpart of typeFromName: what is written here reads back as the same type, and a type
// other than the two named ones becomes "none".
const char* typeName(int type)
{
    switch (type)
    {
    case vrtxControlMap::typeController:
        return "cc";
    case vrtxControlMap::typeNRPN:
        return "nrpn";
    default:
        return "none";
    }
}

int typeFromName(const juce::String& text)
{
    // Unlike tag and attribute names, the type is compared with regard to case, so "CC" reads as
    // typeNone.
    if (text == "cc")
        return vrtxControlMap::typeController;
    if (text == "nrpn")
        return vrtxControlMap::typeNRPN;
    return vrtxControlMap::typeNone;
}

bool tagIs(const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase(tag);
}

/** Attribute lookup without regard to the case of the attribute's name. */
const juce::String* findAttribute(const juce::XmlElement& element, const char* attribute)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName(i).equalsIgnoreCase(attribute))
            return &element.getAttributeValue(i);
    return nullptr;
}

/** The leading whole number of an attribute, read leniently as the library reads one ("12x" is 12, no
    digits is 0; the fallback when it is missing), but nothing for a number an int cannot hold, which the
    library would wrap into some other number. */
std::optional<int> intAttribute(const juce::XmlElement& element, const char* attribute, int fallback)
{
    const auto* value = findAttribute(element, attribute);
    if (value == nullptr)
        return fallback;
    // from_chars does not skip leading white space itself, so it is trimmed first.
    const auto text = value->trimStart().toStdString();
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range)
        return std::nullopt;
    // Text without leading digits gives an invalid-argument error and so 0; text left over after
    // the digits is no error.
    return error == std::errc() ? number : 0;
}

/** A range end: the fallback when missing, nothing when it is no number a float holds (it would turn every
    value of its control into an infinity or NaN, and a cast from beyond the float range is undefined). */
std::optional<float> rangeAttribute(const juce::XmlElement& element, const char* attribute, float fallback)
{
    const auto* value = findAttribute(element, attribute);
    if (value == nullptr)
        return fallback;
    const double number = value->getDoubleValue();
    // The comparison is negated so that NaN, which fails every comparison, is refused along with
    // infinities and numbers such as 1e39.
    if (!(std::abs(number) <= static_cast<double>(std::numeric_limits<float>::max())))
        return std::nullopt;
    return static_cast<float>(number);
}
} // namespace

vrtxControlMap::vrtxControlMap(int mapId, juce::String mapName) : id(mapId), name(std::move(mapName))
{
}

void vrtxControlMap::pushAssignment(int type, int number, int parameter, float value)
{
    // Nothing changes yet: the request takes effect when processAssignments pops it.
    queue.push({ type, number, parameter, value });
}

// Sets a target for every parameter bound to the control, each scaled by its own range. It works
// on the last published snapshot, so an edit shows here only after publishSnapshot.
void vrtxControlMap::applyController(PendingControlValues* pending, int type, int number, float value)
{
    const auto entries = snapshot.read();
    if (!entries || pending == nullptr)
        return;
    const ControlKey key{ type, number };
    // The snapshot keeps the order of the multimap, so the entries of one control lie side by
    // side. With controller 7 bound to parameters 3 and 9 and controller 10 to parameter 4, a
    // search for 7 lands on the entry for 3, and the loop handles 3 and 9 and stops at 10.
    auto it = std::lower_bound(entries->begin(), entries->end(), key,
                               [](const SnapshotEntry& e, const ControlKey& k) { return e.control < k; });
    for (; it != entries->end() && it->control == key; ++it)
        pending->setTarget(it->entry.parameter, it->entry.lerp(value));
}

// Copies all assignments into a new snapshot and publishes it only when it is complete. Call it
// with the map lock held, since it walks the live multimap, and after every change to an entry, or
// applyController goes on using the old ranges.
void vrtxControlMap::publishSnapshot()
{
    auto next = std::make_unique<Snapshot>();
    next->reserve(assignments.size());
    for (const auto& [key, entry] : assignments)
        next->push_back({ key, entry });
    snapshot.publish(std::move(next));
}

void vrtxControlMap::processAssignments(PendingControlValues* pending)
{
    AssignmentRequest request;
    while (queue.pop(request))
    {
        // The assignment comes first because it publishes the snapshot in which applyController
        // then finds the new entry; the value that came with the request thus reaches the
        // parameter at once.
        assign(request.type, request.number, request.parameter);
        applyController(pending, request.type, request.number, request.value);
        if (pending != nullptr)
            pending->insert(request.parameter);
    }
}

// Binds a parameter to a control. A parameter has at most one control, so an earlier binding
// elsewhere is removed first, while a control may drive several parameters.
void vrtxControlMap::assign(int type, int number, int parameter)
{
    const MapLock lock(vrtxControlLocks::mapLock());
    const ControlKey key{ type, number };
    if (const auto bound = bindings.find(parameter); bound != bindings.end())
    {
        // Repeating an existing assignment changes nothing, so the range already set for it stays.
        if (bound->second.control == key)
            return;
        removeAssignment(bound->second.control.first, bound->second.control.second, parameter);
    }
    // A multimap puts an equal key after the entries already there.
    const auto entry = assignments.insert({ key, ControlEntry{ parameter, 0.0f, 1.0f } });
    // The stored iterator lets the entry be found and erased directly; multimap iterators stay
    // valid until their own element is erased.
    bindings[parameter] = Binding{ key, entry };
    publishSnapshot();
}

// Removes one parameter from the control, or with a negative parameter every entry of the control.
// A parameter bound to some other control is left alone.
void vrtxControlMap::removeAssignment(int type, int number, int parameter)
{
    const MapLock lock(vrtxControlLocks::mapLock());
    const ControlKey key{ type, number };
    if (parameter >= 0)
    {
        if (const auto bound = bindings.find(parameter);
            bound != bindings.end() && bound->second.control == key)
        {
            // The entry goes before its binding, because the binding holds the iterator that leads
            // to it.
            assignments.erase(bound->second.entry);
            bindings.erase(bound);
            publishSnapshot();
        }
        return;
    }
    const auto range = assignments.equal_range(key);
    // Without entries there is nothing to change, so no snapshot is published.
    if (range.first == range.second)
        return;
    // The bindings are erased while the entries can still be read for their parameter ids;
    // afterwards their iterators would dangle.
    for (auto it = range.first; it != range.second; ++it)
        bindings.erase(it->second.parameter);
    assignments.erase(range.first, range.second);
    publishSnapshot();
}

void vrtxControlMap::clearParameter(int parameter)
{
    const MapLock lock(vrtxControlLocks::mapLock());
    const auto bound = bindings.find(parameter);
    if (bound == bindings.end())
        return;
    // A copy of the key, since removeAssignment erases the binding it comes from.
    const auto key = bound->second.control;
    removeAssignment(key.first, key.second, parameter);
}

bool vrtxControlMap::isAssigned(int type, int number, int parameter) const
{
    const MapLock lock(vrtxControlLocks::mapLock());
    const auto bound = bindings.find(parameter);
    return bound != bindings.end() && bound->second.control == ControlKey{ type, number };
}

// Finds the live entry of a control, or null. The callers hold the map lock, and the pointer may
// be used only while they do, as a removal would destroy the entry.
const vrtxControlMap::ControlEntry* vrtxControlMap::entryFor(int type, int number, int parameter) const
{
    const ControlKey key{ type, number };
    if (parameter < 0)
    {
        // The first entry of the control: find() may answer any of them.
        const auto first = assignments.lower_bound(key);
        return first != assignments.end() && first->first == key ? &first->second : nullptr;
    }
    // The binding must also name the asked control: a parameter bound to controller 7 is not found
    // under controller 10.
    const auto bound = bindings.find(parameter);
    return bound != bindings.end() && bound->second.control == key ? &bound->second.entry->second : nullptr;
}

vrtxControlMap::ControlEntry* vrtxControlMap::entryFor(int type, int number, int parameter)
{
    // Reuses the const lookup; casting the const away is allowed because this overload runs on a
    // non-const map.
    return const_cast<ControlEntry*>(
        static_cast<const vrtxControlMap*>(this)->entryFor(type, number, parameter));
}

bool vrtxControlMap::findEntry(int type, int number, int parameter, ControlEntry& entry) const
{
    const MapLock lock(vrtxControlLocks::mapLock());
    if (const auto* found = entryFor(type, number, parameter))
    {
        // The entry is copied out under the lock, so the caller's copy stays usable after later
        // edits; it is untouched when nothing is found.
        entry = *found;
        return true;
    }
    return false;
}

// A negative parameter changes the first entry of the control; without a matching entry the call
// does nothing.
void vrtxControlMap::setRangeMin(int type, int number, int parameter, float value)
{
    const MapLock lock(vrtxControlLocks::mapLock());
    if (auto* entry = entryFor(type, number, parameter))
    {
        entry->min = value;
        // Writing through the pointer changes only the live entry, so the range reaches
        // applyController with this publication.
        publishSnapshot();
    }
}

void vrtxControlMap::setRangeMax(int type, int number, int parameter, float value)
{
    const MapLock lock(vrtxControlLocks::mapLock());
    if (auto* entry = entryFor(type, number, parameter))
    {
        entry->max = value;
        publishSnapshot();
    }
}

float vrtxControlMap::getRangeMin(int type, int number, int parameter) const
{
    const MapLock lock(vrtxControlLocks::mapLock());
    const auto* entry = entryFor(type, number, parameter);
    // Without an entry the two getters answer 0 and 1, the same range that assign gives a new
    // entry.
    return entry != nullptr ? entry->min : 0.0f;
}

float vrtxControlMap::getRangeMax(int type, int number, int parameter) const
{
    const MapLock lock(vrtxControlLocks::mapLock());
    const auto* entry = entryFor(type, number, parameter);
    return entry != nullptr ? entry->max : 1.0f;
}

int vrtxControlMap::getControllerOf(int parameter) const
{
    const auto bound = bindings.find(parameter);
    // The second half of the key is the control's number, the first half its type; -1 means the
    // parameter is not bound.
    return bound != bindings.end() ? bound->second.control.second : -1;
}

int vrtxControlMap::getTypeOf(int parameter) const
{
    const auto bound = bindings.find(parameter);
    return bound != bindings.end() ? bound->second.control.first : typeNone;
}

vrtxControlMap::Assignments vrtxControlMap::getAssignments() const
{
    const MapLock lock(vrtxControlLocks::mapLock());
    // Returned by value: the copy is made before the lock is released, so the caller can walk it
    // while the map changes.
    return assignments;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> vrtxControlMap::toXml() const
{
    const MapLock lock(vrtxControlLocks::mapLock());
    auto root = std::make_unique<juce::XmlElement>("map");
    root->setAttribute("name", name);
    root->setAttribute("id", id);
    // The assignments sit in an inner "map" element whose name is also "map"; addFromXml looks for
    // exactly this pair.
    auto* inner = root->createNewChildElement("map");
    inner->setAttribute("name", "map");

    juce::XmlElement* control = nullptr;
    ControlKey current{ 0, 0 };
    for (const auto& [key, entry] : assignments)
    {
        // Equal keys are neighbours in the multimap, so a new control element starts only when the
        // key changes. The null test covers the first entry, whose key could equal the starting
        // value of current.
        if (control == nullptr || key != current)
        {
            control = inner->createNewChildElement("control");
            control->setAttribute("type", typeName(key.first));
            control->setAttribute("id", key.second);
            current = key;
        }
        auto* element = control->createNewChildElement("entry");
        element->setAttribute("param", entry.parameter);
        element->setAttribute("min", static_cast<double>(entry.min));
        element->setAttribute("max", static_cast<double>(entry.max));
    }
    return root;
}

bool vrtxControlMap::saveToXml(const juce::File& file)
{
    const MapLock lock(vrtxControlLocks::mapLock());
    // The library's writer goes through a temporary file and renames it over the old one.
    return toXml()->writeTo(file, juce::XmlElement::TextFormat());
}

// Merges the XML into the map: assignments that it does not mention stay. A parameter listed twice
// ends up with the control and range of its later entry, because assign moves it.
void vrtxControlMap::addFromXml(const juce::XmlElement& root)
{
    const MapLock lock(vrtxControlLocks::mapLock());
    if (const auto* mapName = findAttribute(root, "name"))
        name = *mapName;
    // An id too large for an int leaves the present one in place, as does a missing one.
    if (const auto mapId = intAttribute(root, "id", id))
        id = *mapId;
    if (!tagIs(root, "map"))
        return;

    for (auto* inner : root.getChildIterator())
    {
        const auto* innerName = findAttribute(*inner, "name");
        if (!tagIs(*inner, "map") || innerName == nullptr || *innerName != "map")
            continue;
        for (auto* control : inner->getChildIterator())
        {
            if (!tagIs(*control, "control"))
                continue;
            const auto controlNumber = intAttribute(*control, "id", 0);
            // An unusable control number skips the control with all its entries, while a bad entry
            // further down skips only itself.
            if (!controlNumber)
                continue;
            const int number = *controlNumber;
            const auto* type = findAttribute(*control, "type");
            const int controlType = type != nullptr ? typeFromName(*type) : typeNone;
            for (auto* entry : control->getChildIterator())
            {
                if (!tagIs(*entry, "entry"))
                    continue;
                const auto min = rangeAttribute(*entry, "min", 0.0f);
                const auto max = rangeAttribute(*entry, "max", 0.0f);
                // A number beyond int becomes -1 here, so the test below rejects it together with
                // the negative ids.
                const int parameter = intAttribute(*entry, "param", 0).value_or(-1);
                // A negative parameter id is not a parameter: it would reach the instrument as an index.
                if (parameter < 0 || !min || !max)
                    continue;
                // The assignment must exist before its range is set, because the setters ignore an
                // entry they cannot find.
                assign(controlType, number, parameter);
                setRangeMin(controlType, number, parameter, *min);
                setRangeMax(controlType, number, parameter, *max);
            }
        }
    }
}

bool vrtxControlMap::loadFromXml(const juce::File& file)
{
    // Any file may be handed to us: its depth and size are checked before it is parsed.
    juce::String error;
    const auto root = platform::SafeXml::parseFile(file, error);
    // A file that cannot be parsed leaves the map as it was.
    if (root == nullptr)
        return false;
    addFromXml(*root);
    return true;
}

} // namespace vrtx
