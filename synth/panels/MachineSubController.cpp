#include "synth/panels/MachineSubController.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessage.h"
#include "platform/Clock.h"

namespace orvane
{

void MachineSubController::postController(int number, int channel, int value) const
{
    auto message = MidiMessage::controllerEvent(channel, number, value);
    message.setTimeStamp(platform::absoluteTime());
    mSharedAudioProc.postMessageToEngine(message);
}

} // namespace orvane
