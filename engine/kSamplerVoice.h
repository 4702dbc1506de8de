#pragma once

#include "engine/MidiBytes.h"

#include "engine/ADSR.h"
#include "engine/Biquad.h"
#include "engine/BufferingAudioSource.h"
#include "engine/LDistortion.h"
#include "engine/RingModulator.h"
#include "engine/SynthesiserVoice.h"
#include "engine/VoiceShaper.h"
#include "engine/kSamplerSound.h"

#include <array>
#include <cstdint>
#include <memory>

namespace orvane
{

/** The streaming sampler's voice: plays one kSamplerSound at a time from the sound's file through a
   read-ahead buffer, resampled by linear interpolation for pitch, looped while a gated looping note is held,
   and for files with transient markers slice by slice so that a loop follows another tempo. Each voice has
   its own filters, ring modulators, overdrive stages and waveshaper, and an amplitude and a filter envelope.

    Threads. Construction and destruction on the main thread; everything else on the audio thread under the
    synthesiser's lock. Voices share scratch buffers, so two voices never render at once (the synthesiser
    renders them one after another). */
class kSamplerVoice : public SynthesiserVoice
{
public:
    /** Frames one render works at once; longer calls are taken in pieces. */
    static constexpr int maxBlockFrames = 1024;
    /** Source frames one pitched read may take. */
    static constexpr int maxReadFrames = 8192;
    /** Fastest playback: a whole block's pitched read still fits the read buffer. */
    static constexpr float maxSpeed = float(maxReadFrames - 2) / float(maxBlockFrames);
    /** Frames per tick at 1 BPM (44,100 Hz, 480 ticks per quarter note). */
    static constexpr double framesPerTickAtOneBpm = 5512.5;

    /** No thread means the shared read-ahead thread. */
    explicit kSamplerVoice(int readAheadFrames, SharedBufferingAudioSourceThread* thread = nullptr);
    ~kSamplerVoice() override;

