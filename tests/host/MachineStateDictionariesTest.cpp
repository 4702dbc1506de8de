/*
 * Checks how envelopes, MIDI buffers, arpeggiator patterns and panel settings are turned into
 * dictionaries and read back, and what a load does with values it cannot use. Events have two
 * forms, a list of dictionaries and a packed run of bytes, and several tests put both through the
 * same expectations. sampleEvents supplies a fixed buffer and eventsOf flattens buffers so that
 * they compare by value. The panel tests go through a view controller attached to a live
 * processor, and the last one hands a property list holding all the forms to Python.
 */
#include "host/MachineStateDictionaries.h"
#include "host/MachineViewController.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessage.h"
#include "engine/Transport.h"
#include "platform/PropertyList.h"
#include "tests/support/DictionaryForms.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>

namespace orvane
{
namespace
{

using testsupport::dictionaryOf;

// Copies each message out of the buffer, since the iterator's data pointers refer into it. Plain
// pairs of position and bytes can then be compared with EXPECT_EQ, even when the buffer was a
// temporary.
std::vector<std::pair<int, std::vector<std::uint8_t>>> eventsOf(const juce::MidiBuffer& buffer)
{
    std::vector<std::pair<int, std::vector<std::uint8_t>>> events;
    for (const auto m : buffer)
        events.push_back({ m.samplePosition, { m.data, m.data + m.numBytes } });
    return events;
}

// Messages of 3, 3 and 7 bytes at frames 0, 240 and 480. Other tests rely on these lengths and
// stamps: the packed size of 28 bytes, the offset of the third event and the Python script all
// follow from them.
juce::MidiBuffer sampleEvents()
{
    juce::MidiBuffer buffer;
    buffer.addEvent(juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0);
    buffer.addEvent(juce::MidiMessage::controllerEvent(2, 74, 9), 240);
    const std::uint8_t extended[] = { 0xf0, 0x7d, 0x10, 0x7f, 0x7f, 0x01, 0xf7 };
    buffer.addEvent(extended, sizeof(extended), 480);
    return buffer;
}

//==================================================================================================
// Envelopes

TEST(EnvelopeDictionary, TheReleaseTravelsAsATimeAndComesBackAsTheSameStep)
{
    ADSR envelope;
    envelope.setSustainLevel(0.5f);
    envelope.setReleaseRate(1.0f / 44100.0f); // one frame's step
    envelope.setAttackRate(0.002f);
    envelope.setDecayRate(0.0005f);
    const auto saved = MachineStateDictionaries::saveADSR(envelope);
    // The stored value is the time to fall from the sustain level to zero: a level of 0.5 at
    // 1/44100 a frame takes 22050 frames, which is 0.5 s at 44100 frames a second.
    EXPECT_FLOAT_EQ(float(saved["releaseRate"]), 0.5f);

    ADSR loaded;
    MachineStateDictionaries::loadADSR(saved, loaded);
    // The step is about 2.3e-5 and has been through a division each way, so it is compared with a
    // tolerance far smaller than itself.
    EXPECT_NEAR(loaded.getReleaseRate(), 1.0f / 44100.0f, 1e-9f);
    EXPECT_FLOAT_EQ(loaded.getAttackRate(), 0.002f);
    EXPECT_FLOAT_EQ(loaded.getDecayRate(), 0.0005f);
    EXPECT_FLOAT_EQ(loaded.getSustainLevel(), 0.5f);
}

TEST(EnvelopeDictionary, OddValuesLoadAsTheirSafeReadings)
{
    ADSR envelope;
    envelope.setAttackTime(0.0f); // instant attack, cleared by the load
    MachineStateDictionaries::loadADSR(dictionaryOf({ { "attackRate", -0.01 },
                                                      { "decayRate", -0.02 },
                                                      { "sustainLevel", -1 },
                                                      { "releaseRate", 0 } }),
                                       envelope);
    // A negative rate loses its sign, -0.01 becoming 0.01, while a negative sustain level is
    // raised to 0.
    EXPECT_FLOAT_EQ(envelope.getAttackRate(), 0.01f);
    EXPECT_FLOAT_EQ(envelope.getDecayRate(), 0.02f);
    EXPECT_FLOAT_EQ(envelope.getSustainLevel(), 0.0f);
    EXPECT_FALSE(envelope.hasInstantAttack());

    // A release time of 0 ends the release at once: the next render is off.
    ADSR ending;
    MachineStateDictionaries::loadADSR(dictionaryOf({ { "sustainLevel", 0.8 }, { "releaseRate", 0 } }),
                                       ending);
    // Set after the load, because loading clears an instant attack.
    ending.setAttackTime(0.0f);
    ending.noteOn();
    std::vector<float> out(8);
    // The note sounds for eight frames first, so that noteOff has a running envelope to release.
    ending.render(out.data(), 8, 1.0f);
    ending.noteOff();
    ending.render(out.data(), 8, 1.0f);
    EXPECT_EQ(ending.getState(), ADSR::off);
}

TEST(EnvelopeDictionary, AnEnvelopeStoredAllZeroReleasesToSilence)
{
    // Sustain 0 and release 0 make a release of no time, from a level of 0: once a division of 0 by 0.
    for (const double attack : { 0.0, 0.5 })
    {
        SCOPED_TRACE(attack);
        ADSR envelope;
        MachineStateDictionaries::loadADSR(dictionaryOf({ { "attackRate", attack },
                                                          { "decayRate", 0 },
                                                          { "sustainLevel", 0 },
                                                          { "releaseRate", 0 } }),
                                           envelope);
        envelope.noteOn();
        // -1 lies outside the envelope's range, so a frame that render leaves unwritten fails the
        // check at the end. The buffer is filled again before the release for the same reason.
        std::vector<float> out(64, -1.0f);
        envelope.render(out.data(), 64, 1.0f);
        envelope.noteOff();
        std::fill(out.begin(), out.end(), -1.0f);
        envelope.render(out.data(), 64, 1.0f);
        EXPECT_EQ(envelope.getState(), ADSR::off);
        EXPECT_EQ(envelope.getLevel(), 0.0f);
        // NaN fails both comparisons, so a division of 0 by 0 that reached the output would be
        // caught here too.
        for (const float value : out)
            ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << value;
    }
}

//==================================================================================================
// MIDI buffers

TEST(MidiBufferForms, EventListsAndRawBytesRoundTripEveryKindOfMessage)
{
    const auto buffer = sampleEvents();
    EXPECT_EQ(
        eventsOf(MachineStateDictionaries::loadMidiBuffer(MachineStateDictionaries::saveMidiBuffer(buffer))),
        eventsOf(buffer));
    const auto raw = MachineStateDictionaries::rawMidiBufferBytes(buffer);
    // An event is packed as a four-byte stamp, a two-byte size and then its message, so each costs
    // 6 bytes more than its length: 9 + 9 + 13 = 31.
    EXPECT_EQ(raw.getSize(), size_t(6 + 3 + 6 + 3 + 6 + 7));
    // The first two events take 9 bytes each, so the third one's stamp begins at 18. 480 is 1 *
    // 256 + 224, low byte first.
    EXPECT_EQ(static_cast<const std::uint8_t*>(raw.getData())[18 + 0], 224); // 480 little-endian
    EXPECT_EQ(static_cast<const std::uint8_t*>(raw.getData())[18 + 1], 1);
    // Starts as the opposite of the expected answer, so the call has to write it.
    bool accepted = false;
    EXPECT_EQ(eventsOf(MachineStateDictionaries::midiBufferFromRawBytes(raw, &accepted)), eventsOf(buffer));
    EXPECT_TRUE(accepted);
    // No events make no bytes; there is no header or count in front.
    EXPECT_EQ(MachineStateDictionaries::rawMidiBufferBytes({}).getSize(), 0u);
}

TEST(MidiBufferForms, RawBytesThatDoNotTileExactlyAreRefusedWhole)
{
    const auto good = MachineStateDictionaries::rawMidiBufferBytes(sampleEvents());
    // One byte less cuts the last message short, and 5 bytes are too few for a stamp and a size.
    auto cut = [&](size_t size) { return juce::MemoryBlock(good.getData(), size); };
    juce::MemoryBlock zeroSize(good);
    // Byte 4 is the low half of the first event's size. The high half is 0 already, so the event
    // now claims no bytes at all.
    static_cast<std::uint8_t*>(zeroSize.getData())[4] = 0;
    juce::MemoryBlock tooLong(good);
    // Byte 5 is the high half of that size, which becomes 0xff03: 65283 bytes if read unsigned,
    // negative if read signed. Neither fits the block.
    static_cast<std::uint8_t*>(tooLong.getData())[5] = 0xff;
    juce::MemoryBlock trailing(good);
    // Two bytes left over after the last event cannot hold another one.
    trailing.append("\x01\x02", 2);

    for (const auto& bytes : { cut(good.getSize() - 1), cut(5), zeroSize, tooLong, trailing })
    {
        bool accepted = true;
        // Refusal is all or nothing. In the block cut by one byte the first two events are whole,
        // and still no event is returned.
        EXPECT_TRUE(MachineStateDictionaries::midiBufferFromRawBytes(bytes, &accepted).isEmpty());
        EXPECT_FALSE(accepted) << bytes.getSize();
    }
}

TEST(MidiBufferForms, EventsWithoutBytesOrWithImpossibleStampsAreLeftOut)
{
    juce::Array<juce::var> events;
    events.add(dictionaryOf({ { "message", juce::var(juce::MemoryBlock()) }, { "timeStamp", 3 } }));
    events.add(dictionaryOf({ { "timeStamp", 3 } }));
    // A stamp of 1e12 is past any int, so the event goes even though its message is good.
    events.add(dictionaryOf(
        { { "message", juce::var(juce::MemoryBlock("\x90\x3c\x40", 3)) }, { "timeStamp", 1e12 } }));
    // The one event that survives: its fractional stamp of 7.9 is truncated to 7.
    events.add(dictionaryOf(
        { { "message", juce::var(juce::MemoryBlock("\x90\x3c\x40", 3)) }, { "timeStamp", 7.9 } }));
    const auto buffer = MachineStateDictionaries::loadMidiBuffer(events);
    ASSERT_EQ(buffer.getNumEvents(), 1);
    EXPECT_EQ(buffer.getFirstEventTime(), 7);
}

TEST(MidiBufferForms, EventsOutOfOrderAreSortedByStampKeepingTheOrderOfEqualStamps)
{
    juce::Array<juce::var> events;
    // The notes 1 to 5 mark the stored order, so the two events at 30 and the two at 10 can be
    // told apart after sorting. The negative stamp is kept and comes first.
    const std::pair<int, std::uint8_t> stored[] = { { 30, 1 }, { 10, 2 }, { 30, 3 }, { -5, 4 }, { 10, 5 } };
    juce::MemoryOutputStream raw;
    for (const auto& [stamp, note] : stored)
    {
        const std::uint8_t message[] = { 0x90, note, 64 };
        events.add(dictionaryOf(
            { { "message", juce::var(juce::MemoryBlock(message, 3)) }, { "timeStamp", stamp } }));
        // The packed form is written by hand here, because a MidiBuffer would have put the events
        // in order before they were saved.
        raw.writeInt(stamp);
        raw.writeShort(3);
        raw.write(message, 3);
    }
    const std::vector<std::pair<int, int>> expected = {
        { -5, 4 }, { 10, 2 }, { 10, 5 }, { 30, 1 }, { 30, 3 }
    };
    for (const auto& buffer : { MachineStateDictionaries::loadMidiBuffer(events),
                                MachineStateDictionaries::midiBufferFromRawBytes(raw.getMemoryBlock()) })
    {
        std::vector<std::pair<int, int>> read;
        for (const auto m : buffer)
            read.push_back({ m.samplePosition, m.data[1] });
        EXPECT_EQ(read, expected);
    }
}

TEST(MidiBufferForms, AMillionEventsLoadInTimeGrowingWithTheirNumber)
{
    // Each event once searched the buffer from its start: this many would never finish.
    constexpr int count = 1000000;
    juce::MemoryOutputStream raw;
    juce::Array<juce::var> events;
    events.ensureStorageAllocated(count);
    const juce::var message(juce::MemoryBlock("\x90\x3c\x40", 3));
    // i / 2 gives every stamp to two events, 0, 0, 1, 1 and so on up to 499999, so equal stamps
    // are part of the load as well.
    for (int i = 0; i < count; ++i)
    {
        raw.writeInt(i / 2);
        raw.writeShort(3);
        raw.write("\x90\x3c\x40", 3);
        auto event = std::make_unique<juce::DynamicObject>();
        event->setProperty("message", message);
        event->setProperty("timeStamp", i / 2);
        // The var takes over the released object and frees it by reference count.
        events.add(juce::var(event.release()));
    }
    for (const auto& buffer : { MachineStateDictionaries::midiBufferFromRawBytes(raw.getMemoryBlock()),
                                MachineStateDictionaries::loadMidiBuffer(events) })
    {
        ASSERT_EQ(buffer.getNumEvents(), count);
        EXPECT_EQ(buffer.getLastEventTime(), (count - 1) / 2);
    }
}

//==================================================================================================
// Arpeggiator

TEST(ArpDictionary, APatternRoundTripsAndAnOlderEventListWins)
{
    ArpPattern pattern;
    pattern.keys.setBit(36);
    // 127 is the highest note and lies beyond a 64-bit integer, so the saved text has to carry the
    // full 128 bits.
    pattern.keys.setBit(127);
    pattern.rootNote = 36;
    pattern.length = 1920.0f;
    pattern.events = sampleEvents();
    pattern.repeats = true;
    auto saved = MachineStateDictionaries::saveArpPattern(pattern);

    ArpPattern loaded;
    MachineStateDictionaries::loadIntoArpPattern(saved, loaded);
    EXPECT_EQ(loaded.keys, pattern.keys);
    EXPECT_EQ(loaded.rootNote, 36);
    EXPECT_FLOAT_EQ(loaded.length, 1920.0f);
    EXPECT_EQ(eventsOf(loaded.events), eventsOf(pattern.events));
    EXPECT_TRUE(loaded.repeats);
    EXPECT_FALSE(loaded.longPlay);

    juce::MidiBuffer older;
    older.addEvent(juce::MidiMessage::noteOn(1, 40, std::uint8_t(1)), 12);
    // The saved pattern now holds its events twice, packed and as a list under "seq", and the list
    // is the one that is read. The target already has the events of the first load, so this also
    // shows that a load replaces them.
    saved.getDynamicObject()->setProperty("seq", MachineStateDictionaries::saveMidiBuffer(older));
    MachineStateDictionaries::loadIntoArpPattern(saved, loaded);
    EXPECT_EQ(eventsOf(loaded.events), eventsOf(older));

    // An empty set is written as the digit 0, not as empty text.
    EXPECT_EQ(MachineStateDictionaries::saveArpPattern(ArpPattern())["notes"].toString(), "0");
}

TEST(ArpDictionary, NoteSetsAreReadOnlyWhenTheyAreNumbersOfAtMost128Notes)
{
    struct Case
    {
        const char* text;
        int base;
        // BigInteger reports -1 for a value with no bits, so a stored 0 and text that is refused
        // look the same here.
        int highestBit; // -1: the empty set
    };
    // 68719476736 is 2 to the 36th and 1000000000 is the same number in hex, nine zeros of four
    // bits each. 2^128 - 1 fills all the notes to 127, and one more is refused whole rather than
    // trimmed. The last case has more digits than that limit but a value of 1: it is the value
    // that counts, not the length of the text.
    const Case cases[] = {
        { "68719476736", 10, 36 },
        { "1000000000", 16, 36 },
        { "0", 10, -1 },
        { "", 10, -1 },
        { "12x", 10, -1 },
        { "-5", 10, -1 },
        { "ff", 10, -1 },
        { "FF", 16, 7 },
        { "340282366920938463463374607431768211455", 10, 127 },
        { "340282366920938463463374607431768211456", 10, -1 }, // note 128
        { "000000000000000000000000000000000000000000000001", 10, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MachineStateDictionaries::noteSetFromText(c.text, c.base).getHighestBit(), c.highestBit)
            << c.text;
    juce::BigInteger pad;
    pad.setBit(36);
    EXPECT_EQ(MachineStateDictionaries::noteSetText(pad, 16), "1000000000");
}

// A root note outside the notes would move the pattern's notes past any int, and a length no float holds
// converts out of range: either reads as a missing one.
TEST(ArpDictionary, ARootNoteOrLengthOutsideWhatAPatternTakesReadsAsNone)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* key;
        juce::var stored;
        double read;
    };
    // 127 and 0 are the ends of the note range and are kept; 128 and -1 read as 0. The text "60"
    // is not taken for a number. 1e39 fits a double but not a float, whose largest value is about
    // 3.4e38, so as a length it reads as 0 too.
    const Case cases[] = {
        { "rootNote", 64, 64 },    { "rootNote", 127, 127 },     { "rootNote", 0, 0 },
        { "rootNote", 128, 0 },    { "rootNote", -1, 0 },        { "rootNote", 1e308, 0 },
        { "rootNote", -1e308, 0 }, { "rootNote", "60", 0 },      { "rootNote", juce::var(), 0 },
        { "rootNote", nan, 0 },    { "length", 96, 96 },         { "length", 0.5, 0.5 },
        { "length", 1e308, 0 },    { "length", -1e308, 0 },      { "length", 1e39, 0 },
        { "length", nan, 0 },      { "length", juce::var(), 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.key) + " " + c.stored.toString());
        auto stored = MachineStateDictionaries::saveArpPattern(ArpPattern());
        stored.getDynamicObject()->setProperty(c.key, c.stored);
        ArpPattern loaded;
        // Neither 99 nor 7 is an expected result, so a load that skipped the bad value and left
        // the old one in place would fail.
        loaded.rootNote = 99;
        loaded.length = 7.0f;
        MachineStateDictionaries::loadIntoArpPattern(stored, loaded);
        EXPECT_EQ(std::string(c.key) == "rootNote" ? double(loaded.rootNote) : double(loaded.length), c.read);
    }
}

