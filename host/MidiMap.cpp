#include "host/MidiMap.h"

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

bool isNumber(const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

bool isStoredType(int type)
{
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
            const auto& type = entry->getProperty(controlTypeKey);
            const auto& external = entry->getProperty(externalControlNumKey);
            const auto& local = entry->getProperty(localControlNumKey);
            const auto& channel = entry->getProperty(channelKey);
            if (!isNumber(type) || !isNumber(external) || !isNumber(local) || !isNumber(channel))
                continue;

            MidiMapEntry e;
            e.source = entry->getProperty(sourceKey).toString();
            e.controlType = static_cast<int>(type);
            e.externalControlNum = static_cast<int>(external);
            e.localControlNum = static_cast<int>(local);
            e.channel = static_cast<int>(channel);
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
    if (hasStored != nullptr)
        *hasStored = stored.getDynamicObject() != nullptr;
    return fromVar(stored);
}

juce::Result MidiMap::write(platform::UserDefaults& defaults) const
{
    return defaults.setObject(userDefaultsKey, toVar());
}

} // namespace orvane
