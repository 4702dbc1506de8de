/*
 * Checks how MachineStateDictionaries turns sampler sounds and whole synthesizers into
 * dictionaries and back. The fixture writes two real wav files into a scratch Documents folder and
 * supplies the two path mappings that saving and loading are given, so a test can go from sound to
 * dictionary to sound and compare the ends field by field. The tests cover full round trips,
 * missing keys, older forms, sample ranges, file names and values out of range. One plays sounds
 * loaded at the limits of their settings through a synthesizer, and the last has Python parse the
 * written property list.
 */
#include "host/MachineStateDictionaries.h"

#include "engine/Synthesiser.h"
#include "engine/kSamplerVoice.h"
#include "platform/PropertyList.h"
#include "tests/engine/BufferingFixture.h"
#include "tests/engine/SamplerTestFiles.h"
#include "tests/support/DictionaryForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>

namespace orvane
{
namespace samplersounddictionarytest
{

// Length of both wav files. The range test depends on it: a stored start of 3000 leaves 1000
// frames and a start of 9000 is pulled back to frame 3999, so changing this number means going
// through those cases again.
constexpr int fileFrames = 4000;

using testsupport::dictionaryOf;
using testsupport::keysOf;

/** A sound that is not a sampler sound. */
struct OtherSound final : SynthesiserSound
{
    // Answers every note and channel, so when saving leaves this sound out, the reason can only be
    // its type and not that it would never play.
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
};

/** A Documents folder with two sample files, and the element paths the preset store would give for it:
    "/<name>" for a file directly inside. Remembers the full paths it was asked to name. */
struct SamplerSoundDictionary : ::testing::Test
{
    // Declared first because the members below are built from it in order of declaration: the
    // folder, then the two files inside it, then the mappings that look them up.
    samplertest::TempFolder temp;
    juce::File documents = temp.file("Documents");
    juce::File kick = documents.getChildFile("Kick.wav");
    juce::File snare = documents.getChildFile("snare.wav");
    // Grows with each full path that is mapped to an element, whether or not the mapping finds
    // one. Tests that compare it must clear it first.
    juce::StringArray asked;
    // Both functions capture the fixture by its address, so this object is only usable while the
    // fixture lives and stays where it is.
    ElementPaths paths{ [this](const juce::String& fullPath)
                        {
                            asked.add(fullPath);
                            // Only a file directly inside Documents gets an element:
                            // Documents/Kick.wav gives "/Kick.wav", while a file in a subfolder or
                            // elsewhere gives an empty string.
                            const juce::File file(fullPath);
                            return file.getParentDirectory() == documents ? "/" + file.getFileName()
                                                                          : juce::String();
                        },
                        [this](const juce::String& element) {
                            // The reverse mapping drops the leading slash and looks inside
                            // Documents, so "/Kick.wav" becomes Documents/Kick.wav. It does not
                            // check that the file exists; a text without the slash gives an empty
                            // File.
                            return element.startsWith("/") ? documents.getChildFile(element.substring(1))
                                                           : juce::File();
                        } };

    // The folder has to exist before the files can be written into it. The checks are EXPECT and
    // not ASSERT because GoogleTest's ASSERT macros return from the function, which a constructor
    // does not allow.
    SamplerSoundDictionary()
    {
        (void)documents.createDirectory();
        EXPECT_TRUE(samplertest::writeWav(kick, fileFrames, samplertest::rampValue));
        EXPECT_TRUE(samplertest::writeWav(snare, fileFrames, samplertest::rampValue));
    }

    // Builds a sound that answers exactly one note, which is also its root note: note 36 sets bit
    // 36 of the set and nothing else. The file must be readable, because a sound whose file is
    // missing would make the later comparisons meaningless.
    kSamplerSound::Ptr soundOn(const juce::File& file, int note = 36)
    {
        juce::BigInteger notes;
        notes.setBit(note);
        kSamplerSound::Ptr sound(new kSamplerSound(file.getFullPathName(), notes, 1, note, 0, 0));
        EXPECT_FALSE(sound->fileMissing);
        return sound;
    }

