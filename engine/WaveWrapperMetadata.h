#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** The metadata of a WAV file that was compressed into another container, which kept the file's header
    (up to the data chunk's header) and its trailer (the chunks after the audio) apart from the audio.

    The two are joined into a WAV file without audio and read by the WAV format, so the keys are the ones
    the plain file gives. Every chunk length is checked against what is left; a header that is not RIFF
    WAVE gives no metadata. */
juce::StringPairArray readWaveWrapperMetadata(const juce::MemoryBlock& header,
                                              const juce::MemoryBlock& trailer);

/** The joined file itself; empty when the header is not RIFF WAVE. */
juce::MemoryBlock joinWaveWrapper(const juce::MemoryBlock& header, const juce::MemoryBlock& trailer);

} // namespace orvane
