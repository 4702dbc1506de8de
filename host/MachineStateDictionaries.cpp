/*
 * Turns sampler sounds, arpeggiator patterns, envelopes, MIDI buffers and note sets into juce::var
 * dictionaries and reads them back. Saving nests: a synthesiser's list holds sound dictionaries,
 * which hold envelope dictionaries, and an arpeggiator's list holds patterns with their events as
 * raw bytes. Loading runs the same path inward and treats what it reads as possibly damaged: a
 * stored number is missing, unusable or usable, and each setting decides which of these changes
 * its field. The functions share no mutable state; the table of sound settings gives the accepted
 * ranges. A sound or event that cannot be read is skipped, so the rest of its list still loads,
 * but raw event bytes are taken whole or not at all.
 */
#include "host/MachineStateDictionaries.h"

#include "engine/LDistortion.h"
#include "engine/Synthesiser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace orvane
{

namespace
{

// Writer and reader of the raw form both count on this size: a three-byte note message takes 6 + 3
// = 9 bytes.
constexpr int recordHeaderBytes = 6; // position (4) and size (2)

// The var must hold a DynamicObject, as one from newDictionary does, because the pointer is
// dereferenced unchecked. Copies of the var share that object, so a property set through the
// reference shows in them too.
juce::DynamicObject& objectOf(juce::var& value)
{
    return *value.getDynamicObject();
}

juce::var newDictionary()
{
    return juce::var(new juce::DynamicObject());
}

// Reads leniently: a missing key gives 0, and other types go through the library's own conversion.
// Where a wrong type must be told from a real 0, numberIn is used instead.
double doubleOf(const juce::var& dictionary, const char* key)
{
    const auto& value = dictionary[key];
    return value.isVoid() ? 0.0 : static_cast<double>(value);
}

/** A stored number a float cannot hold (damage, never a saved value) reads as a missing one. */
float floatOf(const juce::var& dictionary, const char* key)
{
    const double number = doubleOf(dictionary, key);
    return std::isfinite(number) && std::abs(number) <= double(std::numeric_limits<float>::max())
               ? static_cast<float>(number)
               : 0.0f;
}

/** Larger magnitudes are beyond any setting a sound or an envelope takes, and are ignored. */
constexpr double largestSetting = 1.0e6;
/** Any finite number: truth values. */
constexpr double anyNumber = std::numeric_limits<double>::max();
// A double holds 4294967295 exactly, so a value that passes this bound still fits when cast to a
// 32-bit unsigned field.
constexpr double largestUnsigned = double(std::numeric_limits<std::uint32_t>::max());
/** Controllers route a sound up to output pair 127; -1 and -2 are the voice's own defaults. */
constexpr double highestOutputChannel = 2 * 127 + 1;

// Separates an absent key, which gives the default missing state, from a key whose value has the
// wrong type or range. Callers depend on the difference: a missing setting may reset a field,
// while an unusable one leaves it.
MachineStateDictionaries::StoredNumber numberIn(const juce::var& dictionary, const char* key, double lowest,
                                                double highest)
{
    if (!dictionary.hasProperty(key))
        return {};
    return MachineStateDictionaries::storedNumber(dictionary[key], lowest, highest);
}

/** Applies a stored number to an envelope setting: missing reads as 0, an unusable value leaves it. */
template <typename Apply>
void applyEnvelopeSetting(const juce::var& dictionary, const char* key, double lowest, double highest,
                          Apply&& apply)
{
    // The missing state carries the value 0, so one call serves both cases. An unusable value
    // makes no call at all, and the envelope keeps what it had.
    const auto stored = numberIn(dictionary, key, lowest, highest);
    if (stored.isMissing() || stored.isUsable())
        apply(float(stored.value));
}

bool boolOf(const juce::var& dictionary, const char* key)
{
    const auto& value = dictionary[key];
    return !value.isVoid() && static_cast<bool>(value);
}

/** Builds the buffer that adding each event in turn would build (by stamp, ties in the order given), in time
    that grows with the events alone: an added event searches the buffer from its start, so a stored list of
    many events took time growing with their square. Each event is still added by the library itself, to a
    buffer of its own, and its record moved to the end of the result. The bytes must outlive the builder. */
class MidiBufferBuilder
{
public:
    // The count only reserves room; a wrong one costs a reallocation, not an event.
    explicit MidiBufferBuilder(size_t expectedEvents) { pending.reserve(expectedEvents); }

    // Keeps the pointer, not the bytes. They are copied when build runs, so their owner has to
    // stay alive and unchanged until then.
    void add(const void* bytes, int size, int position) { pending.push_back({ position, bytes, size }); }

    juce::MidiBuffer build()
    {
        // The sort must be stable to keep events of one stamp in the order given: stamps 5, 0, 5
        // come out as 0, first 5, second 5. A note-off and a note-on at the same position could
        // otherwise swap.
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Pending& a, const Pending& b) { return a.position < b.position; });
        juce::MidiBuffer result;
        juce::MidiBuffer single;
        for (const auto& event : pending)
        {
            single.clear();
            // The library works out the message's length from its bytes, so the record may be
            // shorter than the size given. With a buffer holding no other event, the insertion
            // search has nothing to walk.
            single.addEvent(event.bytes, event.size, event.position);
            // Appending whole records is valid only because the events are already sorted: a
            // MidiBuffer keeps its data in rising position order.
            result.data.addArray(single.data);
        }
        return result;
    }

private:
    struct Pending
    {
        int position;
        const void* bytes;
        int size;
    };
    std::vector<Pending> pending;
};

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

