/*
 * Opens one audio file, takes its loop, transient and tempo tags, and keeps the settings and
 * envelope that voices copy at note start. The constructor builds a chain of reader, optional fade
 * reader, reader source and cue-point source, then fills in the loop, range and tempo fields.
 * Controller values arrive later through setParameter and range changes through setSampleRange,
 * both writing to the same public fields. Gate, length and slice pattern changes all end in
 * updateEnvelopes, which rewrites the amplitude envelope from the current state. When the file
 * cannot be opened, fileMissing is set and the chain stays null.
 */
#include "engine/kSamplerSound.h"

#include "engine/ArpPattern.h"
#include "engine/GainFadeFileReader.h"
#include "engine/SamplerFormats.h"
#include "engine/SharedBufferingAudioSourceThread.h"

#include <algorithm>
#include <cstdio>

namespace orvane
{

namespace
{
/** Seconds the amplitude envelope lasts for a length 0-127 over the sample range. */
float envelopeTime(std::int32_t length, std::uint32_t sampleLength)
{
    // Frames are counted at 44,100 per second. A range of 88200 frames is 2 s, so length 127 gives
    // 2.05 s, length 64 about 1.06 s and length 0 just the 0.05 s floor.
    const float rangeSeconds = float(double(sampleLength) / 44100.0);
    return float(double(length) / 127.0 * double(rangeSeconds)) + 0.05f;
}

float controllerFraction(int value)
{
    return float(double(value) / 127.0);
}
} // namespace

kSamplerSound::kSamplerSound(const juce::String& path, const juce::BigInteger& notes, int channel, int root,
                             int useGainFade, int ignoreTransients)
    : controlChannel(channel), midiNotes(notes), rootNote(root), audioPath(path)
{
    const juce::File file(audioPath);
    if (!file.existsAsFile())
    {
        std::fprintf(stderr, "file does not exist %s\n", audioPath.toRawUTF8());
        fileMissing = true;
        return;
    }

    std::unique_ptr<juce::AudioFormatReader> reader = createSamplerReader(file);
    if (reader == nullptr)
    {
        // Nothing reads it, not even the system reader: as good as missing.
        fileMissing = true;
        return;
    }
    // Copied out now, because the reader is moved into the fade reader or released to its source
    // below.
    const auto metadata = reader->metadataValues;
    const auto frames = reader->lengthInSamples;
    const auto channels = int(reader->numChannels);
    const auto rate = float(reader->sampleRate);

    if (useGainFade == 1)
    {
        auto fade = std::make_unique<GainFadeFileReader>(std::move(reader));
        // A bare pointer for later access; ownership passes on to readerSource with the reader.
        gainFadeReader = fade.get();
        reader = std::move(fade);
    }
    readerSource = std::make_unique<juce::AudioFormatReaderSource>(reader.release(), true);
    cuePointSource = std::make_unique<CuePointAudioSource>(readerSource.get());

    // Needs cuePointSource to exist, since each transient tag adds a cue point to it.
    readMetadata(metadata, ignoreTransients != 0);
    // Tags such as tempo or beats switch looping on without giving a loop. With only a tempo tag
    // the loop is 0 to 0, so looping goes off again; with transients it stays on and an end of 0
    // becomes the whole file below.
    if (looping && loopStart >= loopEnd && !hasTransients)
        looping = false;

    // sampleRate must be set before tempoFromBeats, which divides by it.
    numChannels = channels;
    sampleRate = rate;
    const auto length32 = std::uint32_t(juce::jlimit<juce::int64>(0, 0xffffffffLL, frames));
    if (beats != 0 && hasTransients)
        tempoFromBeats(length32);

    fileMissing = false;
    cuePointSource->addCuePoint(0, longPreloadFrames);
    cuePointSource->addCuePoint(loopStart, longPreloadFrames);
    sampleStart = 0;
    fileLength = length32;
    sampleLength = length32;
    if (looping && loopEnd == 0)
    {
        loopStart = 0;
        loopEnd = length32;
    }
    leftOutputChannel = 0;
    rightOutputChannel = 1;
    // Comes last because the envelope times depend on sampleLength.
    updateEnvelopes();
}

kSamplerSound::~kSamplerSound()
{
    // The voices have let go of the cue source, but the read-ahead thread may still be reading it.
    if (cuePointSource != nullptr && SharedBufferingAudioSourceThread::hasInstance())
        SharedBufferingAudioSourceThread::getInstance()->forgetInput(cuePointSource.get());
    // The cue source was built on a bare pointer to the reader source, so it goes first.
    cuePointSource.reset();
    readerSource.reset();
}

// Loop0Start and Loop0End must match exactly, the other keys by prefix, so numbered transient keys
// all count. An end or a numerator alone does not switch looping on.
void kSamplerSound::readMetadata(const juce::StringPairArray& metadata, bool ignoreTransients)
{
    const auto& keys = metadata.getAllKeys();
    const auto& values = metadata.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& key = keys[i];
        const auto& value = values[i];
        if (key == "Loop0Start")
        {
            loopStart = std::uint32_t(value.getLargeIntValue());
            looping = true;
        }
        else if (key == "Loop0End")
            loopEnd = std::uint32_t(value.getLargeIntValue());
        else if (key.startsWith("transient"))
        {
            if (ignoreTransients)
                continue;
            hasTransients = true;
            looping = true;
            cuePointSource->addCuePoint(value.getLargeIntValue(), shortPreloadFrames);
        }
        else if (key.startsWith("tempo"))
        {
            looping = true;
            tempo = value.getFloatValue();
        }
        else if (key.startsWith("denominator"))
        {
            looping = true;
            denominator = std::uint32_t(value.getLargeIntValue());
        }
        else if (key.startsWith("numerator"))
            numerator = std::uint32_t(value.getLargeIntValue());
        else if (key.startsWith("beats"))
        {
            looping = true;
            beats = std::uint32_t(value.getLargeIntValue());
        }
    }
}

