/*
 * Frees a voice by resetting its note, channel and sound reference.
 */
#include "engine/SynthesiserVoice.h"

namespace orvane
{

void SynthesiserVoice::clearCurrentNote()
{
    currentlyPlayingNote = -1;
    currentChannel = 0;
    SynthesiserSound::releaseFromAudioThread(currentlyPlayingSound);
}

} // namespace orvane
