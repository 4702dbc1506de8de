#pragma once

#include "engine/ADSR.h"
#include "engine/CuePointAudioSource.h"
#include "engine/SynthesiserSound.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace orvane
{

class ArpPattern;
class GainFadeFileReader;

/** One sample of the streaming sampler: names a file, keeps it open for streaming (reader, reader source and
    the cue-point source voices stream from) and carries every setting a voice copies at note start.

    Threads. Built, changed and deleted on the main thread; voices read the fields on the audio thread at note
    start without a lock (a change reaches the next note). Deletion waits until the read-ahead thread no
   longer reads the cue source. */
class kSamplerSound : public SynthesiserSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<kSamplerSound>;

    /** Frames preloaded at the file start and the loop start, and at the sample start and each transient. */
    static constexpr int longPreloadFrames = 10240;
    static constexpr int shortPreloadFrames = 2048;

    /** Opens the file; a missing file only sets fileMissing (and says so on stderr). useGainFade of exactly 1
        puts a GainFadeFileReader in the chain; a non-zero ignoreTransients ignores transient markers. */
    kSamplerSound(const juce::String& audioPath, const juce::BigInteger& midiNotes, int controlChannel,
                  int rootNote, int useGainFade, int ignoreTransients);
    ~kSamplerSound() override;

    bool appliesToNote(int midiNoteNumber) override { return midiNotes[midiNoteNumber]; }
    bool appliesToChannel(int midiChannel) override { return midiChannel == controlChannel; }
    /** The settings setParameter changes, by type; type 12 changes nothing. */
    struct ParameterType
    {
        static constexpr int pitchShift = 1;
        static constexpr int gain = 2;
        static constexpr int attack = 3;
        static constexpr int sustain = 4;
        static constexpr int decay = 5;
        static constexpr int release = 6;
        static constexpr int outputPair = 7;
        static constexpr int reverse = 8;
        static constexpr int looping = 9;
        static constexpr int length = 10;
        static constexpr int gate = 11;
        static constexpr int drive = 13;
        static constexpr int balance = 14;
        static constexpr int lowPass = 15;
        static constexpr int transpose = 16;
    };

    /** Types pitchShift to transpose from a controller value 0-127; other types are ignored. */
    void setParameter(int type, int value) override;

    /** Clamps the range into the file, moves the loop onto it and preloads its start. Keeps the old range
       when the file cannot be opened again. */
    void setSampleRange(std::uint32_t start, std::uint32_t length);
    /** The amplitude envelope (and the slice pattern's flags) from gate, length and sampleLength. */
    void updateEnvelopes();
    void setLooping(bool shouldLoop) { looping = shouldLoop; }
    /** Not owned; null for none. */
    void setSlicePattern(ArpPattern* pattern);

    bool isGated() const noexcept { return gate != 0; }
    bool isGatedAndLooping() const noexcept { return gate != 0 && looping; }

    std::int32_t leftOutputChannel = 0;
    std::int32_t rightOutputChannel = 1;
    std::uint32_t muteGroup = 0;
    std::int32_t gate = 0;
    std::int32_t length = 127;
    std::int32_t numChannels = 2;
    bool mute = false;
    float level = 1.0f;
    float gain = 1.0f;
    float drive = 0.0f;
    float balance = 0.5f;
    std::int32_t filterType = 0;
    float lpFilter = 1.0f;
    float filterResonance = 0.85f;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    bool fileMissing = false;
    bool hasTransients = false;
    /** Saved and set by controllers; playback does not read it. */
    bool reverse = false;
    ADSR adsr;
    ADSR filteradsr;
    float filterEnvMax = 18000.0f;
    bool filterEnvEnabled = false;
    std::int32_t controlChannel = 1;
    float basePitch = 0.0f;
    float pitchShift = 0.0f;
    float transpose = 0.0f;
    juce::BigInteger midiNotes;
    std::int32_t rootNote = 60;
    juce::String audioPath;
    float fxDistPreGain = 0.95f;
    float fxDistPostGain = 0.75f;
    std::int32_t fxDistMode = 3;
    bool fxDistEnabled = false;
    float fxRingEnabled = 0.0f;
    float fxRingFreq = 400.0f;
    float sampleRate = 44100.0f;
    std::uint32_t sampleStart = 0;
    std::uint32_t sampleLength = 0;
    float tempo = 0.0f;
    std::uint32_t beats = 0;
    std::uint32_t denominator = 0;
    std::uint32_t numerator = 0;
    std::uint32_t fileLength = 0;
    /** In the chain (owned through readerSource) when a fade reader was asked for. */
    GainFadeFileReader* gainFadeReader = nullptr;
    bool looping = false;
    ArpPattern* slicePattern = nullptr;

    juce::AudioFormatReaderSource* getReaderSource() const noexcept { return readerSource.get(); }
    CuePointAudioSource* getCuePointSource() const noexcept { return cuePointSource.get(); }

private:
    void readMetadata(const juce::StringPairArray& metadata, bool ignoreTransients);
    void tempoFromBeats(std::uint32_t frames);

    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<CuePointAudioSource> cuePointSource;

    JUCE_DECLARE_NON_COPYABLE(kSamplerSound)
};

} // namespace orvane