void kSamplerSound::tempoFromBeats(std::uint32_t frames)
{
    const float seconds = float(frames) / sampleRate;
    // Beats per minute: 8 beats over 176400 frames at 44,100 Hz last 4 s, which gives 120.
    tempo = float(double(beats) / (double(seconds) * (1.0 / 60.0)));
}

void kSamplerSound::setParameter(int type, int v)
{
    const float c = controllerFraction(v);
    switch (type)
    {
    case ParameterType::pitchShift:
        // 0 gives -12, 64 gives 0 and 127 gives 11.8125, so the top stays just short of +12.
        pitchShift = float(double(v) / 128.0 * 24.0 - 12.0);
        break;
    case ParameterType::gain:
        gain = 2.0f * c;
        break;
    case ParameterType::attack:
        adsr.setAttackTime(2.0f * c);
        break;
    case ParameterType::sustain:
        adsr.setSustainLevel(c);
        break;
    case ParameterType::decay:
        adsr.setDecayTime(2.0f * c + 0.01f);
        break;
    case ParameterType::release:
        // The full value on an unlooped sound sets a release rate of 0 instead of a time;
        // otherwise 127 means 2.05 s.
        if (v == 127 && !looping)
            adsr.setReleaseRate(0.0f);
        else
            adsr.setReleaseTime(2.0f * c + 0.05f);
        break;
    case ParameterType::outputPair:
        // Pairs count from 0: value 1 selects channels 2 and 3.
        leftOutputChannel = 2 * v;
        rightOutputChannel = 2 * v + 1;
        break;
    case ParameterType::reverse:
        reverse = v != 0;
        break;
    case ParameterType::looping:
        // With a slice pattern the switch drives the pattern's repeats and leaves the sound's own
        // looping flag alone.
        if (slicePattern != nullptr)
            slicePattern->repeats = v != 0;
        else
            looping = v != 0;
        break;
    case ParameterType::length:
        length = v;
        // Replaces attack, decay, sustain and release values set earlier through their own types,
        // as the gate case does too.
        updateEnvelopes();
        break;
    case ParameterType::gate:
        gate = v;
        updateEnvelopes();
        break;
    case ParameterType::drive:
        drive = c;
        break;
    case ParameterType::balance:
        // Dividing by 128 puts 64 at exactly 0.5, the field's default.
        balance = float(double(v) / 128.0);
        break;
    case ParameterType::lowPass:
        lpFilter = c;
        break;
    case ParameterType::transpose:
        transpose = float(v - 64);
        break;
    default:
        break;
    }
}