    /** A sound with every stored field away from its default. */
    kSamplerSound::Ptr changedSound()
    {
        // Starts with note 36 already set by soundOn, so the two bits added below make the set 36,
        // 37 and 127. Note 127 is the highest MIDI note and forces the hexadecimal text to its
        // full 32 digits.
        auto sound = soundOn(kick);
        auto& s = *sound;
        s.midiNotes.setBit(37);
        s.midiNotes.setBit(127);
        s.rootNote = 40;
        s.reverse = true;
        s.gate = 1;
        s.length = 90;
        s.gain = 1.5f;
        s.balance = 0.25f;
        s.mute = true;
        s.muteGroup = 3;
        s.controlChannel = 10;
        s.leftOutputChannel = 4;
        s.rightOutputChannel = 5;
        s.pitchShift = -3.5f;
        // The second number is a length and not an end: the range covers frames 100 to 2099 and is
        // stored as a start of 100 and a length of 2000.
        s.setSampleRange(100, 2000);
        // The release is stored as a time that depends on the sustain level. With a sustain of 0.5
        // and a step of 1/44100 per frame, falling to zero takes 0.5 * 44100 frames, which is half
        // a second at 44100 Hz; the round trip test expects that 0.5.
        s.adsr.setSustainLevel(0.5f);
        s.adsr.setReleaseRate(1.0f / 44100.0f);
        s.adsr.setAttackRate(0.002f);
        s.adsr.setDecayRate(0.0005f);
        s.filteradsr.setSustainLevel(0.25f);
        s.filteradsr.setAttackRate(0.004f);
        // Without this flag the filter envelope is not written at all, and the two filter envelope
        // values set above would be lost in a round trip.
        s.filterEnvEnabled = true;
        s.filterType = 1;
        s.lpFilter = 0.4f;
        s.filterResonance = 2.5f;
        s.filterEnvMax = 9000.0f;
        s.fxDistEnabled = true;
        s.fxDistMode = 1;
        s.fxDistPreGain = 0.5f;
        s.fxDistPostGain = 0.6f;
        // A number on the sound and a real in the dictionary, unlike the distortion switch, which
        // is a truth value in both places.
        s.fxRingEnabled = 1.0f;
        s.fxRingFreq = 220.0f;
        return sound;
    }
};

/** Each stored field of a sound, read as a double for comparing. */
struct SoundField
{
    const char* name;
    // Returning double for everything lets one loop compare flags, integers and floats alike.
    // Flags become 0 or 1, and 32-bit integers and floats fit in a double without loss.
    std::function<double(const kSamplerSound&)> read;
};

// A new stored field has to be added here as well as to changedSound, or the round trips pass
// without looking at it. The note set and the file path are compared apart from this list, and of
// the filter envelope only the attack and the sustain are listed.
const std::vector<SoundField>& storedFields()
{
    static const std::vector<SoundField> fields = {
        { "rootNote", [](const kSamplerSound& s) { return double(s.rootNote); } },
        { "reverse", [](const kSamplerSound& s) { return double(s.reverse); } },
        { "gate", [](const kSamplerSound& s) { return double(s.gate); } },
        { "length", [](const kSamplerSound& s) { return double(s.length); } },
        { "gain", [](const kSamplerSound& s) { return double(s.gain); } },
        { "balance", [](const kSamplerSound& s) { return double(s.balance); } },
        { "mute", [](const kSamplerSound& s) { return double(s.mute); } },
        { "muteGroup", [](const kSamplerSound& s) { return double(s.muteGroup); } },
        { "controlChannel", [](const kSamplerSound& s) { return double(s.controlChannel); } },
        { "leftOutputChannel", [](const kSamplerSound& s) { return double(s.leftOutputChannel); } },
        { "rightOutputChannel", [](const kSamplerSound& s) { return double(s.rightOutputChannel); } },
        { "pitchShift", [](const kSamplerSound& s) { return double(s.pitchShift); } },
        { "sampleStart", [](const kSamplerSound& s) { return double(s.sampleStart); } },
        { "sampleLength", [](const kSamplerSound& s) { return double(s.sampleLength); } },
        { "adsr.attack", [](const kSamplerSound& s) { return double(s.adsr.getAttackRate()); } },
        { "adsr.decay", [](const kSamplerSound& s) { return double(s.adsr.getDecayRate()); } },
        { "adsr.release", [](const kSamplerSound& s) { return double(s.adsr.getReleaseRate()); } },
        { "adsr.sustain", [](const kSamplerSound& s) { return double(s.adsr.getSustainLevel()); } },
        { "filteradsr.attack", [](const kSamplerSound& s) { return double(s.filteradsr.getAttackRate()); } },
        { "filteradsr.sustain",
          [](const kSamplerSound& s) { return double(s.filteradsr.getSustainLevel()); } },
        { "filterEnvEnabled", [](const kSamplerSound& s) { return double(s.filterEnvEnabled); } },
        { "filterType", [](const kSamplerSound& s) { return double(s.filterType); } },
        { "lpFilter", [](const kSamplerSound& s) { return double(s.lpFilter); } },
        { "filterResonance", [](const kSamplerSound& s) { return double(s.filterResonance); } },
        { "filterEnvMax", [](const kSamplerSound& s) { return double(s.filterEnvMax); } },
        { "fxDistEnabled", [](const kSamplerSound& s) { return double(s.fxDistEnabled); } },
        { "fxDistMode", [](const kSamplerSound& s) { return double(s.fxDistMode); } },
        { "fxDistPreGain", [](const kSamplerSound& s) { return double(s.fxDistPreGain); } },
        { "fxDistPostGain", [](const kSamplerSound& s) { return double(s.fxDistPostGain); } },
        { "fxRingEnabled", [](const kSamplerSound& s) { return double(s.fxRingEnabled); } },
        { "fxRingFreq", [](const kSamplerSound& s) { return double(s.fxRingFreq); } },
    };
    return fields;
}

void expectSameFields(const kSamplerSound& expected, const kSamplerSound& actual)
{
    // The tolerance scales with the expected value, so a tiny envelope step of about 0.00002 is
    // held as strictly as a filter limit of 9000. The small fixed part leaves some room where the
    // expected value is zero.
    for (const auto& field : storedFields())
        EXPECT_NEAR(field.read(actual), field.read(expected), 1e-6 * std::abs(field.read(expected)) + 1e-12)
            << field.name;
    EXPECT_EQ(actual.midiNotes, expected.midiNotes);
}

//==================================================================================================
// Round trips

TEST_F(SamplerSoundDictionary, EveryKeyOfASoundRoundTripsIntoANewSoundAndIntoAGivenOne)
{
    const auto sound = changedSound();
    // The key set below is compared whole, so a key added to the form or dropped from it fails
    // here. There is no key for filterEnvEnabled, since the presence of "filteradsr" carries that
    // flag.
    const auto saved = MachineStateDictionaries::savekSound(*sound, paths);
    EXPECT_EQ(keysOf(saved), (std::set<juce::String>{ "type",
                                                      "audioPath",
                                                      "midiNotesHex",
                                                      "rootNote",
                                                      "reverse",
                                                      "gate",
                                                      "length",
                                                      "gain",
                                                      "balance",
                                                      "mute",
                                                      "muteGroup",
                                                      "controlChannel",
                                                      "leftOutputChannel",
                                                      "rightOutputChannel",
                                                      "pitchShift",
                                                      "sampleStart",
                                                      "sampleLength",
                                                      "adsr",
                                                      "filteradsr",
                                                      "filterType",
                                                      "lpFilter",
                                                      "filterResonance",
                                                      "filterEnvMax",
                                                      "fxDistEnabled",
                                                      "fxDistMode",
                                                      "fxDistPreGain",
                                                      "fxDistPostGain",
                                                      "fxRingEnabled",
                                                      "fxRingFreq" }));
    EXPECT_EQ(saved["type"].toString(), "kSound");
    EXPECT_EQ(saved["audioPath"].toString(), "/Kick.wav");
    // One bit per note, with the lowest note in the last digit. Notes 36 and 37 are the two low
    // bits of the tenth digit from the right, which gives 3, and note 127 is the top bit of the
    // thirty-second digit, which gives 8.
    EXPECT_EQ(saved["midiNotesHex"].toString(), "80000000000000000000003000000000");
    EXPECT_FLOAT_EQ(float(saved["adsr"]["releaseRate"]), 0.5f); // a time, not a step
    // The form's types: reals, integers and truth values as the reader of another program expects them.
    for (const char* real : { "gain", "balance", "pitchShift", "lpFilter", "filterResonance", "filterEnvMax",
                              "fxDistPreGain", "fxDistPostGain", "fxRingEnabled", "fxRingFreq" })
        EXPECT_TRUE(saved[real].isDouble()) << real;
    for (const char* integer :
         { "rootNote", "length", "muteGroup", "controlChannel", "leftOutputChannel", "rightOutputChannel",
           "sampleStart", "sampleLength", "filterType", "fxDistMode" })
        EXPECT_TRUE(saved[integer].isInt() || saved[integer].isInt64()) << integer;
    // The gate is the number 1 on the sound but has to be written as a truth value, so saving must
    // convert it and not copy it.
    for (const char* truth : { "reverse", "gate", "mute", "fxDistEnabled" })
        EXPECT_TRUE(saved[truth].isBool()) << truth;

    // The first form of loadkSound makes the sound itself, so the file and the notes come from the
    // dictionary here, where the second form leaves those of the given sound alone.
    const auto created = MachineStateDictionaries::loadkSound(saved, paths);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->audioPath, kick.getFullPathName());
    expectSameFields(*sound, *created);

