/*
 * Saves sampler sounds to dictionaries and loads them back against a content store on temporary
 * folders. MachineObject writes an older form, and MachineStateDictionaries is called beside it
 * for comparison. Both turn full paths into store names and back through the same ElementPaths, so
 * a sound can be found again only if its file lies under one of the store's roots. The tests pin
 * which keys the older form writes, which fields they carry, and what happens when a key or a file
 * is missing.
 */
#include "surface/MachineObject.h"

#include "engine/Synthesiser.h"
#include "host/MachineStateDictionaries.h"
#include "sessions/ContentManager.h"
#include "tests/engine/SamplerTestFiles.h"
#include "tests/support/DictionaryForms.h"

#include <gtest/gtest.h>

#include <set>

namespace orvane
{
namespace machineobjectsoundtest
{

using testsupport::dictionaryOf;
using testsupport::keysOf;

// A sound that is no kSamplerSound: saving must pass over it, and loading must leave it in place.
struct OtherSound final : SynthesiserSound
{
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
};

/** The real preset store on folders of its own, with sample files in Documents and in the bundle. */
struct MachineObjectSounds : ::testing::Test
{
    // Declared first, so the folders exist before the store and the files below are set up in
    // them, and outlive both.
    samplertest::TempFolder temp;
    ContentManager store{
        { temp.file("bundle"), temp.file("Documents"), temp.file("Support"), temp.file("Caches"), {} }
    };
    // Both directions go through this fixture's store. The lambdas capture this, so paths must not
    // be used after the fixture is gone.
    ElementPaths paths{ [this](const juce::String& fullPath)
                        { return store.elementNameFromFullPath(fullPath); },
                        [this](const juce::String& element) { return store.fullPathForElement(element); } };
    juce::File kick = temp.file("Documents/Kick.wav");
    juce::File snare = temp.file("Documents/snare.wav");
    juce::File hat = temp.file("bundle/samples/Hat.wav");
    // Beside the roots and inside none of them: the file exists, but the store has no name for it.
    juce::File outside = temp.file("outside.wav");

    MachineObjectSounds()
    {
        for (const auto& file : { kick, snare, hat, outside })
        {
            (void)file.getParentDirectory().createDirectory();
            // A fatal assertion returns from the function, which a constructor does not allow, so
            // this one only records the failure.
            EXPECT_TRUE(samplertest::writeWav(file, 3000, samplertest::rampValue));
        }
    }

    // The one note is both the sound's whole note set and its root.
    kSamplerSound::Ptr soundOn(const juce::File& file, int note)
    {
        juce::BigInteger notes;
        notes.setBit(note);
        kSamplerSound::Ptr sound(new kSamplerSound(file.getFullPathName(), notes, 1, note, 0, 0));
        EXPECT_FALSE(sound->fileMissing);
        return sound;
    }
};

//==================================================================================================
// Through the preset store

TEST_F(MachineObjectSounds, SoundsAreStoredUnderTheStoresNamesAndFoundAgainInsideItsRoots)
{
    struct Case
    {
        juce::File file;
        const char* element;
    };
    const Case cases[] = { { kick, "/Kick.wav" }, { hat, "/samples/Hat.wav" } };
    for (const auto& c : cases)
    {
        // Kick lies in Documents and hat in the bundle, yet neither stored name says which root it
        // belongs to; the loader has to work that out.
        const auto saved = MachineStateDictionaries::savekSound(*soundOn(c.file, 40), paths);
        EXPECT_EQ(saved["audioPath"].toString(), c.element);
        const auto loaded = MachineStateDictionaries::loadkSound(saved, paths);
        ASSERT_NE(loaded, nullptr) << c.element;
        EXPECT_EQ(loaded->audioPath, c.file.getFullPathName());
        EXPECT_EQ(loaded->rootNote, 40);

        const auto older =
            MachineObject::loadkSound(MachineObject::savekSound(*soundOn(c.file, 41), paths), paths);
        ASSERT_NE(older, nullptr) << c.element;
        EXPECT_EQ(older->audioPath, c.file.getFullPathName());
    }

    // A file outside every root has no stored name; a name that climbs out of its root finds nothing.
    EXPECT_EQ(MachineStateDictionaries::savekSound(*soundOn(outside, 40), paths)["audioPath"].toString(), "");
    // Followed from Documents, the first name leads to outside.wav, which exists. The null result
    // therefore comes from refusing to leave the root, not from a missing file.
    for (const char* escaping : { "/../outside.wav", "/../../outside.wav", "" })
    {
        const auto dictionary = dictionaryOf({ { "audioPath", escaping } });
        EXPECT_EQ(MachineStateDictionaries::loadkSound(dictionary, paths), nullptr) << escaping;
        EXPECT_EQ(MachineObject::loadkSound(dictionary, paths), nullptr) << escaping;
    }
}

//==================================================================================================
// The older form

TEST_F(MachineObjectSounds, TheOlderFormStoresFewerKeysAndTheSecondGainAndPitch)
{
    auto sound = soundOn(kick, 36);
    // Level and gain differ, as do basePitch and pitchShift, so the checks below can tell which of
    // each pair was stored.
    sound->level = 0.7f;
    sound->gain = 1.5f;
    sound->basePitch = 2.0f;
    sound->pitchShift = -3.0f;
    sound->reverse = true;
    sound->gate = 1;
    sound->length = 64;
    sound->leftOutputChannel = 2;
    sound->rightOutputChannel = 3;
    sound->filterEnvEnabled = true;
    const auto saved = MachineObject::savekSound(*sound, paths);
    // Whole sets are compared, so an extra key fails as well as a missing one. The filter envelope
    // flag has no key here and comes back false.
    EXPECT_EQ(keysOf(saved),
              (std::set<juce::String>{ "type", "reverse", "adsr", "pitchShift", "leftOutputChannel",
                                       "rightOutputChannel", "midiNotesHex", "audioPath", "rootNote", "gate",
                                       "length", "gain" }));
    // The gain key carries level, and the pitchShift key carries basePitch. The sound's own gain
    // of 1.5 and shift of -3 are not written; they load as 1 and 0.
    EXPECT_FLOAT_EQ(float(saved["gain"]), 0.7f);
    EXPECT_FLOAT_EQ(float(saved["pitchShift"]), 2.0f);
    // Note 36 is bit 36, and 2 to the 36th is 16 to the 9th: a one and nine zeros in hexadecimal.
    EXPECT_EQ(saved["midiNotesHex"].toString(), "1000000000");

    const auto loaded = MachineObject::loadkSound(saved, paths);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->level, 0.7f);
    EXPECT_FLOAT_EQ(loaded->gain, 1.0f);
    EXPECT_FLOAT_EQ(loaded->basePitch, 2.0f);
    EXPECT_FLOAT_EQ(loaded->pitchShift, 0.0f);
    EXPECT_TRUE(loaded->reverse);
    EXPECT_EQ(loaded->gate, 1);
    EXPECT_EQ(loaded->length, 64);
    EXPECT_EQ(loaded->leftOutputChannel, 2);
    EXPECT_EQ(loaded->rightOutputChannel, 3);
    EXPECT_EQ(loaded->midiNotes, sound->midiNotes);
    EXPECT_FALSE(loaded->filterEnvEnabled);
}

TEST_F(MachineObjectSounds, TheOlderLoaderDerivesEnvelopesAndNeitherRetriesNorFallsBackToTheRoot)
{
    // A stored envelope gives way to the one gate and length make.
    const auto loaded = MachineObject::loadkSound(
        dictionaryOf({ { "audioPath", "/Kick.wav" },
                       { "rootNote", 45 },
                       { "adsr", dictionaryOf({ { "attackRate", 0.5 }, { "sustainLevel", 0.3 } }) } }),
        paths);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->adsr.hasInstantAttack());
    EXPECT_FLOAT_EQ(loaded->adsr.getSustainLevel(), 0.0f);
    EXPECT_EQ(loaded->rootNote, 45);
    // Without midiNotesHex the note set stays empty; the root of 45 is not put in its place.
    EXPECT_TRUE(loaded->midiNotes.isZero());
    EXPECT_EQ(loaded->rightOutputChannel, 1);
    EXPECT_FLOAT_EQ(loaded->level, 0.0f); // a missing gain reads as 0