// Sustain comes first because the release step is computed from the level the envelope then holds.
// A level of 0.5 and a release time of 2 give a step of 0.5 / (2 * frameRate) per frame; with
// release first, the step would come from the old level. If the stored level is unusable, the
// current one is used.
void MachineStateDictionaries::loadADSR(const juce::var& dictionary, ADSR& envelope)
{
    // A level above full would play the sample louder than it is; below 0 it reads as 0.
    applyEnvelopeSetting(dictionary, "sustainLevel", -largestSetting, 1.0,
                         [&](float level) { envelope.setSustainLevel(level); });
    // A time of 0 or less ends the release at once.
    applyEnvelopeSetting(dictionary, "releaseRate", -largestSetting, largestSetting,
                         [&](float releaseTime)
                         {
                             // A missing release time arrives here as 0 and takes the 100.0f
                             // branch, which also keeps the division away from zero.
                             envelope.setReleaseRate(releaseTime > 0.0f ? envelope.getSustainLevel() /
                                                                              (releaseTime * ADSR::frameRate)
                                                                        : 100.0f);
                         });
    applyEnvelopeSetting(dictionary, "attackRate", -largestSetting, largestSetting,
                         [&](float rate) { envelope.setAttackRate(rate); });
    applyEnvelopeSetting(dictionary, "decayRate", -largestSetting, largestSetting,
                         [&](float rate) { envelope.setDecayRate(rate); });
}

//==================================================================================================
// MIDI buffers

juce::var MachineStateDictionaries::saveMidiBuffer(const juce::MidiBuffer& buffer)
{
    juce::Array<juce::var> events;
    for (const auto metadata : buffer)
    {
        auto event = newDictionary();
        // The MemoryBlock copies the message, so the stored list does not depend on the buffer it
        // was made from.
        objectOf(event).setProperty("message",
                                    juce::var(juce::MemoryBlock(metadata.data, size_t(metadata.numBytes))));
        objectOf(event).setProperty("timeStamp", metadata.samplePosition);
        events.add(event);
    }
    return events;
}

// Reads the list form, one dictionary per event. A value that is no array gives an empty buffer,
// and an entry without bytes or with an unusable stamp is passed over while the others are kept.
juce::MidiBuffer MachineStateDictionaries::loadMidiBuffer(const juce::var& eventList)
{
    const auto* events = eventList.getArray();
    if (events == nullptr)
        return {};
    MidiBufferBuilder buffer(size_t(events->size()));
    for (const auto& event : *events)
    {
        const auto* bytes = event["message"].getBinaryData();
        if (bytes == nullptr || bytes->getSize() == 0)
            continue;
        const double stamp = doubleOf(event, "timeStamp");
        // Checked before the cast, since converting a double outside int's range is undefined. A
        // missing stamp reads as 0, and a fraction is cut off: 10.9 becomes 10.
        if (!std::isfinite(stamp) || std::abs(stamp) > double(std::numeric_limits<int>::max()))
            continue;
        // The pointer leads into the entry's own memory block, which eventList keeps alive until
        // build has copied it.
        buffer.add(bytes->getData(), static_cast<int>(bytes->getSize()), static_cast<int>(stamp));
    }
    return buffer.build();
}