    // Into a sound that is given: its notes and file stay, everything else is taken.
    auto given = soundOn(snare, 50);
    // Loading into an existing sound returns that same sound, and it is also how a dictionary made
    // from the kick can change the settings of a sound playing the snare.
    EXPECT_EQ(MachineStateDictionaries::loadkSound(given.get(), saved, paths), given);
    EXPECT_EQ(given->audioPath, snare.getFullPathName());
    EXPECT_EQ(given->midiNotes.getHighestBit(), 50);
    EXPECT_EQ(given->rootNote, 50);
    // Notes and root were just shown to stay at 50, so they are copied over by hand;
    // expectSameFields then tests only the settings that loading was meant to take.
    given->midiNotes = sound->midiNotes;
    given->rootNote = sound->rootNote;
    expectSameFields(*sound, *given);
}

TEST_F(SamplerSoundDictionary, ASynthesizerKeepsItsSamplerSoundsInOrderAndLoadingAppends)
{
    Synthesiser synth;
    // The pointer from soundOn lives only until the end of this statement. The count of owners is
    // kept in the sound itself, so the second pointer made from the raw address shares it and the
    // sound survives inside the synthesizer.
    synth.addSound(SynthesiserSound::Ptr(soundOn(kick, 36).get()));
    synth.addSound(SynthesiserSound::Ptr(new OtherSound()));
    synth.addSound(SynthesiserSound::Ptr(soundOn(snare, 38).get()));
    const auto saved = MachineStateDictionaries::saveSynthesizer(synth, paths);
    // Three sounds went in and two come out: the one in the middle is no sampler sound and is
    // skipped without leaving a gap, so the snare moves from index 2 to index 1.
    ASSERT_EQ(saved["sounds"].size(), 2);
    EXPECT_EQ(saved["sounds"][0]["audioPath"].toString(), "/Kick.wav");
    EXPECT_EQ(saved["sounds"][1]["audioPath"].toString(), "/snare.wav");

    Synthesiser loaded;
    loaded.addSound(SynthesiserSound::Ptr(new OtherSound()));
    MachineStateDictionaries::loadIntoSynthesizer(saved, loaded, paths);
    // One sound was there before loading and two were added behind it, hence three in all, with
    // the loaded ones at index 1 and 2 in the order they were stored.
    ASSERT_EQ(loaded.getNumSounds(), 3);
    auto* first = dynamic_cast<kSamplerSound*>(loaded.getSound(1));
    auto* second = dynamic_cast<kSamplerSound*>(loaded.getSound(2));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(first->audioPath, kick.getFullPathName());
    EXPECT_EQ(first->rootNote, 36);
    EXPECT_EQ(second->audioPath, snare.getFullPathName());
    EXPECT_TRUE(second->appliesToNote(38));
}

TEST_F(SamplerSoundDictionary, AnOutputChannelOnTheSynthesizerSendsEverySoundToTheFirstPair)
{
    auto routed = soundOn(kick);
    routed->leftOutputChannel = 6;
    routed->rightOutputChannel = 7;
    juce::Array<juce::var> sounds;
    sounds.add(MachineStateDictionaries::savekSound(*routed, paths));

    for (const bool marked : { false, true })
    {
        // Built anew in each pass, so that the extra key of the second pass is set on a dictionary
        // of its own.
        auto dictionary = dictionaryOf({ { "sounds", sounds } });
        if (marked)
            dictionary.getDynamicObject()->setProperty("leftOutputChannel", 9);
        Synthesiser synth;
        MachineStateDictionaries::loadIntoSynthesizer(dictionary, synth, paths);
        ASSERT_EQ(synth.getNumSounds(), 1);
        const auto* sound = dynamic_cast<kSamplerSound*>(synth.getSound(0));
        // Without the key on the synthesizer, each sound keeps its stored pair 6 and 7. With it,
        // the pair becomes 0 and 1; the stored 9 turns up nowhere, so it is the key being there
        // that counts and not its value.
        EXPECT_EQ(sound->leftOutputChannel, marked ? 0 : 6);
        EXPECT_EQ(sound->rightOutputChannel, marked ? 1 : 7);
    }
}

//==================================================================================================
// Defaults and missing keys

TEST_F(SamplerSoundDictionary, ThePadDefaultsAreANewSoundsOwnSaveTheEnvelopeAndTheNotes)
{
    // These defaults are made from a path and a note alone, without a sound to read from.
    // "1000000000" is a 1 with nine hexadecimal zeros behind it, 4 bits each, so bit 36 is set.
    const auto defaults = MachineStateDictionaries::savePathWithDefaults(kick.getFullPathName(), 36, paths);
    EXPECT_EQ(int(defaults["rootNote"]), 36);
    EXPECT_EQ(defaults["midiNotesHex"].toString(), "1000000000");
    EXPECT_EQ(defaults["audioPath"].toString(), "/Kick.wav");
    for (const char* absent : { "sampleLength", "filteradsr", "midiNotes" })
        EXPECT_FALSE(defaults.hasProperty(absent)) << absent;
    // The envelope is four integers, and not a new sound's.
    EXPECT_EQ(keysOf(defaults["adsr"]),
              (std::set<juce::String>{ "attackRate", "decayRate", "releaseRate", "sustainLevel" }));
    for (const auto& [key, value] : { std::pair<const char*, int>{ "attackRate", 1 },
                                      { "decayRate", 0 },
                                      { "releaseRate", 0 },
                                      { "sustainLevel", 0 } })
    {
        // The type is tested apart from the value because a juce::var holding the integer 1 also
        // compares equal to one holding 1.0.
        EXPECT_TRUE(defaults["adsr"][key].isInt()) << key;
        EXPECT_EQ(int(defaults["adsr"][key]), value) << key;
    }

    // Every other key holds what a new sound on the file saves, in the same type.
    const auto fresh = MachineStateDictionaries::savekSound(*soundOn(kick, 36), paths);
    // The check runs one way only: each default key must exist in what a new sound saves, but the
    // sound may save more, as it does with "sampleLength". The envelope is skipped because its
    // values differ on purpose.
    for (const auto& key : keysOf(defaults))
    {
        if (key == "adsr")
            continue;
        EXPECT_TRUE(fresh.hasProperty(key)) << key;
        EXPECT_EQ(defaults[juce::Identifier(key)], fresh[juce::Identifier(key)]) << key;
        // Equality alone would let an integer pass where the form wants a real, so whether the two
        // are reals is compared as well.
        EXPECT_EQ(defaults[juce::Identifier(key)].isDouble(), fresh[juce::Identifier(key)].isDouble()) << key;
    }

    const auto loaded = MachineStateDictionaries::loadkSound(defaults, paths);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->midiNotes.getHighestBit(), 36);
    EXPECT_EQ(loaded->midiNotes.countNumberOfSetBits(), 1);
    // The stored integer 1 arrives as a full step, so the envelope reaches its top in a single
    // frame. The value is read as a rate and not as a time.
    EXPECT_FLOAT_EQ(loaded->adsr.getAttackRate(), 1.0f);
}

