#pragma once

namespace orvane
{

/** Told of the channel chosen in the start popover: 0 for every channel, 1 to 16 for one. Main thread. */
class StartMidiLearnDelegate
{
public:
    virtual ~StartMidiLearnDelegate() = default;
    virtual void midiChannelChangedTo(int /*channel*/) {}
};

} // namespace orvane