    ::testing::internal::CaptureStderr();
    // The file is called snare.wav, so only letter case differs. The older loader gives up and
    // prints nothing, while the other one finds the file; its call comes after the capture has
    // ended.
    EXPECT_EQ(MachineObject::loadkSound(dictionaryOf({ { "audioPath", "/SNARE.WAV" } }), paths), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(MachineStateDictionaries::loadkSound(dictionaryOf({ { "audioPath", "/SNARE.WAV" } }), paths),
              nullptr);

    // No "/private" handling in the older form: the path is named as the sound has it.
    kSamplerSound aliased("/private" + kick.getFullPathName(), {}, 1, 60, 0, 0);
    // With the prefix the path lies under no root, so the stored name is empty. The sound stands
    // on the stack and must not be put in a Ptr, which would try to delete it.
    EXPECT_EQ(MachineObject::savekSound(aliased, paths)["audioPath"].toString(), "");
}

TEST_F(MachineObjectSounds, TheOlderSynthesizerFormKeepsStoredOutputsAndSkipsOtherSounds)
{
    Synthesiser synth;
    auto routed = soundOn(kick, 36);
    routed->leftOutputChannel = 4;
    routed->rightOutputChannel = 5;
    // The reference count lives in the sound itself, so a second Ptr made from the raw pointer
    // shares ownership with routed.
    synth.addSound(SynthesiserSound::Ptr(routed.get()));
    synth.addSound(SynthesiserSound::Ptr(new OtherSound()));
    synth.addSound(SynthesiserSound::Ptr(soundOn(snare, 38).get()));
    auto saved = MachineObject::saveSynthesizer(synth, paths);
    ASSERT_EQ(saved["sounds"].size(), 2);
    EXPECT_FALSE(saved["sounds"][0].hasProperty("balance")); // the older keys
    // This value for the whole synthesiser must not override the 4 and 5 stored with the first
    // sound.
    saved.getDynamicObject()->setProperty("leftOutputChannel", 0);
    // The array pointer leads into the saved dictionary, so both entries land in it. One has a
    // type other than kSound, the other names a file that does not exist; neither may become a
    // sound.
    saved["sounds"].getArray()->add(dictionaryOf({ { "type", "kLoop" }, { "audioPath", "/Kick.wav" } }));
    saved["sounds"].getArray()->add(dictionaryOf({ { "type", "kSound" }, { "audioPath", "/gone.wav" } }));

    Synthesiser loaded;
    loaded.addSound(SynthesiserSound::Ptr(new OtherSound()));
    MachineObject::loadIntoSynthesizer(saved, loaded, paths);
    // The sound that was already there stays at index 0 and the two loaded ones follow: 1 + 2 = 3.
    ASSERT_EQ(loaded.getNumSounds(), 3);
    const auto* first = dynamic_cast<kSamplerSound*>(loaded.getSound(1));
    const auto* second = dynamic_cast<kSamplerSound*>(loaded.getSound(2));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(first->leftOutputChannel, 4);
    EXPECT_EQ(first->rightOutputChannel, 5);
    EXPECT_EQ(second->audioPath, snare.getFullPathName());
}

} // namespace machineobjectsoundtest
} // namespace orvane
