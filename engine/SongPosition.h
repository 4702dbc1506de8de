#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvane
{

/** Where the song is, as the transport keeps it. Unlike JUCE's play-head record, positions are ticks
    (480 per quarter note), and bpm is the tempo of the current block with shuffle applied. */
struct SongPosition
{
    double bpm = 120.0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    double timeInSeconds = 0.0;
    double editOriginTime = 0.0;

    /** Ticks: the start of the current block. Negative during a count-in. */
    double songPositionTicks = 0.0;
    double lastBarStartTicks = 0.0;
    double frameRate = 0.0;
    bool isPlaying = false;
    bool isRecording = false;

    /** JUCE's record, which counts in quarter notes. */
    juce::AudioPlayHead::PositionInfo toJucePositionInfo() const;
};

} // namespace orvane
