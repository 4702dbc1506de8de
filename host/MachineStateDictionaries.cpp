#include "host/MachineStateDictionaries.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace orvane
{

namespace
{

constexpr int recordHeaderBytes = 6; // position (4) and size (2)

juce::DynamicObject& objectOf(juce::var& value)
{
    return *value.getDynamicObject();
}

juce::var newDictionary()
{
    return juce::var(new juce::DynamicObject());
}

float floatOf(const juce::var& dictionary, const char* key)
{
    const auto& value = dictionary[key];
    return value.isVoid() ? 0.0f : static_cast<float>(value);
}

bool boolOf(const juce::var& dictionary, const char* key)
{
    const auto& value = dictionary[key];
    return !value.isVoid() && static_cast<bool>(value);
}

} // namespace

//==================================================================================================
// Envelope

juce::var MachineStateDictionaries::saveADSR(const ADSR& envelope)
{
    auto dictionary = newDictionary();
    auto& d = objectOf(dictionary);
    d.setProperty("attackRate", envelope.getAttackRate());
    d.setProperty("decayRate", envelope.getDecayRate());
    // Stored as a time: the level it falls from over the step per frame.
    d.setProperty("releaseRate", envelope.getReleaseTime());
    d.setProperty("sustainLevel", envelope.getSustainLevel());
    return dictionary;
}

void MachineStateDictionaries::loadADSR(const juce::var& dictionary, ADSR& envelope)
{
    envelope.setSustainLevel(floatOf(dictionary, "sustainLevel"));
    const float releaseTime = floatOf(dictionary, "releaseRate");
    // A time of 0 or less ends the release at once.
    envelope.setReleaseRate(releaseTime > 0.0f ? envelope.getSustainLevel() / (releaseTime * ADSR::frameRate)
                                               : 100.0f);
    envelope.setAttackRate(floatOf(dictionary, "attackRate"));
    envelope.setDecayRate(floatOf(dictionary, "decayRate"));
}

//==================================================================================================
// MIDI buffers

juce::var MachineStateDictionaries::saveMidiBuffer(const juce::MidiBuffer& buffer)
{
    juce::Array<juce::var> events;
    for (const auto metadata : buffer)
    {
        auto event = newDictionary();
        objectOf(event).setProperty("message",
                                    juce::var(juce::MemoryBlock(metadata.data, size_t(metadata.numBytes))));
        objectOf(event).setProperty("timeStamp", metadata.samplePosition);
        events.add(event);
    }
    return events;
}

juce::MidiBuffer MachineStateDictionaries::loadMidiBuffer(const juce::var& eventList)
{
    juce::MidiBuffer buffer;
    if (const auto* events = eventList.getArray())
        for (const auto& event : *events)
        {
            const auto* bytes = event["message"].getBinaryData();
            if (bytes == nullptr || bytes->getSize() == 0)
                continue;
            const double stamp = floatOf(event, "timeStamp");
            if (!std::isfinite(stamp) || std::abs(stamp) > double(std::numeric_limits<int>::max()))
                continue;
            buffer.addEvent(bytes->getData(), static_cast<int>(bytes->getSize()), static_cast<int>(stamp));
        }
    return buffer;
}

juce::MemoryBlock MachineStateDictionaries::rawMidiBufferBytes(const juce::MidiBuffer& buffer)
{
    juce::MemoryOutputStream out;
    for (const auto metadata : buffer)
    {
        out.writeInt(metadata.samplePosition); // little-endian
        out.writeShort(static_cast<short>(metadata.numBytes));
        out.write(metadata.data, size_t(metadata.numBytes));
    }
    return out.getMemoryBlock();
}

juce::MidiBuffer MachineStateDictionaries::midiBufferFromRawBytes(const juce::MemoryBlock& bytes,
                                                                  bool* accepted)
{
    // Walk the records before taking anything: the audio thread would iterate past the end of bytes that do
    // not tile exactly.
    const auto* data = static_cast<const std::uint8_t*>(bytes.getData());
    const size_t size = bytes.getSize();
    size_t at = 0;
    bool tiles = true;
    while (at < size)
    {
        if (size - at < recordHeaderBytes)
        {
            tiles = false;
            break;
        }
        const size_t messageBytes = size_t(data[at + 4]) | (size_t(data[at + 5]) << 8);
        if (messageBytes == 0 || size - at - recordHeaderBytes < messageBytes)
        {
            tiles = false;
            break;
        }
        at += recordHeaderBytes + messageBytes;
    }
    if (accepted != nullptr)
        *accepted = tiles;

    juce::MidiBuffer buffer;
    if (!tiles)
        return buffer;
    for (at = 0; at < size;)
    {
        std::int32_t position = 0;
        std::memcpy(&position, data + at, sizeof(position));
        position =
            static_cast<std::int32_t>(juce::ByteOrder::swapIfBigEndian(static_cast<std::uint32_t>(position)));
        const int messageBytes = int(data[at + 4]) | (int(data[at + 5]) << 8);
        buffer.addEvent(data + at + recordHeaderBytes, messageBytes, position);
        at += recordHeaderBytes + size_t(messageBytes);
    }
    return buffer;
}

//==================================================================================================
// Note sets

juce::String MachineStateDictionaries::noteSetText(const juce::BigInteger& notes, int base)
{
    const auto text = notes.toString(base);
    return text.isEmpty() ? juce::String("0") : text;
}

juce::BigInteger MachineStateDictionaries::noteSetFromText(const juce::String& text, int base)
{
    const auto digits = text.trim();
    const char* allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    // 128 notes take at most 39 decimal or 32 hexadecimal digits; leading zeros aside.
    const auto significant = digits.trimCharactersAtStart("0");
    if (digits.isEmpty() || !digits.containsOnly(allowed) || significant.length() > (base == 16 ? 32 : 39))
        return {};
    juce::BigInteger notes;
    notes.parseString(digits, base);
    if (notes.getHighestBit() >= noteSetBits)
        return {};
    return notes;
}

//==================================================================================================
// Arpeggiator

juce::var MachineStateDictionaries::saveArpPattern(const ArpPattern& pattern)
{
    auto dictionary = newDictionary();
    auto& d = objectOf(dictionary);
    d.setProperty("notes", noteSetText(pattern.keys, 10));
    d.setProperty("rootNote", pattern.rootNote);
    d.setProperty("length", pattern.length);
    d.setProperty("sequence", juce::var(rawMidiBufferBytes(pattern.events)));
    d.setProperty("longPlay", pattern.longPlay);
    d.setProperty("repeats", pattern.repeats);
    return dictionary;
}

void MachineStateDictionaries::loadIntoArpPattern(const juce::var& dictionary, ArpPattern& pattern)
{
    juce::MidiBuffer events;
    if (dictionary.hasProperty("seq"))
        events = loadMidiBuffer(dictionary["seq"]);
    else if (const auto* raw = dictionary["sequence"].getBinaryData())
        events = midiBufferFromRawBytes(*raw);

    pattern.keys = noteSetFromText(dictionary["notes"].toString(), 10);
    pattern.rootNote = static_cast<int>(dictionary["rootNote"]);
    pattern.length = floatOf(dictionary, "length");
    pattern.events = events;
    pattern.repeats = boolOf(dictionary, "repeats");
    pattern.longPlay = boolOf(dictionary, "longPlay");
}

juce::var MachineStateDictionaries::saveArp(const Arp& arp)
{
    juce::Array<juce::var> patterns;
    for (int i = 0; i < arp.getNumPatterns(); ++i)
        if (const auto* pattern = arp.getPattern(i))
            patterns.add(saveArpPattern(*pattern));
    auto dictionary = newDictionary();
    objectOf(dictionary).setProperty("patterns", patterns);
    return dictionary;
}

void MachineStateDictionaries::loadIntoArp(const juce::var& dictionary, Arp& arp)
{
    if (const auto* patterns = dictionary["patterns"].getArray())
        for (const auto& stored : *patterns)
        {
            auto pattern = std::make_unique<ArpPattern>();
            loadIntoArpPattern(stored, *pattern);
            arp.addPattern(std::move(pattern));
        }
}

} // namespace orvane
