#include "engine/Transport.h"

namespace orvane
{

Transport::Transport()
{
    setPlayConfigDetails(0, 2, engineSampleRate, systemBlockSize);
    MachineAudioProcessor::prepareToPlay(engineSampleRate, systemBlockSize);
}

} // namespace orvane