TEST(ArpDictionary, MessagesWithADataByteAbove127AreLeftOut)
{
    const auto bytes = [](std::initializer_list<std::uint8_t> b) { return std::vector<std::uint8_t>(b); };
    // Gives the raw bytes of an extended note, so that a bad note or velocity inside a long
    // message can be tried beside the plain three-byte ones.
    const auto extendedNote = [](int note, float velocity)
    {
        const auto m = MidiMessage::extendedNoteOn(1, note, velocity, { 1, 2, 3, 4 });
        return std::vector<std::uint8_t>(m.getRawData(), m.getRawData() + m.getRawDataSize());
    };
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> message;
        bool kept;
    };
    // A data byte has seven bits, so 127 is the most it can hold and 128 is the first value
    // refused. The check covers two-byte messages such as the program change as well, while a
    // status byte like 0xF2 is above 127 by nature and does not count against its message.
    const Case cases[] = {
        { "note-on", bytes({ 0x90, 60, 100 }), true },
        { "note-on of note 200", bytes({ 0x90, 200, 100 }), false },
        { "note-on of velocity 255", bytes({ 0x90, 60, 255 }), false },
        { "note-off of velocity 128", bytes({ 0x80, 60, 128 }), false },
        { "controller value 144", bytes({ 0xB0, 7, 144 }), false },
        { "program change 130", bytes({ 0xC0, 130 }), false },
        { "extended note", extendedNote(60, 0.5f), true },
        { "extended note 200", extendedNote(200, 0.5f), false },
        { "extended note of velocity 2", extendedNote(60, 2.0f), false },
        { "song position", bytes({ 0xF2, 1, 2 }), true },
    };
    for (const bool raw : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (raw ? " (raw bytes)" : " (event list)"));
            ArpPattern pattern;
            pattern.events.addEvent(c.message.data(), int(c.message.size()), 5);
            // A good event follows the one under test. Leaving out the first must not take this
            // one with it, so a refused message leaves a count of 1 and not 0.
            pattern.events.addEvent(juce::MidiMessage::noteOff(1, 60), 10);
            auto stored = MachineStateDictionaries::saveArpPattern(pattern);
            // Saving writes the packed form. Adding "seq" makes the load read the list instead, so
            // both readers meet the same cases.
            if (!raw)
                stored.getDynamicObject()->setProperty(
                    "seq", MachineStateDictionaries::saveMidiBuffer(pattern.events));
            ArpPattern loaded;
            MachineStateDictionaries::loadIntoArpPattern(stored, loaded);
            ASSERT_EQ(loaded.events.getNumEvents(), c.kept ? 2 : 1);
            if (c.kept)
            {
                EXPECT_EQ(eventsOf(loaded.events), eventsOf(pattern.events));
            }
        }
}