TEST_F(SamplerSoundDictionary, MissingKeysReadAsZeroOrLeaveTheSoundAsTheFormSays)
{
    // A new sound from its file and root note only: notes from the root, right output 1, gain 0.
    const auto bare = MachineStateDictionaries::loadkSound(
        dictionaryOf({ { "audioPath", "/Kick.wav" }, { "rootNote", 42 } }), paths);
    // The single note comes from the stored root, 42, because no note key is present. The missing
    // gain reads as 0, not as a new sound's own gain, so this sound would be silent.
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->midiNotes.getHighestBit(), 42);
    EXPECT_EQ(bare->midiNotes.countNumberOfSetBits(), 1);
    EXPECT_EQ(bare->rightOutputChannel, 1);
    EXPECT_EQ(bare->gain, 0.0f);
    EXPECT_EQ(bare->controlChannel, 0);

    // Older dictionaries keep the notes in decimal; the hexadecimal form wins when both are there.
    struct NotesCase
    {
        // An initializer_list only points at its entries. They live as long as the array of cases
        // they are written in, so a case must not be kept after the function that declares it has
        // ended.
        std::initializer_list<std::pair<const char*, juce::var>> entries;
        int highestNote;
    };
    // Decimal 68719476736 is 2 to the power 36, so the first case gives note 36 and ignores the
    // root of 50. In the second, hexadecimal 80 is 128, which is bit 7. In the third there is
    // neither a note key nor a root, so the set stays empty and its highest bit reads as -1.
    const NotesCase notes[] = {
        { { { "audioPath", "/Kick.wav" }, { "midiNotes", "68719476736" }, { "rootNote", 50 } }, 36 },
        { { { "audioPath", "/Kick.wav" }, { "midiNotes", "68719476736" }, { "midiNotesHex", "80" } }, 7 },
        { { { "audioPath", "/Kick.wav" } }, -1 },
    };
    for (const auto& c : notes)
    {
        const auto sound = MachineStateDictionaries::loadkSound(dictionaryOf(c.entries), paths);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->midiNotes.getHighestBit(), c.highestNote);
    }

    // A given sound: the keys applied only when present keep their values.
    auto given = changedSound();
    // Taken before the empty dictionary is loaded. Since changedSound has moved the fields off
    // their defaults, a setting that loading resets shows up as a difference from this copy.
    const auto before = MachineStateDictionaries::savekSound(*given, paths);
    MachineStateDictionaries::loadkSound(given.get(), dictionaryOf({}), paths);
    // These four do change although their keys are missing: reverse goes from true to false,
    // length from 90 to 0, and the output pair from 4 and 5 to 0 and 1. The right channel is the
    // one whose fallback is not zero.
    EXPECT_FALSE(given->reverse);
    EXPECT_EQ(given->length, 0);
    EXPECT_EQ(given->leftOutputChannel, 0);
    EXPECT_EQ(given->rightOutputChannel, 1);
    for (const char* kept :
         { "muteGroup", "balance", "mute", "filterType", "lpFilter", "filterResonance", "filterEnvMax",
           "fxDistEnabled", "fxDistMode", "fxDistPreGain", "fxDistPostGain", "fxRingEnabled", "fxRingFreq",
           "sampleStart", "sampleLength" })
        EXPECT_EQ(MachineStateDictionaries::savekSound(*given, paths)[kept], before[kept]) << kept;
}

