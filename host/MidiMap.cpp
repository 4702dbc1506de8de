/*
 * Converts learned MIDI bindings and ignored source names to and from a juce::var tree, and moves
 * that tree in and out of the user defaults. Writing builds the tree from the struct as it stands,
 * without checks. Reading distrusts its input: each number passes through one strict integer
 * reader, then the type, external number and channel are range-checked, and a bad entry is dropped
 * without losing the others.
 */
#include "host/MidiMap.h"

#include <cmath>
#include <limits>

namespace orvane
{

namespace
{
const juce::Identifier ignoreSourcesKey("ignoreSources");
const juce::Identifier midiLearnKey("midiLearn");
const juce::Identifier sourceKey("source");
const juce::Identifier controlTypeKey("controlType");
const juce::Identifier externalControlNumKey("externalControlNum");
const juce::Identifier localControlNumKey("localControlNum");
const juce::Identifier channelKey("channel");

/** The whole number a stored value holds, when it holds one an int can take: a hand-edited store may hold
    any number, and converting one out of range (or a fraction) would be undefined or wrong. */
bool readInt(const juce::var& v, int& out)
{
    // Only the three numeric kinds are accepted, so a bool, a string or a missing property (a void
    // var) returns false and leaves `out` untouched.
    if (v.isInt())
    {
        out = static_cast<int>(v);
        return true;
    }
    if (v.isInt64())
    {
        const auto wide = static_cast<juce::int64>(v);
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            return false;
        out = static_cast<int>(wide);
        return true;
    }
    if (v.isDouble())
    {
        const auto real = static_cast<double>(v);
        // NaN fails every comparison, so it is refused too.
        if (!(real >= std::numeric_limits<int>::min() && real <= std::numeric_limits<int>::max()) ||
            real != std::trunc(real))
            return false;
        out = static_cast<int>(real);
        return true;
    }
    return false;
}

bool isStoredType(int type)
{
    // The match is exact: 176 passes but 177 does not, because the channel is kept in its own
    // field.
    return type == 176 || type == 144 || type == 128 || type == 224;
}
} // namespace

juce::var MidiMap::toVar() const
{
    auto map = std::make_unique<juce::DynamicObject>();
    juce::Array<juce::var> names;
    for (const auto& name : ignoreSources)
        names.add(name);
    map->setProperty(ignoreSourcesKey, names);

    if (!midiLearn.empty())
    {
        juce::Array<juce::var> entries;
        for (const auto& e : midiLearn)
        {
            auto entry = std::make_unique<juce::DynamicObject>();
            entry->setProperty(sourceKey, e.source);
            entry->setProperty(controlTypeKey, e.controlType);
            entry->setProperty(externalControlNumKey, e.externalControlNum);
            entry->setProperty(localControlNumKey, e.localControlNum);
            entry->setProperty(channelKey, e.channel);
            // The var takes over through the object's reference count, so the unique_ptr must let
            // go or the object would be deleted twice.
            entries.add(juce::var(entry.release()));
        }
        map->setProperty(midiLearnKey, entries);
    }
    return juce::var(map.release());
}

MidiMap MidiMap::fromVar(const juce::var& stored)
{
    MidiMap map;
    auto* object = stored.getDynamicObject();
    if (object == nullptr)
        return map;

    // getArray() gives null for a missing or non-array value, which leaves the set empty. Repeated
    // names collapse: a, b, a becomes a, b.
    if (auto* names = object->getProperty(ignoreSourcesKey).getArray())
        for (const auto& name : *names)
            if (name.isString())
                map.ignoreSources.addIfNotAlreadyThere(name.toString());

    if (auto* entries = object->getProperty(midiLearnKey).getArray())
        for (const auto& item : *entries)
        {
            auto* entry = item.getDynamicObject();
            if (entry == nullptr)
                continue;
            MidiMapEntry e;
            // All four numbers must be present; the struct's defaults never stand in for a missing
            // one.
            if (!readInt(entry->getProperty(controlTypeKey), e.controlType) ||
                !readInt(entry->getProperty(externalControlNumKey), e.externalControlNum) ||
                !readInt(entry->getProperty(localControlNumKey), e.localControlNum) ||
                !readInt(entry->getProperty(channelKey), e.channel))
                continue;
            e.source = entry->getProperty(sourceKey).toString();
            // Channel 0 is refused: only -1 or 1 to 16 pass. localControlNum gets no range check
            // here.
            const bool channelOk = e.channel == -1 || (e.channel >= 1 && e.channel <= 16);
            if (!isStoredType(e.controlType) || e.externalControlNum < 0 || e.externalControlNum > 127 ||
                !channelOk)
                continue;
            map.midiLearn.push_back(e);
        }
    return map;
}

MidiMap MidiMap::read(const platform::UserDefaults& defaults, bool* hasStored)
{
    const auto stored = defaults.objectForKey(userDefaultsKey);
    // True for any stored object, even one whose entries are all skipped.
    if (hasStored != nullptr)
        *hasStored = stored.getDynamicObject() != nullptr;
    return fromVar(stored);
}

juce::Result MidiMap::write(platform::UserDefaults& defaults) const
{
    return defaults.setObject(userDefaultsKey, toVar());
}

} // namespace orvane