TEST(ArpDictionary, LoadingAnArpAppendsToItsPatterns)
{
    Arp arp;
    arp.addPattern(std::make_unique<ArpPattern>());
    ArpPattern a, b;
    a.rootNote = 1;
    b.rootNote = 2;
    Arp source;
    // addPattern takes ownership, so the source gets copies of a and b.
    source.addPattern(std::make_unique<ArpPattern>(a));
    source.addPattern(std::make_unique<ArpPattern>(b));
    MachineStateDictionaries::loadIntoArp(MachineStateDictionaries::saveArp(source), arp);
    // The pattern that was there keeps index 0, and the two loaded ones follow it in their saved
    // order. Loading twice would therefore add them twice.
    ASSERT_EQ(arp.getNumPatterns(), 3);
    EXPECT_EQ(arp.getPattern(1)->rootNote, 1);
    EXPECT_EQ(arp.getPattern(2)->rootNote, 2);
}

//==================================================================================================
// Panel settings

struct PanelSettings : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    MachineAudioProcessor processor;
    Transport transport;
    MachineViewController panel;

    PanelSettings() { panel.setAudioProcessor(&processor); }
    // The panel lets go of the processor while both are still alive; members are destroyed only
    // after this body has run.
    ~PanelSettings() override { panel.setAudioProcessor(nullptr); }
};