    void fastRelease() override;
    /** Puts the amplitude envelope into release from its present level, reaching silence after seconds. */
    void releaseOver(float seconds);
    bool canPlaySound(SynthesiserSound* sound) override;
    void startNote(int midiNoteNumber, float velocity, SynthesiserSound* sound, int currentPitchWheelPosition,
                   const MidiBytes& trigger) override;
    void stopNote(bool allowTailOff) override;
    bool isStopped() const override { return stopped; }
    void pitchWheelMoved(int) override {}
    void controllerMoved(int controllerNumber, int newValue) override;
    void renderNextBlock(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    void clearCurrentNote() override;

    bool isSliced() const;
    void setTickPosition(double ticks);

    /** Speed of the current note, as the renderer uses it: 1 within 0.01 of it, never faster than maxSpeed.
     */
    float getPlaybackSpeed() const;

    double getReadPosition() const noexcept { return readPosition; }
    double getUnwrappedPosition() const noexcept { return unwrappedPosition; }
    double getTickPosition() const noexcept { return tickPosition; }
    double getPitchOffset() const noexcept { return pitchOffset; }
    int getCurrentSlice() const noexcept { return currentSlice; }
    const ADSR& getAmplitudeEnvelope() const noexcept { return amplitudeEnvelope; }
    BufferingAudioSource& getBufferingSource() noexcept { return *bufferingSource; }

    /** Set from outside: the pad machine sets the transport's tempo before every block. */
    double playbackTempo = 0.0;
    /** The tick position comes from outside rather than from the voice's clock. */
    bool syncedToSong = false;
    /** While set note-offs are ignored; cleared at note start and by controller 11. */
    bool hold = false;
    bool pitchControllerOn = true;

private:
    kSamplerSound* playingSound() const noexcept;
    void renderBlock(juce::AudioBuffer<float>& out, int start, int n);
    void renderPitched(kSamplerSound& sound, juce::AudioBuffer<float>& out, int start, int n, float speed);
    juce::int64 readSource(kSamplerSound& sound, juce::int64 position, int frames, int destStart,
                           juce::AudioBuffer<float>& destination, float speed);
    void readRange(kSamplerSound& sound, juce::int64 position, int frames, int destStart,
                   juce::AudioBuffer<float>& destination);
    juce::int64 readSliced(kSamplerSound& sound, juce::int64 position, int frames, int destStart,
                           juce::AudioBuffer<float>& destination, float speed);
    void renderSliceChunk(kSamplerSound& sound, int slice, juce::AudioBuffer<float>& destination,
                          juce::int64 filePosition, int frames, int destStart, int framesLeftInSlice);
    juce::int64 sliceEnd(kSamplerSound& sound, int slice) const;
    int outputChannelFor(int channel, int outputChannels) const;

    ADSR amplitudeEnvelope;
    ADSR filterEnvelope;
    bool filterEnvelopeOn = false;
    std::unique_ptr<BufferingAudioSource> bufferingSource;
    bool restartFromSampleStart = true;
    float drive = 0.0f;
    float cutoff = 1.0f;
    float resonance = 0.85f;
    float balance = 0.5f;
    float noteLevel = 1.0f;
    bool stopped = false;
    float filterEnvelopeMaximum = 18000.0f;
    double pitchOffset = 0.0;
    std::int32_t leftChannel = 0;
    std::int32_t rightChannel = 1;
    std::int32_t currentSlice = 0;
    double tickPosition = 0.0;
    double pitchRatio = 1.0;
    double readPosition = 0.0;
    double unwrappedPosition = 0.0;
    float velocity = 0.0f;
    std::array<Biquad, 2> filters;
    VoiceShaper shaper;
    std::array<std::unique_ptr<LDistortion>, 2> distortion;
    std::array<RingModulator, 2> ringModulators;
    juce::AudioBuffer<float> sliceBuffer{ 2, maxReadFrames };

    /** One reader of a slice: a slice played slower than its own tempo is filled by two of them taking
        turns, each crossfading into the other, ping-ponging over the slice's second half: the first extra
        player runs backwards from the slice's end, the next forwards from its middle, and so on. */
    struct SlicePlayer
    {
        /** Frame of the current chunk where the player starts; -1 when idle. */
        int startOffset = -1;
        int segmentLength = 0;
        /** Next file frame of a forward player; unused backwards (the position mirrors the frames done). */
        juce::int64 readPosition = 0;
        bool backwards = false;
        bool noFadeIn = false;
        int toGo = 0;
        bool handedOver = false;

        bool isPlaying() const noexcept { return startOffset >= 0; }
        int framesDone() const noexcept { return segmentLength - toGo; }
    };

    /** The slice players and what the last slice chunk left behind. */
    struct SliceState
    {
        std::array<SlicePlayer, 2> players;
        int nextPlayer = 1;
        int playersStarted = 0;
        /** The last output frames of each channel, newest at ring index - 1, with the file position of the
            newest: a pitched read re-reads a frame or two of the previous one, and the players must not
            render those again. */
        std::array<std::array<float, 4>, 2> history{};
        int historyIndex = 0;
        /** How many of the kept frames belong to the last slice handled. */
        int historyFrames = 0;
        juce::int64 lastFilePosition = -1;
        int lastSliceHandled = -1;
        /** The slice the players were set up for. */
        int setUpSlice = -1;

        void reset() noexcept { *this = SliceState(); }
    };

    void readSliceSegment(kSamplerSound& sound, SlicePlayer& player, juce::int64 sliceStart,
                          juce::int64 sliceStop, int fade, int frames, juce::AudioBuffer<float>& destination,
                          int destStart);

    /** The sound's cue positions, copied at note start so that slicing never waits on the cue list. */
    int findSlice(juce::int64 position, const kSamplerSound& sound) const;
    std::array<juce::int64, 512> slicePositions{};
    int sliceCount = 0;

    SliceState slices;
    juce::AudioBuffer<float> reverseBuffer{ 2, maxReadFrames };

    JUCE_DECLARE_NON_COPYABLE(kSamplerVoice)
};

} // namespace orvane
