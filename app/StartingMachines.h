#pragma once

#include "app/orvaneViewController.h"
#include "host/MachinePort.h"

#include <memory>

namespace platform::ui
{
class View;
}

namespace orvane
{

class AudioOutput;
class AudioOutputDelegate;
class MasterOutputController;
class SynthesizerPanel;
class Transport;

/** The machines both programs start with, made and wired one way: the transport (every later machine's
    play head, its click straight to the device past the master), the master output, and the synthesizer
    (playing what arrives at the graph's input) wired to the master. */
namespace startingMachines
{

/** The window both programs fill, in points. */
inline constexpr float screenWidth = 1024.0f, screenHeight = 768.0f;

inline constexpr const char* transportClassName = "TransportViewController";
inline constexpr const char* synthesizerClassName = "VorthelVSController";
inline constexpr MachinePort synthesizerOutput{ MachinePort::outputType, 0 };
inline constexpr MachinePort masterInput{ MachinePort::inputType, 0 };

/** Adds the transport panel first, so its transport is the graph's and every later machine's play head. */
MachineViewController& addTransport(orvaneViewController& root);

/** The master output; its processor load is the output's share of the buffer period when there is an output.
 */
MasterOutputController& addMasterOutput(orvaneViewController& root, AudioOutput* output);

/** The screen-sized root view both programs stand on. */
std::unique_ptr<platform::ui::View> makeRootView();

/** The graph plays through the output (none: nothing plays), whose MIDI and connection notices go to the
    delegate. True when attached, so the root detaches it when it goes. */
bool playThrough(orvaneViewController& root, AudioOutput* output, AudioOutputDelegate& delegate);

using PanelFactory = std::function<std::unique_ptr<SynthesizerPanel>(int bufferSize)>;

/** The synthesizer's kind: its panel from makePanel, its machine on the process's preset store. */
MachineClass synthesizerClass(PanelFactory makePanel);

/** Adds the synthesizer, feeds it the graph's input and wires it to the master. */
SynthesizerPanel& addSynthesizer(orvaneViewController& root, PanelFactory makePanel,
                                 MasterOutputController& master);

/** Plays the transport from the start with its click on, through the transport panel as its click and play
    buttons would; false without a transport panel. */
[[nodiscard]] bool startMetronome(orvaneViewController& root);

/** Opens the transport's session settings (tempo, shuffle, count-in, the sync link) in their popover at the
    anchor, or closes them when open; false without a transport panel or a MIDI hub. For a program without
    the transport's bar. */
bool toggleSessionSettings(orvaneViewController& root, platform::ui::View& anchor);

/** The screen names "--show" gives the synthesizer panel's sequence menu, and the quantize list pushed in
    it. */
inline constexpr const char* sequenceMenuScreen = "seqmenu";
inline constexpr const char* quantizeMenuScreen = "quantize";
/** Presses the synthesizer panel's sequence menu button and, with the list, its quantize button, as a
    finger would; false for a panel without them. */
bool openSequenceMenu(SynthesizerPanel* panel, bool withQuantizeList);

/** Renders the graph without a device until the panel shows its start preset, then a little longer so
    every value it sets has come back: a picture taken afterwards is the screen as it plays. betweenBlocks
    moves time on and runs the main thread's queue. False when the preset did not show within maxBlocks. */
[[nodiscard]] bool renderUntilPresetShown(orvaneViewController& root, SynthesizerPanel* panel,
                                          const std::function<void()>& betweenBlocks, int maxBlocks);
/** The block size renderUntilPresetShown renders with. */
inline constexpr int settleBlockSize = 512;

/** The master output's left and right meters, the louder one; 0 without a master. */
float masterLevel(MasterOutputController* master);

} // namespace startingMachines

} // namespace orvane