TEST_F(SamplerSoundDictionary, TheFilterEnvelopeIsStoredOnlyWhileOnAndOlderDictionariesDeriveTheEnvelopes)
{
    auto sound = soundOn(kick);
    EXPECT_FALSE(MachineStateDictionaries::savekSound(*sound, paths).hasProperty("filteradsr"));

    const auto storedEnvelope = dictionaryOf(
        { { "attackRate", 0.5 }, { "decayRate", 0.1 }, { "releaseRate", 1.0 }, { "sustainLevel", 0.3 } });
    // A dictionary carries no version, so its age is told from its keys: when both "filteradsr"
    // and "fxDistMode" are absent it counts as old, and its "adsr" is not used even though it is
    // there.
    struct Case
    {
        const char* name;
        bool filterEnvelope;
        bool distortionMode;
        bool derived; // the amplitude envelope comes from gate and length, not from "adsr"
    };
    const Case cases[] = {
        { "effects keys, no filter envelope", false, true, false },
        { "filter envelope", true, false, false },
        { "neither: from before the effects", false, false, true },
    };
    for (const auto& c : cases)
    {
        auto dictionary = dictionaryOf({ { "audioPath", "/Kick.wav" }, { "adsr", storedEnvelope } });
        if (c.filterEnvelope)
            dictionary.getDynamicObject()->setProperty("filteradsr", storedEnvelope);
        if (c.distortionMode)
            dictionary.getDynamicObject()->setProperty("fxDistMode", 2);
        const auto loaded = MachineStateDictionaries::loadkSound(dictionary, paths);
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_EQ(loaded->filterEnvEnabled, c.filterEnvelope) << c.name;
        // Gate and length are both missing from these dictionaries. In the old form that derives
        // an envelope with an instant attack and a sustain of 0, where the stored one would have
        // given 0.3.
        EXPECT_EQ(loaded->adsr.hasInstantAttack(), c.derived) << c.name;
        EXPECT_FLOAT_EQ(loaded->adsr.getSustainLevel(), c.derived ? 0.0f : 0.3f) << c.name;
        if (c.filterEnvelope)
        {
            EXPECT_FLOAT_EQ(loaded->filteradsr.getAttackRate(), 0.5f);
        }
    }
}

TEST_F(SamplerSoundDictionary, AStoredSampleRangeIsClampedToTheFileAndBecomesTheLoop)
{
    struct Case
    {
        std::initializer_list<std::pair<const char*, juce::var>> entries;
        std::uint32_t start;
        std::uint32_t length;
    };
    // With 4000 frames in the file, start 3000 and length 5000 leave 1000 frames. Start 3500
    // without a length first takes the whole 4000 and is cut to 500. Start 9000 is moved to the
    // last frame, 3999, so that one frame is left and the range is never empty.
    const Case cases[] = {
        { { { "sampleStart", 100 }, { "sampleLength", 2000 } }, 100, 2000 },
        { { { "sampleStart", 3000 }, { "sampleLength", 5000 } }, 3000, fileFrames - 3000 },
        { { { "sampleStart", 3500 } }, 3500, fileFrames - 3500 }, // with the sound's whole length
        { { { "sampleStart", 9000 } }, fileFrames - 1, 1 },
        { { { "sampleLength", 10 } }, 0, 10 },
    };
    for (const auto& c : cases)
    {
        auto dictionary = dictionaryOf(c.entries);
        dictionary.getDynamicObject()->setProperty("audioPath", "/Kick.wav");
        const auto sound = MachineStateDictionaries::loadkSound(dictionary, paths);
        ASSERT_NE(sound, nullptr);
        const auto text = juce::JSON::toString(dictionary, true);
        EXPECT_EQ(sound->sampleStart, c.start) << text;
        EXPECT_EQ(sound->sampleLength, c.length) << text;
        EXPECT_EQ(sound->loopStart, c.start) << text;
        // The loop end is one past the last frame: for start 100 and length 2000 it is 2100, and
        // for a range that reaches the end of the file it is 4000.
        EXPECT_EQ(sound->loopEnd, c.start + c.length) << text;
    }
}

//==================================================================================================
// Files and paths

TEST_F(SamplerSoundDictionary, APrivatePrefixIsDroppedBeforeTheFileIsNamed)
{
    const auto docs = documents.getFullPathName();
    struct Case
    {
        juce::String soundPath;
        juce::String named;
    };
    // Once a path begins with the prefix, later occurrences go too, as the second case shows by
    // losing both. A path with it only further inside, as in the third case, is passed on
    // untouched.
    const Case cases[] = {
        { "/private" + docs + "/Kick.wav", docs + "/Kick.wav" },
        { "/private" + docs + "/private/Kick.wav", docs + "/Kick.wav" },
        { docs + "/private/Kick.wav", docs + "/private/Kick.wav" }, // only a path that begins with it
    };
    for (const auto& c : cases)
    {
        asked.clear();
        kSamplerSound sound(c.soundPath, {}, 1, 60, 0, 0); // no such file: only its path matters
        (void)MachineStateDictionaries::savekSound(sound, paths);
        // The whole list is compared, so the test also demands that saving asks for the name
        // exactly once, and only with the shortened path.
        EXPECT_EQ(asked, juce::StringArray(c.named)) << c.soundPath;
    }
    // With the prefix left on, the parent folder would not equal Documents and the mapping would
    // return an empty element instead of "/Kick.wav".
    kSamplerSound privateKick("/private" + kick.getFullPathName(), {}, 1, 60, 0, 0);
    EXPECT_EQ(MachineStateDictionaries::savekSound(privateKick, paths)["audioPath"].toString(), "/Kick.wav");
}