TEST_F(PanelSettings, LayersAreWrittenForTheSequencesInUse)
{
    // The number of layers written comes from the transport, so without one the list is there but
    // empty.
    EXPECT_EQ(panel.getDict()["currentLayers"].getArray()->size(), 0); // no transport
    panel.setTransport(&transport);
    transport.setNumSequences(3);
    // Index 1 is the middle one of three sequences, so a list that was shifted by one would show.
    processor.setLayerCount(1, 7);
    // Saved under "overdub_enabled", though the member is called replaceMode.
    processor.replaceMode = true;
    const auto dict = panel.getDict();
    ASSERT_EQ(dict["currentLayers"].getArray()->size(), 3);
    EXPECT_EQ(int(dict["currentLayers"][1]), 7);
    EXPECT_TRUE(bool(dict["overdub_enabled"]));
    // Left out of what the panel writes here, although setDict accepts it.
    EXPECT_FALSE(dict.hasProperty("quantize_note"));
}

TEST_F(PanelSettings, StoredSettingsApplyAndLayersStopAfterSixtyFour)
{
    juce::Array<juce::var> layers;
    // 70 entries are six more than the 64 that are read. Entry 63 holds 63 % 10 = 3, and the layer
    // is set to 1 beforehand so that the change shows.
    for (int i = 0; i < 70; ++i)
        layers.add(double(i % 10));
    layers.set(2, 300.0); // kept as a byte
    processor.setLayerCount(63, 1);
    panel.setDict(dictionaryOf({ { "currentLayers", layers },
                                 { "overdub_enabled", true },
                                 { "quantize_note", 8.0 },
                                 { "quantize_amount", 0.5 } }));
    EXPECT_EQ(processor.getLayerCount(1), 1);
    // The low byte of 300 is 44.
    EXPECT_EQ(processor.getLayerCount(2), 300 & 0xff);
    EXPECT_EQ(processor.getLayerCount(63), 3);
    EXPECT_TRUE(processor.replaceMode.load());
    EXPECT_FLOAT_EQ(processor.quantizeNoteSetting.load(), 8.0f);
    EXPECT_FLOAT_EQ(processor.quantizeStrength.load(), 0.5f);

    panel.setDict(dictionaryOf({})); // nothing stored: nothing changes
    EXPECT_TRUE(processor.replaceMode.load());
}