// Packs the events end to end with no count or terminator, so a reader finds the next record only
// through the size field. A three-byte message at position 256 is stored as 00 01 00 00, then 03
// 00, then its three bytes.
juce::MemoryBlock MachineStateDictionaries::rawMidiBufferBytes(const juce::MidiBuffer& buffer)
{
    juce::MemoryOutputStream out;
    for (const auto metadata : buffer)
    {
        out.writeInt(metadata.samplePosition); // little-endian
        // A size above 32767 turns negative as a short but keeps its 16 bits, and the reader
        // assembles them as unsigned.
        out.writeShort(static_cast<short>(metadata.numBytes));
        out.write(metadata.data, size_t(metadata.numBytes));
    }
    return out.getMemoryBlock();
}

// Works in two walks: the first checks and counts the records, the second reads them without
// bounds checks. One bad record rejects the whole block, because nothing after it can be located
// reliably. An empty block counts as accepted and gives an empty buffer, so only the optional flag
// tells it from a rejected one.
juce::MidiBuffer MachineStateDictionaries::midiBufferFromRawBytes(const juce::MemoryBlock& bytes,
                                                                  bool* accepted)
{
    // Walk the records before taking anything: the audio thread would iterate past the end of bytes that do
    // not tile exactly.
    const auto* data = static_cast<const std::uint8_t*>(bytes.getData());
    const size_t size = bytes.getSize();
    size_t at = 0;
    size_t records = 0;
    bool tiles = true;
    while (at < size)
    {
        // The loop condition keeps size above at, so this subtraction cannot wrap; adding to at
        // before comparing could.
        if (size - at < recordHeaderBytes)
        {
            tiles = false;
            break;
        }
        const size_t messageBytes = size_t(data[at + 4]) | (size_t(data[at + 5]) << 8);
        // With 8 bytes left and a size field of 3, only 2 bytes follow the header, so the block is
        // refused. A size of zero is refused too, as an event without bytes is no message.
        if (messageBytes == 0 || size - at - recordHeaderBytes < messageBytes)
        {
            tiles = false;
            break;
        }
        at += recordHeaderBytes + messageBytes;
        ++records;
    }
    // Set before the early return, so a caller that passed a flag gets an answer in both cases.
    if (accepted != nullptr)
        *accepted = tiles;

    if (!tiles)
        return {};
    MidiBufferBuilder buffer(records);
    for (at = 0; at < size;)
    {
        std::int32_t position = 0;
        // Copied rather than read through an int pointer, since a record can begin at any byte
        // offset. The swap that follows makes the little-endian value right on big-endian
        // machines.
        std::memcpy(&position, data + at, sizeof(position));
        position =
            static_cast<std::int32_t>(juce::ByteOrder::swapIfBigEndian(static_cast<std::uint32_t>(position)));
        const int messageBytes = int(data[at + 4]) | (int(data[at + 5]) << 8);
        // The builder refers straight into the given block; its bytes are copied by build before
        // this function returns.
        buffer.add(data + at + recordHeaderBytes, messageBytes, position);
        at += recordHeaderBytes + size_t(messageBytes);
    }
    return buffer.build();
}

//==================================================================================================
// Note sets

juce::String MachineStateDictionaries::noteSetText(const juce::BigInteger& notes, int base)
{
    // Bit n stands for note n, so note 60 alone is 1 followed by fifteen zeros in base 16. The
    // library can give empty text for an empty set, which is stored as a plain 0.
    const auto text = notes.toString(base);
    return text.isEmpty() ? juce::String("0") : text;
}

// Reverses noteSetText for base 10 or 16; any base other than 16 gets the decimal rules. Text it
// refuses gives an empty set, the same result as a stored 0, so callers cannot tell the two apart.
juce::BigInteger MachineStateDictionaries::noteSetFromText(const juce::String& text, int base)
{
    const auto digits = text.trim();
    const char* allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    // 128 notes take at most 39 decimal or 32 hexadecimal digits; leading zeros aside.
    const auto significant = digits.trimCharactersAtStart("0");
    // The parser does not report bad characters, so they are refused beforehand: a sign or a 0x
    // prefix fails here. Limiting the length also bounds the parsing work for a damaged, very long
    // text.
    if (digits.isEmpty() || !digits.containsOnly(allowed) || significant.length() > (base == 16 ? 32 : 39))
        return {};
    juce::BigInteger notes;
    notes.parseString(digits, base);
    // The digit limit alone is not enough in decimal: 39 digits go past 2^128, about 3.4 x 10^38.
    // In base 16, 32 digits are at most 128 bits.
    if (notes.getHighestBit() >= noteSetBits)
        return {};
    return notes;
}