TEST_F(SamplerSoundDictionary, ANameInTheWrongCaseIsTriedInLowerCaseAndSaysSo)
{
    struct Case
    {
        const char* element;
        bool found;
        const char* said;
    };
    // The stored name is tried first, and the lower case form only if that fails, which is why the
    // exact name prints nothing. The expectations rest on a file system that tells upper from
    // lower case: only there does "/KICK.WAV" find nothing.
    const Case cases[] = {
        { "/snare.wav", true, "" },
        { "/SNARE.WAV", true, "lower case found\n" },
        { "/Snare.wav", true, "lower case found\n" },
        { "/KICK.WAV", false, "" }, // on disk as "Kick.wav": neither name finds it
        { "/missing.wav", false, "" },
    };
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStderr();
        const auto sound =
            MachineStateDictionaries::loadkSound(dictionaryOf({ { "audioPath", c.element } }), paths);
        // Reading the captured text also ends the capture, so this has to run in every pass, and
        // before the checks on the sound. Anything else printed to the error stream while loading
        // would fail the comparison too.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.element;
        EXPECT_EQ(sound != nullptr, c.found) << c.element;
        if (sound != nullptr)
        {
            EXPECT_EQ(sound->audioPath, snare.getFullPathName());
        }
    }
}

TEST_F(SamplerSoundDictionary, EntriesOfAnotherTypeAndSoundsWithoutFilesAreLeftOut)
{
    const auto good = MachineStateDictionaries::savekSound(*soundOn(kick), paths);
    // Copying a juce::var copies only a reference to its object. Without a deep copy, each change
    // below would also alter the good dictionary and the other variants.
    auto missing = platform::PropertyList::deepCopy(good);
    missing.getDynamicObject()->setProperty("audioPath", "/gone.wav");
    auto otherType = platform::PropertyList::deepCopy(good);
    otherType.getDynamicObject()->setProperty("type", "kLoop");
    auto noType = platform::PropertyList::deepCopy(good);
    noType.getDynamicObject()->removeProperty("type");
    auto notAudio = platform::PropertyList::deepCopy(good);
    notAudio.getDynamicObject()->setProperty("audioPath", "/notes.txt");
    (void)documents.getChildFile("notes.txt").replaceWithText("not a sound");

    // The good entry stands last, so finding it shows that loading goes on past each kind of bad
    // entry before it and does not stop at the first.
    juce::Array<juce::var> sounds{ missing,      otherType,           noType, notAudio,
                                   juce::var(5), juce::var("kSound"), good };
    Synthesiser synth;
    MachineStateDictionaries::loadIntoSynthesizer(dictionaryOf({ { "sounds", sounds } }), synth, paths);
    ASSERT_EQ(synth.getNumSounds(), 1);
    EXPECT_EQ(dynamic_cast<kSamplerSound*>(synth.getSound(0))->audioPath, kick.getFullPathName());

    // A "sounds" value that is empty, a text or a number is treated like an empty list: nothing is
    // added and nothing fails.
    for (const auto& notSounds : { juce::var(), juce::var("sounds"), juce::var(7) })
    {
        Synthesiser none;
        MachineStateDictionaries::loadIntoSynthesizer(dictionaryOf({ { "sounds", notSounds } }), none, paths);
        EXPECT_EQ(none.getNumSounds(), 0);
    }
}

//==================================================================================================
// Values that cannot be trusted

TEST_F(SamplerSoundDictionary, HostileValuesAreIgnoredAndTheSoundKeepsWhatItHad)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    juce::Array<juce::var> anArray{ 1, 2 };
    struct Case
    {
        const char* key;
        juce::var value;
    };
    // Each value is of the wrong type, not finite or outside the range its key takes. The large
    // ones also catch careless conversion: 2 to the power 40 cut down to 32 bits is 0, which would
    // pass for a valid channel and replace the 4 the sound had.
    const Case cases[] = {
        { "length", 128 },
        { "length", -1 },
        { "controlChannel", 0 },
        { "controlChannel", 17 },
        { "leftOutputChannel", -3 },
        { "leftOutputChannel", juce::int64(1) << 40 },
        { "rightOutputChannel", 1e12 },
        { "muteGroup", -1 },
        { "muteGroup", 1e10 },
        { "sampleStart", -5 },
        { "sampleLength", 1e20 },
        { "filterType", 7 },
        { "fxDistMode", 5 },
        { "fxDistMode", -1 },
        { "balance", 2.0 },
        { "gain", "loud" },
        { "gain", nan },
        { "gain", 1e30 },
        { "pitchShift", inf },
        { "pitchShift", 1e9 },
        { "filterResonance", 0 },
        { "lpFilter", -0.5 },
        { "reverse", anArray },
        { "gate", juce::var(juce::MemoryBlock("\x01", 1)) },
        { "fxRingEnabled", "yes" },
        { "fxRingFreq", -inf },
        { "mute", nan },
    };
    for (const auto& c : cases)
    {
        auto sound = changedSound();
        auto stored = MachineStateDictionaries::savekSound(*sound, paths);
        // The copy has to be deep and taken before the next line, or the replaced value would
        // appear in it as well.
        const auto before = platform::PropertyList::deepCopy(stored);
        stored.getDynamicObject()->setProperty(c.key, c.value);
        MachineStateDictionaries::loadkSound(sound.get(), stored, paths);
        // The dictionary is complete apart from the one replaced key, so the remaining keys put
        // back what the sound already had. Equal text therefore means that the bad key changed
        // nothing: a length of 128, for instance, leaves the 90 in place.
        EXPECT_EQ(juce::JSON::toString(MachineStateDictionaries::savekSound(*sound, paths)),
                  juce::JSON::toString(before))
            << c.key << " = " << c.value.toString();
    }

    // Envelope values past what an envelope takes leave that setting as it was.
    ADSR envelope;
    envelope.setSustainLevel(0.5f);
    envelope.setAttackRate(0.01f);
    MachineStateDictionaries::loadADSR(dictionaryOf({ { "sustainLevel", 1e9 },
                                                      { "attackRate", nan },
                                                      { "decayRate", 1e30 },
                                                      { "releaseRate", 0.5 } }),
                                       envelope);
    EXPECT_FLOAT_EQ(envelope.getSustainLevel(), 0.5f);
    EXPECT_FLOAT_EQ(envelope.getAttackRate(), 0.01f);
    // The decay was never set on this envelope, so 0.001 is what a new one starts with, and the
    // refused 1e30 leaves it there.
    EXPECT_FLOAT_EQ(envelope.getDecayRate(), 0.001f);
    // The release is the one entry that is taken. The time of 0.5 seconds is turned into a step
    // using the sustain level that was kept: 0.5 / (0.5 * 44100), about 0.0000227 per frame.
    EXPECT_NEAR(envelope.getReleaseRate(), 0.5f / (0.5f * 44100.0f), 1e-9f);
}