TEST_F(PanelSettings, SettingsThatAreNoUsableNumberLeaveTheMachineAsItWas)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // Numbers beyond any int, the two kinds that are not finite, a number written as text, and an
    // array where a number belongs. Text is not converted: "7" must leave the layer at 5.
    for (const juce::var& hostile :
         { juce::var(1.0e12), juce::var(-1.0e12), juce::var(infinity), juce::var(notANumber), juce::var("7"),
           juce::var(juce::Array<juce::var>()) })
    {
        // Set afresh for each value, so that a change made by an earlier one cannot pass for an
        // untouched setting.
        processor.setLayerCount(0, 5);
        processor.quantizeNoteSetting = 120.0f;
        processor.quantizeStrength = 0.25f;
        panel.setDict(dictionaryOf({ { "currentLayers", juce::Array<juce::var>{ hostile, 9.0 } },
                                     { "quantize_note", hostile },
                                     { "quantize_amount", hostile } }));
        SCOPED_TRACE(hostile.toString());
        EXPECT_EQ(processor.getLayerCount(0), 5);
        EXPECT_EQ(processor.getLayerCount(1), 9); // the next entry still applies
        EXPECT_FLOAT_EQ(processor.quantizeNoteSetting.load(), 120.0f);
        EXPECT_FLOAT_EQ(processor.quantizeStrength.load(), 0.25f);
    }
    // An amount past the whole distance would throw notes beyond their grid point.
    panel.setDict(dictionaryOf({ { "quantize_amount", 2.0 } }));
    // The amount is refused, not limited to 1: what remains is the 0.25 set in the last round of
    // the loop.
    EXPECT_FLOAT_EQ(processor.quantizeStrength.load(), 0.25f);
}

