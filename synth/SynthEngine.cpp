/*
 * Carries note events from the posting thread to the voices and runs the per-block work of the
 * four voices and the modules they share. Events wait in a ring; prepareBlock, on the audio
 * thread, hands them to the voice manager, runs its block step and then the global LFOs and noise.
 * Rendering the voices comes after that, so their routes read what the shared modules wrote for
 * the same block. init has to run first, because it links each voice to the LFOs, the noise and
 * the voice manager. The ring indices and the all-notes-off request carry the note traffic between
 * threads.
 */
#include "synth/SynthEngine.h"

#include "synth/RateValues.h"
#include "synth/TableDescriptor.h"

#include <algorithm>
#include <array>

namespace vrtx
{

// The pool is declared before the voices, so it already exists when each voice is given it here.
SynthEngine::SynthEngine()
    : voices{ { SynthVoice(pool), SynthVoice(pool), SynthVoice(pool), SynthVoice(pool) } }
{
    // Builds the shared sine and pitch-ratio tables here, so the audio thread never does.
    TableDescriptor::writeShared();
    ringNotes.fill(kAllNotesOff);
}

int SynthEngine::init()
{
    // Rates come first, since the voices below are initialised with the sample rate read back from
    // the pool.
    pool.rates().setDefaults();
    ringWrite.store(0, std::memory_order_relaxed);
    ringRead.store(0, std::memory_order_relaxed);
    allOffRequest.store(kNoRequest, std::memory_order_relaxed);
    pool.init();
    ringNotes.fill(kAllNotesOff);
    ringValues.fill(0);

    voiceManager.init(pool, kDefaultSampleRate);
    for (auto& lfo : lfos)
        lfo.init(pool);
    lfoCount.store(0, std::memory_order_relaxed);
    noise.init(pool);
    noiseActive.store(0, std::memory_order_relaxed);

    VoiceEngineLinks links;
    for (int i = 0; i < kGlobalLfoCount; ++i)
        links.lfos[(std::size_t)i] = &lfos[(std::size_t)i];
    links.noise = &noise;
    links.controls = &voiceManager;
    for (int v = 0; v < kVoiceCount; ++v)
    {
        SynthVoice& voice = voices[(std::size_t)v];
        voice.init(pool.rates().sampleRate, v, kDetuneSeeds[(std::size_t)v], links);
        // After the block's own init, which resets its envelopes.
        voice.setAdsrGateSource(voiceManager.getGateDescriptor(v));
    }
    return 0;
}

// The pool's rate values change before the modules are told, because the LFOs and the noise get no
// rate as an argument.
void SynthEngine::setSampleRate(float rate)
{
    pool.rates().setSampleRate(rate);
    for (auto& voice : voices)
        voice.setSampleRate(rate);
    for (auto& lfo : lfos)
        lfo.setSampleRate();
    noise.setSampleRate();
}

void SynthEngine::shutdown()
{
    for (auto& voice : voices)
        voice.shutdown();
    voiceManager.shutdown();
    for (auto& lfo : lfos)
        lfo.shutdown();
    noise.shutdown();
}

void SynthEngine::setLfoCount(int count)
{
    lfoCount.store(std::clamp(count, 0, kGlobalLfoCount), std::memory_order_relaxed);
}

bool SynthEngine::postNoteEvent(int kind, int note, int value)
{
    const int32_t w = ringWrite.load(std::memory_order_relaxed);
    const int32_t r = ringRead.load(std::memory_order_acquire);
    // One slot stays empty, so equal indices can only mean an empty ring; at most 63 events wait.
    if (((w + 1) & kRingMask) == r)
    {
        // Full: keep what is waiting rather than wrap over it.
        refused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const int32_t clamped = std::clamp<int32_t>(note, kLowestRingNote, kHighestRingNote);
    if (kind == kNoteOnKind)
    {
        ringNotes[(std::size_t)w] = clamped;
        ringValues[(std::size_t)w] = value;
    }
    else
    {
        // Clamping to 21 or above keeps a stored note-off at -21 or below, so it cannot be
        // mistaken for the all-notes-off entry, -1.
        ringNotes[(std::size_t)w] = note == kAllNotesOff ? kAllNotesOff : -clamped;
        ringValues[(std::size_t)w] = note == kAllNotesOff ? 0 : value;
    }
    // The release store publishes the entry written above; prepareBlock's acquire load then sees
    // both of its values.
    ringWrite.store((w + 1) & kRingMask, std::memory_order_release);
    return true;
}

void SynthEngine::allNotesOff()
{
    // Takes effect after every event already in the ring, before any posted later.
    allOffRequest.store(ringWrite.load(std::memory_order_acquire), std::memory_order_release);
}

int SynthEngine::pendingNoteEvents() const
{
    return (ringWrite.load(std::memory_order_acquire) - ringRead.load(std::memory_order_acquire)) & kRingMask;
}

// Reached both from a posted request and from a -1 entry in the ring, so the two ways of asking
// end notes alike.
void SynthEngine::handleAllNotesOff()
{
    for (auto& voice : voices)
        voice.forceIdle();
    voiceManager.noteEvent(kAllNotesOff, false, 0);
}

void SynthEngine::handleRingEntry(int32_t note, int32_t value)
{
    if (note > 0)
        voiceManager.noteEvent(note, true, value);
    else if (note == kAllNotesOff)
        handleAllNotesOff();
    else
        voiceManager.noteEvent(-note, false, value);
}

void SynthEngine::prepareBlock()
{
    // The write index is read before the request, so a request that names a later position than this
    // snapshot is carried out after the events read now, never before them.
    const int32_t w = ringWrite.load(std::memory_order_acquire);
    const int32_t request = allOffRequest.exchange(kNoRequest, std::memory_order_acq_rel);
    int32_t r = ringRead.load(std::memory_order_relaxed);
    const int32_t pending = (w - r) & kRingMask;
    // Distance of the request from the read index, wrapped like the ring: with read 60, write 2
    // and a request at 62, pending is 6 and the request runs after two events.
    const int32_t requestAt =
        request == kNoRequest ? -1 : std::min<int32_t>((request - r) & kRingMask, pending);

    // The loop goes one pass beyond the last event, so a request placed after all of them is still
    // carried out before the break.
    for (int32_t i = 0;; ++i)
    {
        if (i == requestAt)
            handleAllNotesOff();
        if (i == pending)
            break;
        handleRingEntry(ringNotes[(std::size_t)r], ringValues[(std::size_t)r]);
        r = (r + 1) & kRingMask;
    }
    // Publishing the read index last hands the slots back to the producer only once their entries
    // have been used.
    ringRead.store(r, std::memory_order_release);

    voiceManager.processBlock();

    const int lastVoice = voiceManager.getLastVoice();
    // Clamped again here because lfoCountValue lets the count be written without going through
    // setLfoCount.
    const int lfosToRun = std::clamp<int>(lfoCount.load(std::memory_order_relaxed), 0, kGlobalLfoCount);
    for (int i = 0; i < lfosToRun; ++i)
        lfos[(std::size_t)i].process(lastVoice);
    if (noiseActive.load(std::memory_order_relaxed) != 0)
        noise.process(lastVoice);
}

void SynthEngine::renderVoice(int voice)
{
    if (voice >= 0 && voice < kVoiceCount)
        voices[(std::size_t)voice].process();
}

void SynthEngine::renderVoices()
{
    // Module by module across the voices for the filters, whose ladders run four voices side by side; a
    // voice's own order of work is unchanged, and voices do not read each other's modules.
    std::array<bool, kVoiceCount> sounding{};
    for (int v = 0; v < kVoiceCount; ++v)
        sounding[(std::size_t)v] = voices[(std::size_t)v].processSources();

    for (int slot = 0; slot < SynthVoice::kFilterSlots; ++slot)
    {
        // Filters are packed by variant, since runLadders works on a list without gaps; a silent
        // voice or a filter with nothing to run takes no place in it.
        std::array<VoiceFilter*, kVoiceCount> byVariant[2]{};
        int counts[2] = {};
        for (int v = 0; v < kVoiceCount; ++v)
        {
            SynthVoice& voice = voices[(std::size_t)v];
            if (!sounding[(std::size_t)v] || slot >= voice.filterCount())
                continue;
            if (VoiceFilter* filter = voice.prepareFilter(slot))
            {
                const int group = filter->getVariant() == VoiceFilter::vsVariant ? 1 : 0;
                byVariant[group][(std::size_t)counts[group]++] = filter;
            }
        }
        for (int group = 0; group < 2; ++group)
            VoiceFilter::runLadders(byVariant[group].data(), counts[group]);
    }

    for (int v = 0; v < kVoiceCount; ++v)
        if (sounding[(std::size_t)v])
            voices[(std::size_t)v].processOutputs();
}

void SynthEngine::connectGlobal(int voice, int source, int offset, int destination)
{
    if (voice >= 0 && voice < kVoiceCount)
        voices[(std::size_t)voice].connectGlobal(source, offset, destination);
}

void SynthEngine::disconnectGlobal(int voice, int destination, int source, int offset)
{
    if (voice >= 0 && voice < kVoiceCount)
        voices[(std::size_t)voice].disconnectGlobal(destination, source, offset);
}

void SynthEngine::setGlobalRouteAmount(int voice, int destination, int source, int offset, float amount)
{
    if (voice >= 0 && voice < kVoiceCount)
        voices[(std::size_t)voice].setGlobalRouteAmount(destination, source, offset, amount);
}

} // namespace vrtx