TEST_F(SamplerSoundDictionary, ANewSoundFromHostileNotesAnswersNoNoteAndKeepsAPlayableRoot)
{
    struct Case
    {
        std::initializer_list<std::pair<const char*, juce::var>> entries;
        int highestNote;
        int rootNote;
    };
    // A root that is out of range or not a number becomes 60 and gives no note, while a root that
    // is absent reads as 0. A note key that is present but unusable does not fall back to the
    // root, as the case with root 40 shows. Forty digits of "f" would be 160 bits for 128 notes,
    // and are refused whole, not cut.
    const Case cases[] = {
        { { { "rootNote", 1000 } }, -1, 60 },
        { { { "rootNote", -1 } }, -1, 60 },
        { { { "rootNote", "40" } }, -1, 60 },
        { { { "midiNotesHex", 12345 }, { "rootNote", 40 } }, -1, 40 },
        { { { "midiNotesHex", juce::String::repeatedString("f", 40) } }, -1, 0 },
        { { { "midiNotesHex", "-1" } }, -1, 0 },
        { { { "midiNotes", "1e5" } }, -1, 0 },
    };
    for (const auto& c : cases)
    {
        auto dictionary = dictionaryOf(c.entries);
        dictionary.getDynamicObject()->setProperty("audioPath", "/Kick.wav");
        const auto sound = MachineStateDictionaries::loadkSound(dictionary, paths);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->midiNotes.getHighestBit(), c.highestNote) << juce::JSON::toString(dictionary, true);
        EXPECT_EQ(sound->rootNote, c.rootNote) << juce::JSON::toString(dictionary, true);
    }
    // The last path names a file that exists, yet loading fails: the dictionary holds elements, so
    // the full path is looked up inside Documents, where there is nothing by that name.
    for (const auto& path : { juce::var(), juce::var(3), juce::var(""), juce::var(kick.getFullPathName()) })
        EXPECT_EQ(MachineStateDictionaries::loadkSound(dictionaryOf({ { "audioPath", path } }), paths),
                  nullptr)
            << path.toString();
}

TEST_F(SamplerSoundDictionary, SettingsAtEitherEndOfWhatIsTakenPlayWithoutHarm)
{
    // Each setting at the lowest, then the highest value a reader takes, on a sound that otherwise plays at
    // full level from its first frame: a note on it sounds, and every sample it plays is finite.
    const auto audible = dictionaryOf(
        { { "attackRate", 1 }, { "decayRate", 0 }, { "releaseRate", 0.1 }, { "sustainLevel", 1 } });
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, juce::var>> entries;
        bool sounds; // filters at their ends may well silence it
    };
    // The first two cases push nearly every setting at once and only have to stay finite. The
    // later ones change a few settings each and must still be heard. In the last, 3000 +
    // 4294967295 would wrap round to 2999 in 32 bits, so the end of the range cannot simply be
    // added up before it is limited.
    const Case cases[] = {
        { "lowest",
          { { "rootNote", 0 },
            { "length", 0 },
            { "gain", -1.0e6 },
            { "balance", 0 },
            { "controlChannel", 1 },
            { "pitchShift", -128 },
            { "filterType", 0 },
            { "lpFilter", 0 },
            { "filterResonance", 1.0e-3 },
            { "filterEnvMax", 0 },
            { "fxDistEnabled", true },
            { "fxDistMode", 0 },
            { "fxDistPreGain", -1.0e6 },
            { "fxDistPostGain", -1.0e6 },
            { "fxRingEnabled", 1 },
            { "fxRingFreq", 0 },
            { "filteradsr", dictionaryOf({ { "attackRate", -1.0e6 }, { "sustainLevel", -1.0e6 } }) } },
          false },
        { "highest",
          { { "rootNote", 127 },
            { "length", 127 },
            { "gain", 1.0e6 },
            { "balance", 1 },
            { "controlChannel", 16 },
            { "pitchShift", 128 },
            { "filterType", 1 },
            { "lpFilter", 1.0e6 },
            { "filterResonance", 1.0e6 },
            { "filterEnvMax", 1.0e6 },
            { "fxDistEnabled", true },
            { "fxDistMode", 4 },
            { "fxDistPreGain", 1.0e6 },
            { "fxDistPostGain", 1.0e6 },
            { "fxRingEnabled", 1 },
            { "fxRingFreq", 1.0e6 },
            { "filteradsr", dictionaryOf({ { "attackRate", 1.0e6 }, { "sustainLevel", 1 } }) } },
          false },
        { "high pass at the lowest",
          { { "filterType", 1 }, { "lpFilter", 0 }, { "filterResonance", 1.0e-3 } },
          true },
        { "outputs past the buffer", { { "leftOutputChannel", 255 }, { "rightOutputChannel", -2 } }, true },
        { "outputs before it", { { "leftOutputChannel", -2 }, { "rightOutputChannel", 255 } }, true },
        { "a range past the file", { { "sampleStart", 3000 }, { "sampleLength", 4294967295.0 } }, true },
    };
    for (const auto& c : cases)
    {
        ManualShutdownTimer* timer = new ManualShutdownTimer;
        // Takes over the timer through the unique_ptr, so nothing here deletes it. It is declared
        // before the synthesizer because a voice is given its address, and locals are destroyed in
        // reverse order, the synthesizer first.
        SharedBufferingAudioSourceThread readAhead{ std::unique_ptr<ManualShutdownTimer>(timer),
                                                    SharedBufferingAudioSourceThread::Drive::byHand };
        readAhead.setPaused(true); // reads go straight to the file
        Synthesiser synth;
        synth.setCurrentPlaybackSampleRate(44100.0);
        synth.addVoice(new kSamplerVoice(6144, &readAhead));

        // Common ground for the cases: 32 digits of "f" set all 128 notes, so the note played
        // below is answered whatever the root. The "fxDistMode" key also keeps the dictionary from
        // counting as an old one, which would replace the audible envelope with a derived one.
        auto dictionary = dictionaryOf({ { "audioPath", "/Kick.wav" },
                                         { "midiNotesHex", "ffffffffffffffffffffffffffffffff" },
                                         { "gain", 1.0 },
                                         { "controlChannel", 1 },
                                         { "rightOutputChannel", 1 },
                                         { "fxDistMode", 3 },
                                         { "adsr", audible } });
        // Setting a property that already exists replaces it, so a case's entries win over the
        // common ones above.
        for (const auto& [key, value] : c.entries)
            dictionary.getDynamicObject()->setProperty(key, value);
        const auto sound = MachineStateDictionaries::loadkSound(dictionary, paths);
        ASSERT_NE(sound, nullptr) << c.name;
        synth.addSound(SynthesiserSound::Ptr(sound.get()));

        // Four channels, so the output numbers 255 and -2 used in the cases both lie outside the
        // buffer.
        juce::AudioBuffer<float> out(4, 512);
        float loudest = 0.0f;
        for (int block = 0; block < 8; ++block)
        {
            juce::MidiBuffer midi;
            // The note is sent on the sound's own channel because the cases move it: a fixed
            // channel 1 would miss the sound in the "highest" case, which listens on 16.
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(sound->controlChannel, 60, 1.0f), 0);
            // The note is held for four blocks, 2048 frames, and let go for the other four, so
            // both the sustained part and the release are rendered and checked.
            if (block == 4)
                midi.addEvent(juce::MidiMessage::noteOff(sound->controlChannel, 60), 0);
            out.clear();
            synth.renderNextBlock(out, midi, 0, out.getNumSamples());
            for (int channel = 0; channel < out.getNumChannels(); ++channel)
                for (int frame = 0; frame < out.getNumSamples(); ++frame)
                    ASSERT_TRUE(std::isfinite(out.getSample(channel, frame)))
                        << c.name << ": block " << block << ", channel " << channel << ", frame " << frame;
            // Taken across the channels and blocks, since a case may send its sound to any output
            // and may fall silent before the end.
            loudest = std::max(loudest, out.getMagnitude(0, out.getNumSamples()));
        }
        if (c.sounds)
        {
            EXPECT_GT(loudest, 0.0f) << c.name;
        }
        // Voices are cleared before sounds, as one of them may still refer to the sound it played.
        // The last call belongs to the class and not to this synthesizer, so making it in each
        // pass keeps sounds from being carried over to the next case.
        synth.clearVoices();
        synth.clearSounds();
        SynthesiserSound::releasePendingSounds();
    }
}