TEST_F(PanelSettings, TheFormsReadBackInAnotherPlistReader)
{
    // Tries the import itself, so a missing interpreter or module skips the test instead of
    // failing it.
    if (std::system("python3 -c 'import plistlib' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 is not installed";
    panel.setTransport(&transport);
    transport.setNumSequences(2);
    ArpPattern pattern;
    pattern.keys.setBit(36);
    pattern.events = sampleEvents();
    ADSR envelope;
    envelope.setSustainLevel(0.5f);
    // The panel's own dictionary carries the other three forms as extra keys, so that a single
    // file covers them all.
    auto all = panel.getDict();
    all.getDynamicObject()->setProperty("pattern", MachineStateDictionaries::saveArpPattern(pattern));
    all.getDynamicObject()->setProperty("adsr", MachineStateDictionaries::saveADSR(envelope));
    all.getDynamicObject()->setProperty("events", MachineStateDictionaries::saveMidiBuffer(pattern.events));
    juce::String text;
    ASSERT_TRUE(platform::PropertyList::toXmlText(all, text).wasOk());
    juce::TemporaryFile file(".plist");
    ASSERT_TRUE(file.getFile().replaceWithText(text));

    // The script's asserts repeat values known from the tests above: 2^36 as decimal text for note
    // 36, and the third event at 480 starting with 0xf0. "is False" accepts a real boolean and not
    // a 0, so the type has to survive as well. The sustain level is compared with a tolerance.
    const auto script = "import plistlib,sys\n"
                        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                        "p=d['pattern']\n"
                        "assert p['notes']=='68719476736', p['notes']\n"
                        "assert len(p['sequence'])==6+3+6+3+6+7\n"
                        "assert d['events'][2]['message'][0]==0xf0 and d['events'][2]['timeStamp']==480\n"
                        "assert abs(d['adsr']['sustainLevel']-0.5)<1e-6\n"
                        "assert d['currentLayers']==[0.0,0.0] and d['overdub_enabled'] is False\n";
    juce::TemporaryFile py(".py");
    ASSERT_TRUE(py.getFile().replaceWithText(script));
    // Both paths are quoted because a temporary folder's name may contain spaces.
    const auto command = "python3 " + py.getFile().getFullPathName().quoted() + " " +
                         file.getFile().getFullPathName().quoted();
    // A failed assert ends Python with a nonzero status, so 0 means that every line of the script
    // held.
    EXPECT_EQ(std::system(command.toRawUTF8()), 0);
}

} // namespace
} // namespace orvane
