#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace orvane::aiff
{

/** The metadata chunks of an AIFF file and their keys in the metadata map that travels beside a reader or
    writer. Builders turn a map into a chunk body (empty when the chunk is not written); parsers add the keys
    of one chunk body to a map. A parser reads only within the body it is given: counts and lengths that
    point past its end end the parse, keeping the entries read whole. */

/** Keys of the map (n, an index from 0, follows a prefix). */
namespace keys
{
inline constexpr const char* numCuePoints = "NumCuePoints";
inline constexpr const char* numCueLabels = "NumCueLabels";
inline constexpr const char* numCueNotes = "NumCueNotes";
inline constexpr const char* cuePrefix = "Cue";           // + n + "Identifier" / "Offset"
inline constexpr const char* cueLabelPrefix = "CueLabel"; // + n + "Identifier" / "Text"
inline constexpr const char* cueNotePrefix = "CueNote";   // + n + "TimeStamp" / "Identifier" / "Text"
inline constexpr const char* identifier = "Identifier";
inline constexpr const char* offset = "Offset";
inline constexpr const char* text = "Text";
inline constexpr const char* timeStamp = "TimeStamp";
inline constexpr const char* midiUnityNote = "MidiUnityNote";
inline constexpr const char* numSampleLoops = "NumSampleLoops";
inline constexpr const char* transientPrefix = "transient";
inline constexpr const char* metaDataSource = "MetaDataSource";
} // namespace keys

/** The sample rate as the 80-bit extended number of the COMM chunk. Only whole rates are written: 1 or less
    as 1.0, 2^30 or more as an exponent the reader refuses. */
std::array<std::uint8_t, 10> encodeSampleRate(double rate);
/** The rate of an extended number, 0 when it is not a whole rate from 2 to below 2^30 in the usual form. */
std::uint32_t decodeSampleRate(const std::uint8_t* tenBytes);

juce::MemoryBlock buildMarkChunk(const juce::StringPairArray& metadata);
juce::MemoryBlock buildComtChunk(const juce::StringPairArray& metadata);
juce::MemoryBlock buildInstChunk(const juce::StringPairArray& metadata);
juce::MemoryBlock buildBascChunk(const juce::StringPairArray& metadata);
juce::MemoryBlock buildTrnsChunk(const juce::StringPairArray& metadata);
juce::MemoryBlock buildFllrChunk();

void parseMarkChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata);
void parseComtChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata);
void parseInstChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata);
void parseBascChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata);
void parseTrnsChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata);

/** Fixed sizes of the chunks built here. */
inline constexpr int instChunkSize = 20;
inline constexpr int bascChunkSize = 84;
inline constexpr int trnsHeaderSize = 76;
inline constexpr int trnsEntrySize = 24;
inline constexpr int fllrChunkSize = 3464;

} // namespace orvane::aiff