//==================================================================================================
// Another reader

TEST_F(SamplerSoundDictionary, ASynthesizerDictionaryReadsBackInAnotherPlistReader)
{
    // The command succeeds only if Python runs and has its plistlib module; otherwise the test is
    // skipped and not failed.
    if (std::system("python3 -c 'import plistlib' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 is not installed";
    Synthesiser synth;
    synth.addSound(SynthesiserSound::Ptr(changedSound().get()));
    synth.addSound(SynthesiserSound::Ptr(soundOn(snare, 38).get()));
    // Two sounds that differ in the filter envelope go in, so the script sees the form with it and
    // the form without it. The pad defaults are added under a key of their own to be checked in
    // the same file.
    auto all = MachineStateDictionaries::saveSynthesizer(synth, paths);
    all.getDynamicObject()->setProperty(
        "pad", MachineStateDictionaries::savePathWithDefaults(kick.getFullPathName(), 36, paths));
    juce::String text;
    ASSERT_TRUE(platform::PropertyList::toXmlText(all, text).wasOk());
    const auto file = temp.file("synth.plist");
    ASSERT_TRUE(file.replaceWithText(text));

    // A failed assert ends Python with a non-zero exit code, which is what the test reads.
    // Unpacking into a and b already demands exactly two sounds. Types are compared with "is"
    // because a Python truth value also counts as an int, so a looser check would accept true
    // where an integer belongs.
    const auto script = "import plistlib,sys\n"
                        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                        "a,b=d['sounds']\n"
                        "assert a['type']=='kSound' and a['audioPath']=='/Kick.wav', a\n"
                        "assert a['midiNotesHex']=='80000000000000000000003000000000'\n"
                        "assert type(a['gain']) is float and abs(a['gain']-1.5)<1e-6\n"
                        "assert type(a['length']) is int and a['length']==90\n"
                        "assert a['reverse'] is True and a['gate'] is True and b['reverse'] is False\n"
                        "assert type(a['fxRingEnabled']) is float and a['fxRingEnabled']==1.0\n"
                        "assert a['sampleStart']==100 and a['sampleLength']==2000\n"
                        "assert abs(a['adsr']['releaseRate']-0.5)<1e-6 and 'filteradsr' in a\n"
                        "assert 'filteradsr' not in b and b['rootNote']==38\n"
                        "p=d['pad']\n"
                        "assert p['rootNote']==36 and p['midiNotesHex']=='1000000000'\n"
                        "assert p['adsr']=={'attackRate':1,'decayRate':0,'releaseRate':0,'sustainLevel':0}\n"
                        "assert all(type(v) is int for v in p['adsr'].values())\n"
                        "assert type(p['gain']) is float and type(p['fxRingEnabled']) is float\n";
    const auto py = temp.file("check.py");
    ASSERT_TRUE(py.replaceWithText(script));
    // Both paths are quoted because the shell splits the command at spaces, and a scratch folder's
    // path may contain one.
    const auto command = "python3 " + py.getFullPathName().quoted() + " " + file.getFullPathName().quoted();
    EXPECT_EQ(std::system(command.toRawUTF8()), 0);
}

} // namespace samplersounddictionarytest
} // namespace orvane