void kSamplerSound::setSampleRange(std::uint32_t start, std::uint32_t rangeLength)
{
    if (fileMissing)
        return;
    // The total length from a fresh reader of our own formats, as the file stands now.
    juce::AudioFormatManager manager;
    registerSamplerFormats(manager);
    std::unique_ptr<juce::AudioFormatReader> reader(manager.createReaderFor(juce::File(audioPath)));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return;
    const double total = double(reader->lengthInSamples);
    reader.reset();

    // Leaves at least one frame after the start: in a file of 1000 frames, start 1200 and length
    // 500 become 999 and 1.
    const double clampedStart = std::min(double(start), total - 1.0);
    const double clampedLength = std::min(double(rangeLength), total - clampedStart);
    sampleStart = std::uint32_t(clampedStart);
    sampleLength = std::uint32_t(clampedLength);

    // Drops every earlier cue point, those of the transients included; only the new start is
    // preloaded.
    cuePointSource->clearCuePoints();
    cuePointSource->addCuePoint(sampleStart, shortPreloadFrames);
    loopStart = sampleStart;
    loopEnd = sampleStart + sampleLength;
    if (beats != 0 && hasTransients)
        tempoFromBeats(sampleLength);
}

void kSamplerSound::updateEnvelopes()
{
    const float time = envelopeTime(length, sampleLength);
    if (slicePattern != nullptr)
    {
        // Slices decay to silence in a time set by length alone, from 0.05 s up, whatever the
        // sample range; 127 sets a decay rate of 0 instead.
        adsr.setAttackTime(0.0f);
        if (length == 127)
            adsr.setDecayRate(0.0f);
        else
            adsr.setDecayTime(float(double(length) / 127.0) + 0.05f);
        adsr.setReleaseTime(0.05f);
        adsr.setSustainLevel(0.0f);

        slicePattern->longPlay = gate == 0;
        if (gate != 0)
        {
            // A gated pattern repeats, with its length taken from its last event; this overrides
            // repeats as the looping parameter left it.
            slicePattern->repeats = true;
            slicePattern->length = float(slicePattern->events.getLastEventTime());
        }
        else
            slicePattern->repeats = false;
        return;
    }

    adsr.setAttackTime(0.0f);
    if (gate == 0)
    {
        // Ungated, the decay shapes the whole note: sustain is 0 and length sets the decay time.
        adsr.setSustainLevel(0.0f);
        if (length == 127)
        {
            adsr.setDecayRate(0.0f);
            adsr.setReleaseRate(0.0f);
        }
        else
        {
            adsr.setDecayTime(time);
            adsr.setReleaseTime(0.0f);
        }
    }
    else
    {
        // Gated, the note holds at full level and length sets the release time instead.
        adsr.setDecayTime(0.0f);
        adsr.setSustainLevel(1.0f);
        adsr.setReleaseTime(time);
    }
}

void kSamplerSound::setSlicePattern(ArpPattern* pattern)
{
    // Stored first, because updateEnvelopes picks its branch by this pointer; null brings back the
    // plain envelope.
    slicePattern = pattern;
    updateEnvelopes();
}

} // namespace orvane
