#pragma once

#include "platform/ui/ViewController.h"

namespace orvane
{

class MachineAudioProcessor;
class VorthelVSPanelServices;

/** The base of the synthesizer's sub-panels: each knows its parent panel and the synthesizer machine, and
    changes the engine only through controller messages posted to that machine. Both outlive the sub-panel.
    Main thread. */
class MachineSubController : public platform::ui::ViewController
{
public:
    MachineSubController(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
        : mParentView(parent), mSharedAudioProc(machine)
    {
    }

    VorthelVSPanelServices& mainController() const { return mParentView; }
    MachineAudioProcessor& mainMachine() const { return mSharedAudioProc; }

    /** Posts controller `number` on `channel` with `value`, stamped now, to the machine. */
    void postController(int number, int channel, int value) const;

private:
    VorthelVSPanelServices& mParentView;
    MachineAudioProcessor& mSharedAudioProc;
};

} // namespace orvane