//==================================================================================================
// Arpeggiator

juce::var MachineStateDictionaries::saveArpPattern(const ArpPattern& pattern)
{
    // The notes go out as decimal text, unlike a sound's hexadecimal set, and loadIntoArpPattern
    // reads them back in that base.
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

// Overwrites each field that saveArpPattern stores, so nothing of the pattern's earlier contents
// survives; what is missing or unusable becomes 0, false or empty. Events may come as a list under
// "seq" or as raw bytes under "sequence". If "seq" exists it decides, even when it holds nothing
// usable.
void MachineStateDictionaries::loadIntoArpPattern(const juce::var& dictionary, ArpPattern& pattern)
{
    juce::MidiBuffer events;
    if (dictionary.hasProperty("seq"))
        events = loadMidiBuffer(dictionary["seq"]);
    else if (const auto* raw = dictionary["sequence"].getBinaryData())
        events = midiBufferFromRawBytes(*raw);

    // Only messages the engine can play: a data byte above 127 would reach it as a note or a value it has
    // no place for.
    MidiBufferBuilder playable(size_t(events.getNumEvents()));
    // The kept events still point into the local events buffer, so it must not change or go away
    // before playable.build() below.
    for (const auto event : events)
        if (ArpPattern::isPlayableMessage(event.data, event.numBytes))
            playable.add(event.data, event.numBytes, event.samplePosition);

    pattern.keys = noteSetFromText(dictionary["notes"].toString(), 10);
    // A root note outside the notes would move the pattern's notes past any int; it reads as a missing one.
    const auto root = numberIn(dictionary, "rootNote", 0, noteSetBits - 1);
    // A stored 64.7 becomes 64, while 200 is out of range and becomes 0.
    pattern.rootNote = root.isUsable() ? int(root.value) : 0;
    pattern.length = floatOf(dictionary, "length");
    pattern.events = playable.build();
    pattern.repeats = boolOf(dictionary, "repeats");
    pattern.longPlay = boolOf(dictionary, "longPlay");
}

// An empty slot is left out, so the patterns after it move up one place in the stored list.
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

// Adds to the patterns already in arp and removes none, so loading twice into one arp adds them
// twice. A damaged entry still adds a pattern, with empty notes and events, which keeps later
// patterns at their places.
void MachineStateDictionaries::loadIntoArp(const juce::var& dictionary, Arp& arp)
{
    if (const auto* patterns = dictionary["patterns"].getArray())
        for (const auto& stored : *patterns)
        {
            auto pattern = std::make_unique<ArpPattern>();
            loadIntoArpPattern(stored, *pattern);
            // Ownership passes only after the pattern is filled, so arp is never handed a
            // half-loaded one.
            arp.addPattern(std::move(pattern));
        }
}

//==================================================================================================
// Sampler sounds

namespace
{

// Both bounds are inclusive. They must also fit the type of the field the key is loaded into,
// because the later cast does not check again.
struct SoundSetting
{
    const char* key;
    double lowest;
    double highest;
};

/** What each stored sound setting may hold to be taken. */
constexpr SoundSetting soundSettings[] = {
    { "rootNote", 0, 127 },
    { "reverse", -anyNumber, anyNumber },
    { "gate", -anyNumber, anyNumber },
    { "length", 0, 127 },
    { "gain", -largestSetting, largestSetting },
    { "balance", 0, 1 },
    { "mute", -anyNumber, anyNumber },
    { "muteGroup", 0, largestUnsigned },
    { "controlChannel", 1, 16 },
    { "leftOutputChannel", -2, highestOutputChannel },
    { "rightOutputChannel", -2, highestOutputChannel },
    { "pitchShift", -128, 128 },
    { "sampleStart", 0, largestUnsigned },
    { "sampleLength", 0, largestUnsigned },
    { "filterType", 0, 1 },
    { "lpFilter", 0, largestSetting },
    // A filter Q at or near 0 sends the filter to infinity.
    { "filterResonance", 1.0e-3, largestSetting },
    { "filterEnvMax", 0, largestSetting },
    { "fxDistEnabled", -anyNumber, anyNumber },
    { "fxDistMode", LDistortion::hardClipMode, LDistortion::saturatorMode },
    { "fxDistPreGain", -largestSetting, largestSetting },
    { "fxDistPostGain", -largestSetting, largestSetting },
    { "fxRingEnabled", -anyNumber, anyNumber },
    { "fxRingFreq", 0, largestSetting },
};

using StoredNumber = MachineStateDictionaries::StoredNumber;

/** The root note of a sound made without one. */
constexpr int newSoundRootNote = 60;

/** Missing reads as 0 (or NO); an unusable value leaves the field. */
template <typename Field> void applyAlways(const juce::var& dictionary, const char* key, Field& field)
{
    // Integer fields drop the fraction, so a length of 90.6 loads as 90. The 0 written for a
    // missing key is not held to the table's range: controlChannel accepts 1 to 16 when stored but
    // becomes 0 when absent.
    const auto stored = MachineStateDictionaries::storedSoundSetting(dictionary, key);
    if (stored.isMissing() || stored.isUsable())
    {
        if constexpr (std::is_same_v<Field, bool>)
            field = stored.value != 0.0;
        else
            field = static_cast<Field>(stored.value);
    }
}

/** Only a usable value changes the field. */
template <typename Field> void applyWhenPresent(const juce::var& dictionary, const char* key, Field& field)
{
    // Filters out the missing state first, so that applyAlways cannot write its 0 over a value the
    // sound already has.
    if (MachineStateDictionaries::storedSoundSetting(dictionary, key).isUsable())
        applyAlways(dictionary, key, field);
}

/** A truth value kept in an int or float field as 1 or 0. */
template <typename Field>
void applyTruth(const juce::var& dictionary, const char* key, Field& field, bool whenMissing)
{
    // Any nonzero number counts as true, so a stored 0.3 gives 1 rather than being truncated to 0.
    // The whenMissing flag chooses whether an absent key clears the field or leaves it.
    const auto stored = MachineStateDictionaries::storedSoundSetting(dictionary, key);
    if (stored.isUsable())
        field = static_cast<Field>(stored.value != 0.0 ? 1 : 0);
    else if (stored.isMissing() && whenMissing)
        field = static_cast<Field>(0);
}

/** An envelope entry is taken only when it is a dictionary. */
bool hasDictionary(const juce::var& dictionary, const char* key)
{
    return dictionary[key].getDynamicObject() != nullptr;
}

} // namespace

// Takes real numbers and booleans only, with true reading as 1. Text is refused even when it
// spells a number, since the library would quietly turn unreadable text into 0.
MachineStateDictionaries::StoredNumber MachineStateDictionaries::storedNumber(const juce::var& value,
                                                                              double lowest, double highest)
{
    if (!(value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return { StoredNumber::State::unusable, 0.0 };
    const double number = static_cast<double>(value);
    // Not-a-number needs its own test: both range comparisons are false for it, so it would
    // otherwise pass as usable.
    if (!std::isfinite(number) || number < lowest || number > highest)
        return { StoredNumber::State::unusable, 0.0 };
    return { StoredNumber::State::usable, number };
}

// Looks the range up by key name, so a new sound setting needs a row in the table. Without one, a
// debug build asserts and the value reads as unusable, which leaves the field alone.
MachineStateDictionaries::StoredNumber
MachineStateDictionaries::storedSoundSetting(const juce::var& dictionary, const char* key)
{
    for (const auto& setting : soundSettings)
        if (std::strcmp(setting.key, key) == 0)
            return numberIn(dictionary, key, setting.lowest, setting.highest);
    jassertfalse; // every key read has a row
    return { StoredNumber::State::unusable, 0.0 };
}

// The first key present decides: hexadecimal, then decimal, then the root note if the caller
// allows it. A present but unreadable set gives no notes and does not fall through, so damage is
// not replaced by a guess from another key.
juce::BigInteger MachineStateDictionaries::storedNoteSet(const juce::var& dictionary, bool rootNoteAlone)
{
    // Without the string check, a stored number 10 would become the text 10, be read as
    // hexadecimal 16, and select note 4.
    if (dictionary.hasProperty("midiNotesHex"))
        return noteSetFromText(dictionary["midiNotesHex"].isString() ? dictionary["midiNotesHex"].toString()
                                                                     : juce::String(),
                               16);
    if (dictionary.hasProperty("midiNotes"))
        return noteSetFromText(
            dictionary["midiNotes"].isString() ? dictionary["midiNotes"].toString() : juce::String(), 10);
    juce::BigInteger notes;
    if (rootNoteAlone)
        if (const auto root = storedSoundSetting(dictionary, "rootNote"); root.isUsable())
            notes.setBit(int(root.value));
    return notes;
}

int MachineStateDictionaries::storedRootNote(const juce::var& dictionary)
{
    const auto root = storedSoundSetting(dictionary, "rootNote");
    // The two failures differ: a missing root reads as 0, while one that is present but unusable,
    // such as 200, gives 60.
    return root.isMissing() ? 0 : root.isUsable() ? int(root.value) : newSoundRootNote;
}

// Builds the dictionary of a new sound from a path and a pad alone, without opening the file. Pad
// 36 gets root note 36 and the note set 1 followed by nine zeros in base 16.
juce::var MachineStateDictionaries::savePathWithDefaults(const juce::String& fullPath, int padNumber,
                                                         const ElementPaths& paths)
{
    juce::BigInteger notes;
    // A pad number outside the note set leaves the set empty instead of setting a stray bit; the
    // root note below still stores the number as given.
    if (juce::isPositiveAndBelow(padNumber, noteSetBits))
        notes.setBit(padNumber);

    auto envelope = newDictionary();
    objectOf(envelope).setProperty("attackRate", 1);
    objectOf(envelope).setProperty("decayRate", 0);
    // On loading, 0 takes the branch of loadADSR that ends the release at once.
    objectOf(envelope).setProperty("releaseRate", 0);
    objectOf(envelope).setProperty("sustainLevel", 0);

    auto dictionary = newDictionary();
    auto& d = objectOf(dictionary);
    d.setProperty("type", "kSound");
    d.setProperty("audioPath", paths.nameFor(fullPath));
    d.setProperty("midiNotesHex", noteSetText(notes, 16));
    d.setProperty("rootNote", padNumber);
    d.setProperty("reverse", false);
    d.setProperty("gate", false);
    d.setProperty("length", 127);
    d.setProperty("gain", 1.0);
    d.setProperty("balance", 0.5);
    d.setProperty("mute", false);
    d.setProperty("muteGroup", 0);
    d.setProperty("controlChannel", 1);
    d.setProperty("leftOutputChannel", 0);
    d.setProperty("rightOutputChannel", 1);
    d.setProperty("pitchShift", 0.0);
    // No sampleLength is stored, as the file has not been read; loadkSound then keeps the length
    // the new sound was built with.
    d.setProperty("sampleStart", 0);
    d.setProperty("adsr", envelope);
    d.setProperty("filterType", 0);
    d.setProperty("lpFilter", 1.0);
    // Widened from float as savekSound does, so this default and a saved 0.85f store the same
    // double, about 0.85000002.
    d.setProperty("filterResonance", double(0.85f));
    d.setProperty("filterEnvMax", 18000.0);
    d.setProperty("fxDistEnabled", false);
    d.setProperty("fxDistMode", 3);
    d.setProperty("fxDistPreGain", double(0.95f));
    d.setProperty("fxDistPostGain", 0.75);
    d.setProperty("fxRingEnabled", 0.0);
    d.setProperty("fxRingFreq", 400.0);
    return dictionary;
}

juce::var MachineStateDictionaries::savekSound(const kSamplerSound& sound, const ElementPaths& paths)
{
    // The system may hand back a file's path behind its "/private" alias; stored names never carry it.
    auto path = sound.audioPath;
    // A path such as /private/var/a.wav is named as /var/a.wav.
    if (path.startsWith("/private"))
        path = path.replace("/private", "");

    auto dictionary = newDictionary();
    auto& d = objectOf(dictionary);
    d.setProperty("type", "kSound");
    d.setProperty("audioPath", paths.nameFor(path));
    d.setProperty("midiNotesHex", noteSetText(sound.midiNotes, 16));
    d.setProperty("rootNote", int(sound.rootNote));
    d.setProperty("reverse", sound.reverse);
    d.setProperty("gate", sound.gate != 0);
    d.setProperty("length", int(sound.length));
    d.setProperty("gain", double(sound.gain));
    d.setProperty("balance", double(sound.balance));
    d.setProperty("mute", sound.mute);
    // Widened to 64 bits because an unsigned value such as 3000000000 would turn negative in a
    // var's int. The sample start and length need the same.
    d.setProperty("muteGroup", juce::int64(sound.muteGroup));
    d.setProperty("controlChannel", int(sound.controlChannel));
    d.setProperty("leftOutputChannel", int(sound.leftOutputChannel));
    d.setProperty("rightOutputChannel", int(sound.rightOutputChannel));
    d.setProperty("pitchShift", double(sound.pitchShift));
    d.setProperty("sampleStart", juce::int64(sound.sampleStart));
    d.setProperty("sampleLength", juce::int64(sound.sampleLength));
    d.setProperty("adsr", saveADSR(sound.adsr));
    // The presence of this key is the only record that the filter envelope is on; loading turns it
    // on when it finds the dictionary.
    if (sound.filterEnvEnabled)
        d.setProperty("filteradsr", saveADSR(sound.filteradsr));
    d.setProperty("filterType", int(sound.filterType));
    d.setProperty("lpFilter", double(sound.lpFilter));
    d.setProperty("filterResonance", double(sound.filterResonance));
    d.setProperty("filterEnvMax", double(sound.filterEnvMax));
    d.setProperty("fxDistEnabled", sound.fxDistEnabled);
    d.setProperty("fxDistMode", int(sound.fxDistMode));
    d.setProperty("fxDistPreGain", double(sound.fxDistPreGain));
    d.setProperty("fxDistPostGain", double(sound.fxDistPostGain));
    d.setProperty("fxRingEnabled", double(sound.fxRingEnabled));
    d.setProperty("fxRingFreq", double(sound.fxRingFreq));
    return dictionary;
}

// With a given sound, updates it in place and leaves its file, notes and root note alone, even if
// the dictionary names others. With null, opens the named file and builds a sound, returning null
// if there is no usable name, no file or no reader for it.
kSamplerSound::Ptr MachineStateDictionaries::loadkSound(kSamplerSound* given, const juce::var& dictionary,
                                                        const ElementPaths& paths)
{
    kSamplerSound::Ptr sound(given);
    if (sound == nullptr)
    {
        const auto& stored = dictionary["audioPath"];
        if (!stored.isString() || stored.toString().isEmpty())
            return nullptr;
        const auto element = stored.toString();
        auto file = paths.fileFor(element);
        if (!file.existsAsFile())
        {
            // Names stored on a file system that ignores case may differ from the file's in case only.
            file = paths.fileFor(element.toLowerCase());
            if (!file.existsAsFile())
                return nullptr;
            std::fputs("lower case found\n", stderr);
        }
        // The stored notes and root note are used only here, which is why a given sound keeps its
        // own. If no note set is stored, the root note becomes the single note that plays the
        // sound.
        sound = new kSamplerSound(file.getFullPathName(), storedNoteSet(dictionary, true), 1,
                                  storedRootNote(dictionary), 0, 0);
        // A file no reader opens gives a sound no synthesiser may hold.
        if (sound->fileMissing)
            return nullptr;
    }
    auto& s = *sound;

    // The settings from here to the left output are reset when their key is missing, while those
    // read with applyWhenPresent keep the sound's present value. Moving a key between the two
    // groups changes how dictionaries without it load.
    applyAlways(dictionary, "reverse", s.reverse);
    applyAlways(dictionary, "gain", s.gain);
    applyAlways(dictionary, "controlChannel", s.controlChannel);
    applyTruth(dictionary, "gate", s.gate, true);
    applyAlways(dictionary, "length", s.length);
    applyAlways(dictionary, "pitchShift", s.pitchShift);
    applyAlways(dictionary, "leftOutputChannel", s.leftOutputChannel);
    // A missing right output means channel 1, not the usual 0, so a dictionary with neither output
    // plays on the pair 0 and 1.
    if (const auto right = storedSoundSetting(dictionary, "rightOutputChannel"); right.isMissing())
        s.rightOutputChannel = 1;
    else if (right.isUsable())
        s.rightOutputChannel = std::int32_t(right.value);

    const auto start = storedSoundSetting(dictionary, "sampleStart");
    const auto length = storedSoundSetting(dictionary, "sampleLength");
    if (start.isUsable())
        s.sampleStart = std::uint32_t(start.value);
    if (length.isUsable())
        s.sampleLength = std::uint32_t(length.value);
    // One call after both fields are settled, so the range is never set from a new start and an
    // old length when both were stored. A lone start is paired with the length the sound already
    // has.
    if (start.isUsable() || length.isUsable())
        s.setSampleRange(s.sampleStart, s.sampleLength);

    applyWhenPresent(dictionary, "muteGroup", s.muteGroup);
    if (hasDictionary(dictionary, "adsr"))
        loadADSR(dictionary["adsr"], s.adsr);
    applyWhenPresent(dictionary, "balance", s.balance);
    applyWhenPresent(dictionary, "mute", s.mute);
    applyWhenPresent(dictionary, "filterType", s.filterType);
    applyWhenPresent(dictionary, "lpFilter", s.lpFilter);
    applyWhenPresent(dictionary, "filterResonance", s.filterResonance);
    applyWhenPresent(dictionary, "filterEnvMax", s.filterEnvMax);

    if (hasDictionary(dictionary, "filteradsr"))
    {
        loadADSR(dictionary["filteradsr"], s.filteradsr);
        // Set only when a dictionary is found and not cleared otherwise, so a given sound whose
        // filter envelope is on keeps it on.
        s.filterEnvEnabled = true;
    }
    else if (!dictionary.hasProperty("fxDistMode"))
        s.updateEnvelopes(); // a dictionary from before the effect settings

    applyWhenPresent(dictionary, "fxDistEnabled", s.fxDistEnabled);
    applyWhenPresent(dictionary, "fxDistMode", s.fxDistMode);
    applyWhenPresent(dictionary, "fxDistPreGain", s.fxDistPreGain);
    applyWhenPresent(dictionary, "fxDistPostGain", s.fxDistPostGain);
    // Unlike gate, a missing key leaves this field as it was.
    applyTruth(dictionary, "fxRingEnabled", s.fxRingEnabled, false);
    applyWhenPresent(dictionary, "fxRingFreq", s.fxRingFreq);
    return sound;
}

kSamplerSound::Ptr MachineStateDictionaries::loadkSound(const juce::var& dictionary,
                                                        const ElementPaths& paths)
{
    return loadkSound(nullptr, dictionary, paths);
}

juce::var MachineStateDictionaries::saveSynthesizer(const Synthesiser& synth, const ElementPaths& paths)
{
    juce::Array<juce::var> sounds;
    for (int i = 0; i < synth.getNumSounds(); ++i)
    {
        // The counted pointer keeps the sound alive while its dictionary is made, even if the
        // synthesiser lets go of it meanwhile.
        const SynthesiserSound::Ptr held(synth.getSound(i));
        if (const auto* sound = dynamic_cast<const kSamplerSound*>(held.get()))
            sounds.add(savekSound(*sound, paths));
    }
    auto dictionary = newDictionary();
    objectOf(dictionary).setProperty("sounds", sounds);
    return dictionary;
}

// Adds the stored sounds to those the synthesiser already holds and clears none. Entries of
// another type, and sounds whose file cannot be found or read, are passed over.
void MachineStateDictionaries::loadIntoSynthesizer(const juce::var& dictionary, Synthesiser& synth,
                                                   const ElementPaths& paths)
{
    const auto* entries = dictionary["sounds"].getArray();
    if (entries == nullptr)
        return;
    // Only the key's presence on the outer dictionary counts, not its value. It sends each loaded
    // sound to channels 0 and 1, whatever outputs its own entry names.
    const bool toFirstOutputs = dictionary.hasProperty("leftOutputChannel");
    for (const auto& entry : *entries)
    {
        if (!(entry["type"].isString() && entry["type"].toString() == "kSound"))
            continue;
        auto sound = loadkSound(entry, paths);
        if (sound == nullptr)
            continue;
        if (toFirstOutputs)
        {
            sound->leftOutputChannel = 0;
            sound->rightOutputChannel = 1;
        }
        // Comes last so that the synthesiser receives the sound with its final outputs.
        synth.addSound(SynthesiserSound::Ptr(sound.get()));
    }
}

} // namespace orvane
