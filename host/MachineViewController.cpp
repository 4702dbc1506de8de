/*
 * Joins a machine's on-screen panel to the audio processor behind it. Panels call mapControl to
 * tie a control to a controller number, channel and processor; from then on a user's move leaves
 * through controlChanged as a timestamped controller message, and controller messages from the
 * engine come back through handleMessages and move the matching controls. Both directions rely on
 * the same two tables, controlMap (number to controls) and controlEntries (control to processor
 * and channel). The rest places the machine on its surface, wires its ports to other machines,
 * passes on low-resolution mode, and carries preset names and sample lookups.
 */
#include "host/MachineViewController.h"

#include "engine/PresetCommand.h"
#include "host/LowResolutionView.h"
#include "host/MachineRouter.h"
#include "host/MidiManager.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/Clock.h"
#include "platform/StoragePaths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "ui/controls/KUIControl.h"
#include "ui/controls/Knob.h"
#include "ui/controls/Toggle.h"
#include "ui/controls/kSlider.h"

#include <algorithm>

namespace orvane
{

using platform::ui::Control;

namespace
{

/** A controller message as the engine expects it: number and value cut to a byte, stamped now. */
MidiMessage stampedController(int channel, int number, int value)
{
    // The channel counts from 1 and goes into the low four bits of the status byte: channel 3,
    // number 74, value 100 becomes B2 4A 64. Masking with 0x0F wraps a channel past 16 instead of
    // spilling into the message type.
    const auto bytes = std::array<std::uint8_t, 3>{ std::uint8_t(0xB0 | ((channel - 1) & 0x0F)),
                                                    std::uint8_t(number & 0xFF), std::uint8_t(value & 0xFF) };
    return MidiMessage(bytes.data(), int(bytes.size()), platform::absoluteTime());
}

} // namespace

MachineViewController::MachineViewController(int /*bufferSize*/)
{
}

MachineViewController::~MachineViewController()
{
    // The controls may outlive the panel (they belong to its view, which the base destroys after this):
    // take the actions off them first.
    controlActions.clear();
    // Each attachment was built with a reference to this panel, so they go while the panel's
    // members still exist.
    panelRegistrations.clear();
}

// Tells the machine view who controls it, places its ports and sets up MIDI learning. The done
// flag is raised last, so it is true only once all of that has run. A view that is not an
// OVMachineView skips the first two steps.
void MachineViewController::viewDidLoad()
{
    if (auto* machine = machineView())
    {
        machine->setController(this);
        machine->updatePortLocations();
    }
    setupMidiLearn();
    mIsDoneLoading = true;
}

// Null while the view is not loaded and also when the loaded view is of another kind, so callers
// test the result before use.
OVMachineView* MachineViewController::machineView() const
{
    return dynamic_cast<OVMachineView*>(viewIfLoaded());
}

// Climbs from the panel's view to the root and keeps the last machine view met, so a machine
// nested inside another reports the position of the one that encloses it. Gives -1 when there is
// no machine view on the way.
int MachineViewController::surfacePosition() const
{
    const OVMachineView* outermost = nullptr;
    for (auto* view = viewIfLoaded(); view != nullptr; view = view->superview())
        if (const auto* machine = dynamic_cast<const OVMachineView*>(view))
            outermost = machine;
    return outermost != nullptr ? outermost->surfacePosition() : -1;
}

//==================================================================================================
// Low-resolution mode

void MachineViewController::setLowRes(bool lowRes)
{
    // Repeating the current mode costs nothing: the view tree is walked only on a change.
    if (lowRes == mLowRes)
        return;
    mLowRes = lowRes;
    if (auto* lit = enclosure())
        lit->setHighlighted(lowRes);
    if (auto* own = viewIfLoaded())
        setLowResOnAllSubviews(*own, lowRes);
}

// Walks depth first, so the views inside a subview are told before the subview itself. The view
// passed in is not told, only what lies below it. Views without the LowResolutionView interface
// are passed over, but their children are still visited.
void MachineViewController::setLowResOnAllSubviews(platform::ui::View& view, bool lowRes)
{
    for (auto* subview : view.subviews())
    {
        setLowResOnAllSubviews(*subview, lowRes);
        if (auto* drawsSimply = dynamic_cast<LowResolutionView*>(subview))
            drawsSimply->setLowRes(lowRes);
    }
}

//==================================================================================================
// Automatic cabling

bool MachineViewController::canAutoRouteMachine(const MachineViewController& machine) const
{
    const auto* mine = machineView();
    const auto* theirs = machine.machineView();
    if (mine == nullptr || theirs == nullptr)
        return false;
    // One free direction is enough: an output there with an input here, or the reverse. Two
    // sources without inputs give false. Only the number of ports counts, not whether they are
    // already cabled.
    return (theirs->outputCount() > 0 && mine->inputCount() > 0) ||
           (theirs->inputCount() > 0 && mine->outputCount() > 0);
}

bool MachineViewController::doAutoRoute(MachineRouter& router)
{
    auto* mine = machineView();
    if (mine == nullptr || mine->outputCount() == 0)
        return false;

    // True when a cable runs straight from that machine into one of this machine's inputs; cabling
    // back to it would close a loop of two.
    const auto feedsMe = [mine](const OVMachineView& machine)
    {
        for (auto* port : mine->ports())
            if (port->type() == OVMachinePortView::input && port->connectedTo() != nullptr &&
                port->connectedTo()->machine() == &machine)
                return true;
        return false;
    };

    // Goes through the machines from last to first, so the latest in the router's list is
    // preferred.
    const auto machines = router.routableMachines();
    for (auto candidate = machines.rbegin(); candidate != machines.rend(); ++candidate)
    {
        if (*candidate == this || *candidate == nullptr)
            continue;
        auto* theirs = (*candidate)->machineView();
        if (theirs == nullptr || feedsMe(*theirs) || !(*candidate)->isAutoRouteDefault())
            continue;
        auto* input = theirs->getNextAvailablePortOfType(OVMachinePortView::input);
        auto* output = mine->getNextAvailablePortOfType(OVMachinePortView::output);
        // Both ends need a free port. A candidate whose inputs are all taken is skipped and the
        // one before it gets its turn.
        if (input == nullptr || output == nullptr)
            continue;
        // One call makes at most one cable.
        router.connectPorts(*output, *input);
        return true;
    }
    return false;
}

// Cables a given machine to this one according to its ports: with inputs and outputs it is an
// insert, with outputs only a source. A machine without outputs is refused with false. Insert
// cables use port 0 on both sides; a source takes the first free input here.
bool MachineViewController::doAutoRoute(MachineRouter& router, MachineViewController& machine)
{
    auto* mine = machineView();
    auto* theirs = machine.machineView();
    if (mine == nullptr || theirs == nullptr)
        return false;

    constexpr int input = OVMachinePortView::input;
    constexpr int output = OVMachinePortView::output;
    if (theirs->inputCount() > 0 && theirs->outputCount() > 0)
    {
        // An insert: it goes into the cable after this machine, or before it.
        auto* theirInput = theirs->getPort(0, input);
        auto* theirOutput = theirs->getPort(0, output);
        if (theirInput == nullptr || theirOutput == nullptr)
            return false;
        if (auto* myOutput = mine->getPort(0, output))
        {
            auto* next = myOutput->connectedTo();
            if (next == nullptr)
            {
                machine.doAutoRoute(router);
                return true;
            }
            // The old cable is taken out first, so both of its ends are free for the two new ones.
            // With A cabled to C and B inserted, A to C becomes A to B and B to C.
            router.disconnectPorts(*myOutput, *next);
            router.connectPorts(*myOutput, *theirInput);
            router.connectPorts(*theirOutput, *next);
            return true;
        }
        auto* myInput = mine->getPort(0, input);
        if (myInput == nullptr)
            return false;
        // Reached only when this machine has no output, so the insert goes in front of it. The
        // upstream port is remembered before the cable is cut, because it is needed again for the
        // insert's input. With nothing upstream, only the cable from the insert to this machine is
        // made.
        auto* previous = myInput->connectedTo();
        if (previous != nullptr)
            router.disconnectPorts(*previous, *myInput);
        router.connectPorts(*theirOutput, *myInput);
        if (previous != nullptr)
            router.connectPorts(*previous, *theirInput);
        return true;
    }

    if (theirs->inputCount() > 0 || theirs->outputCount() == 0 || mine->inputCount() == 0)
        return false;

    // A source: into this machine's first free input.
    auto* theirOutput = theirs->getPort(0, output);
    auto* myInput = mine->getNextAvailablePortOfType(input);
    if (theirOutput == nullptr || myInput == nullptr)
        return false;
    router.connectPorts(*theirOutput, *myInput);
    return true;
}

//==================================================================================================
// Wiring

void MachineViewController::joinPanelList(MachineAudioProcessor& processor)
{
    // Keeps one attachment per processor. Each mapControl call with a processor comes through
    // here, so a panel with twenty knobs on one processor still registers once.
    const bool present =
        std::any_of(panelRegistrations.begin(), panelRegistrations.end(),
                    [&](const MachinePanelAttachment& a) { return a.getProcessor() == &processor; });
    if (!present)
        panelRegistrations.emplace_back(processor, *this);
}

void MachineViewController::leavePanelList(MachineAudioProcessor& processor)
{
    panelRegistrations.erase(std::remove_if(panelRegistrations.begin(), panelRegistrations.end(),
                                            [&](const MachinePanelAttachment& a)
                                            { return a.getProcessor() == &processor; }),
                             panelRegistrations.end());
}

void MachineViewController::setAudioProcessor(MachineAudioProcessor* processor)
{
    // The old processor's list is left before the field changes, while the pointer to it is still
    // at hand. Passing the current processor again leaves and rejoins, and applies the sequence
    // defaults again.
    if (mAudioProcessor != nullptr)
        leavePanelList(*mAudioProcessor);
    mAudioProcessor = processor;
    if (processor != nullptr)
    {
        joinPanelList(*processor);
        setSequenceDefaults();
    }
}

// Handles two cases: a new processor is moved into the graph and becomes the panel's own, while
// without one the graph is searched for the node that already holds the panel's processor. The
// node stays null if none does. A null graph clears the node but leaves the audio processor set.
void MachineViewController::setGraph(juce::AudioProcessorGraph* newGraph,
                                     std::unique_ptr<MachineAudioProcessor> processor)
{
    mGraph = newGraph;
    mNode = nullptr;
    if (newGraph == nullptr)
        return;

    if (processor != nullptr)
    {
        // The plain pointer is taken before the move, since afterwards the graph owns the
        // processor and the unique_ptr is empty.
        auto* raw = processor.get();
        mNode = newGraph->addNode(std::move(processor));
        setAudioProcessor(raw);
        return;
    }
    for (auto* candidate : newGraph->getNodes())
        if (candidate->getProcessor() == mAudioProcessor)
            mNode = candidate;
}

// Detaches from the main processor first, then drops the attachments that joined through controls
// mapped to other processors.
void MachineViewController::removeFromTable()
{
    setAudioProcessor(nullptr);
    panelRegistrations.clear();
    // The hub would otherwise hand a learned knob's next move to a panel that is about to go.
    if (learnState != nullptr)
        if (auto* hub = midiManager())
            hub->removeMidiLearnTargetsForMachine(&midiLearnDelegate());
}

//==================================================================================================
// Control mapping

void MachineViewController::mapControl(Control* control, int number, int channel,
                                       MachineAudioProcessor* processor)
{
    // A control the panel does not have is ignored, so callers need not test for it.
    if (control == nullptr)
        return;

    if (processor != nullptr)
    {
        joinPanelList(*processor);
        // The control's state now is where the controller starts in every loop.
        const int value = isBypassSwitch(*control) ? mBypassSwitch->value() : getValueOfControl(*control);
        processor->setControllerValueEverywhere(channel, number, value);
    }

    // Several controls may share a number, also on different channels; handleMessages picks among
    // them by channel.
    controlMap[number].emplace_back(control);
    // A name scripts and tools find the control by: "control-<channel>-<number>".
    if (control->getComponentID().isEmpty())
        control->setComponentID("control-" + juce::String(channel) + "-" + juce::String(number));

    // Must be read before the entry is written on the next line; afterwards an entry would be
    // found for every control and the actions would never be attached. A control mapped a second
    // time keeps its first set of actions, so one move does not send twice.
    const bool hasActions = entryFor(*control) != nullptr;
    controlEntries[control] = ControlEntry{ control, processor, channel };
    if (!hasActions)
    {
        controlActions.push_back(control->addTarget([this](Control& c, Control::Event) { controlChanged(c); },
                                                    Control::valueChanged));
        // Touch and release mirror each other: a finger sliding off the control counts as letting
        // go, and sliding back on as touching again.
        controlActions.push_back(control->addTarget([this](Control& c, Control::Event) { controlTouched(c); },
                                                    Control::touchDown | Control::touchDragEnter));
        controlActions.push_back(
            control->addTarget([this](Control& c, Control::Event) { controlReleased(c); },
                               Control::touchUpInside | Control::touchUpOutside | Control::touchDragExit));
    }

    // Knobs and faders open their precision editors through the panel.
    if (auto* knob = dynamic_cast<Knob*>(control))
        knob->setMachineViewController(this);
    else if (auto* slider = dynamic_cast<kSlider*>(control))
        slider->setMachineViewController(this);
}

// A control mapped before keeps its recorded processor; a new one gets the panel's main processor.
void MachineViewController::mapControl(Control* control, int number, int channel)
{
    if (control == nullptr)
        return;
    mapControl(control, number, channel, audioProcessorForControl(*control));
}

void MachineViewController::setupBypassWithControllerNumber(int number)
{
    auto* bypass = bypassSwitch();
    if (bypass == nullptr)
        return;
    // The switch is set before it is mapped, because mapControl reads its state and writes it to
    // the processor as the controller's starting value.
    bypass->setToggle(false, false);
    bypass->setEnabled(true);
    if (mAudioProcessor != nullptr)
        mAudioProcessor->bypassController = number;
    mapControl(bypass, number);
}

void MachineViewController::setupKnob(Knob* knob, const juce::String& imageName, int frameCount, int number)
{
    if (knob == nullptr)
        return;
    knob->setupKnobWithName(imageName, false, frameCount);
    mapControl(knob, number);
}

void MachineViewController::setupToggle(OnOffSlideButton* toggle, const juce::String& imageName, int number)
{
    if (toggle == nullptr)
        return;
    toggle->setBackgroundColour(juce::Colours::transparentBlack);
    toggle->setThumbView(
        std::make_unique<platform::ui::ImageView>(platform::ui::ImageLibrary::shared().image(imageName)));
    // Set off before mapping, as mapControl takes the starting value from the switch.
    toggle->setToggle(false, false);
    toggle->setEnabled(true);
    mapControl(toggle, number);
}

const MachineViewController::ControlEntry* MachineViewController::entryFor(const Control& control) const
{
    const auto found = controlEntries.find(&control);
    // The table is keyed by address, and a new control may be created where a destroyed one was.
    // The stored pointer turns null when its control is deleted, so a stale entry does not match
    // and the new control counts as unmapped.
    if (found == controlEntries.end() || found->second.control.getComponent() != &control)
        return nullptr;
    return &found->second;
}

bool MachineViewController::isBypassSwitch(const Control& control) const
{
    return &control == bypassSwitch();
}

MachineAudioProcessor* MachineViewController::audioProcessorForControl(const Control& control) const
{
    const auto* entry = entryFor(control);
    // The processor recorded at mapping wins. A control mapped while there was none follows
    // whichever main processor is set now.
    return entry != nullptr && entry->processor != nullptr ? entry->processor : mAudioProcessor;
}

int MachineViewController::numberForControl(const Control& control) const
{
    for (const auto& [number, controls] : controlMap)
        for (const auto& listed : controls)
            if (listed.getComponent() == &control)
                return number;
    // 0 is also a real controller number, so this result alone does not show that a control is
    // unmapped.
    return 0;
}

int MachineViewController::channelForControl(const Control& control) const
{
    const auto* entry = entryFor(control);
    // 0 stands for unmapped; MIDI channels run from 1 to 16.
    return entry != nullptr ? entry->channel : 0;
}

const MachineViewController::ControlList* MachineViewController::controlsForNumber(int number) const
{
    const auto found = controlMap.find(number);
    return found != controlMap.end() ? &found->second : nullptr;
}

int MachineViewController::numberForControl(const KUIControl& control) const
{
    // The cast picks the overload for Control; without it this method would call itself without
    // end.
    return numberForControl(static_cast<const Control&>(control));
}

int MachineViewController::channelForControl(const KUIControl& control) const
{
    return channelForControl(static_cast<const Control&>(control));
}

ControllerTable* MachineViewController::controllerTableForControl(const KUIControl& control) const
{
    return audioProcessorForControl(static_cast<const Control&>(control));
}

// Reads a control as a controller value. Continuous kinds are converted from their own value,
// switches and buttons give 127 or 0, and a control of an unknown kind gives 0.
int MachineViewController::getValueOfControl(const Control& control) const
{
    if (const auto* valueControl = dynamic_cast<const KUIControl*>(&control))
        return KUIControl::controllerValue(valueControl->value());
    if (const auto* toggle = dynamic_cast<const Toggle*>(&control))
        return KUIControl::controllerValue(toggle->value());
    if (const auto* slide = dynamic_cast<const OnOffSlideButton*>(&control))
        return slide->isOn() ? 127 : 0;
    if (dynamic_cast<const platform::ui::Button*>(&control) != nullptr)
        return control.isSelected() ? 127 : 0;
    return 0;
}

void MachineViewController::setValueForControl(int value, Control& control)
{
    // Brings 0 to 127 onto 0 to 1, so 64 becomes about 0.504. Two-state controls ignore it and
    // count any value but 0 as on.
    const float normalised = float(value) / 127.0f;
    if (auto* button = dynamic_cast<platform::ui::Button*>(&control))
        button->setSelected(value != 0);
    else if (auto* valueControl = dynamic_cast<KUIControl*>(&control))
        valueControl->setValueNoEvent(normalised);
    else if (auto* toggle = dynamic_cast<Toggle*>(&control))
        toggle->setValueNoEvent(normalised);
    else if (auto* slide = dynamic_cast<OnOffSlideButton*>(&control))
        slide->setToggle(value != 0, false);
}

//==================================================================================================
// Actions

void MachineViewController::controlTouched(Control& control)
{
    // Number and channel are cut to a byte here exactly as in controlReleased, so the release
    // names the same pair that the touch added.
    if (auto* processor = audioProcessorForControl(control))
        processor->addTouchedControl(numberForControl(control) & 0xFF, channelForControl(control) & 0xFF);

    // Buttons act as the finger lands.
    if (dynamic_cast<platform::ui::Button*>(&control) != nullptr)
    {
        // The state flips first because controlChanged reads it: a button that was off is selected
        // and then sends 127.
        control.setSelected(!control.isSelected());
        controlChanged(control);
    }
}

void MachineViewController::controlReleased(Control& control)
{
    if (auto* processor = audioProcessorForControl(control))
        processor->removeTouchedControl(numberForControl(control) & 0xFF, channelForControl(control) & 0xFF);
}

void MachineViewController::controlChanged(Control& control)
{
    auto* processor = audioProcessorForControl(control);
    const int channel = channelForControl(control);
    int value = getValueOfControl(control);
    const int number = numberForControl(control);

    if (isBypassSwitch(control))
    {
        // The light shows while the machine is active, so it is visible at 0 and hidden when
        // bypassed; setIsBypass keeps the same rule.
        value = mBypassSwitch->value();
        if (auto* led = bypassLed())
            led->setVisible(value == 0);
    }

    // Without a processor or a valid channel nothing is sent, though the bypass light has already
    // followed the switch.
    if (processor == nullptr || !isValidChannel(channel))
        return;
    processor->postMessageToEngine(stampedController(channel, number, value));
}

void MachineViewController::setIsBypass(bool bypass, bool animated)
{
    if (auto* bypassControl = bypassSwitch())
        bypassControl->setToggle(bypass, animated);
    if (auto* led = bypassLed())
        led->setVisible(!bypass);
}

void MachineViewController::selectPreset(int bank, int subBank, int preset)
{
    if (mAudioProcessor == nullptr)
        return;
    // One time for the whole command, so its bank and preset messages carry equal stamps and keep
    // their order.
    const double now = platform::absoluteTime();
    for (auto message : PresetCommand{ { bank, subBank, preset } }.messages())
    {
        message.setTimeStamp(now);
        mAudioProcessor->postMessageToEngine(message);
    }
}

//==================================================================================================
// Engine messages

void MachineViewController::handleMessagesFromProcessor(const juce::MidiBuffer& messages,
                                                        MachineAudioProcessor& from)
{
    // The panel may also be registered with processors that only some controls use; their messages
    // are not handled here.
    if (&from == mAudioProcessor)
        handleMessages(messages);
}

void MachineViewController::handleMessages(const juce::MidiBuffer& messages)
{
    for (const auto metadata : messages)
    {
        const MidiBytes message(metadata);
        // An extended controller is a controller and a system-exclusive message both.
        if (message.isController())
        {
            const int number = message.getControllerNumber();
            const int channel = message.getChannel();
            const int value = message.getControllerValue();
            const auto found = controlMap.find(number);
            // By index: showing a value may map or drop controls.
            for (size_t i = 0; found != controlMap.end() && i < found->second.size(); ++i)
            {
                auto* control = found->second[i].getComponent();
                // Skips controls that have been destroyed and those that share the number but
                // listen on another channel.
                if (control == nullptr || channelForControl(*control) != channel)
                    continue;
                if (isBypassSwitch(*control))
                {
                    // Bypass is only shown; unlike other controls, it is not passed on to external
                    // MIDI.
                    setIsBypass(value != 0, true);
                    continue;
                }
                setValueForControl(value, *control);
                sendMidiToExternal(metadata, *control);
            }
        }
        if (metadata.numBytes > 0 && metadata.data[0] == 0xF0)
            engineRecordedEvent();
    }
}

//==================================================================================================
// Presets and the catalogue

namespace
{
constexpr const char* presetNameKey = "presetName";
constexpr const char* isFactoryKey = "isFactory";
} // namespace

// Works on a clone, so renaming does not touch the object getPreset handed out. The name and
// factory mark are replaced only where the preset already has them, and a preset that is not an
// object is returned as it is.
juce::var MachineViewController::getPresetForSaving(const juce::String& saveName) const
{
    auto preset = getPreset();
    auto* source = preset.getDynamicObject();
    if (source == nullptr)
        return preset;
    auto copy = source->clone();
    if (copy->hasProperty(presetNameKey))
        copy->setProperty(presetNameKey, saveName);
    if (copy->hasProperty(isFactoryKey))
        copy->setProperty(isFactoryKey, false);
    return juce::var(copy.get());
}

// The name and factory mark come from the context, not from the preset itself; when missing they
// become an empty name and false.
void MachineViewController::setPreset(const juce::var& /*preset*/, const juce::var& context)
{
    mPresetName = context.getProperty(presetNameKey, {}).toString();
    mIsPresetFactory = static_cast<bool>(context.getProperty(isFactoryKey, false));
}

OVDeviceManager::Record MachineViewController::deviceData(const OVDeviceManager& catalogue) const
{
    return catalogue.deviceDataForClassName(machineClassName());
}

juce::String MachineViewController::getName(const OVDeviceManager& catalogue) const
{
    const auto record = deviceData(catalogue);
    // A machine missing from the catalogue and one with an empty name get the same fallback text.
    if (record == nullptr || record->deviceName().isEmpty())
        return "Unknown Machine";
    return record->deviceName().toUpperCase();
}

//==================================================================================================

juce::StringArray MachineViewController::samplesNamed(const juce::String& prefix)
{
    // Looks only at the top level of the folder but lists subfolders as well as files. Names keep
    // their extension, the prefix match is case-sensitive, and the order is whatever the directory
    // listing gives.
    const auto folder = juce::File(platform::StoragePaths::bundleFolder()).getChildFile("samples");
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (name.startsWith(prefix))
            names.add(name);
    }
    return names;
}

// Reads a note from the end of a file name: a space, a capital letter A to G and one digit, before
// the extension. "Piano C4.wav" gives 12 + 12 * 4 = 60. Sharps such as "F#3" have no space in the
// third place from the end and give -1, like any other name that does not fit.
int MachineViewController::rootNoteForFile(const juce::String& fileName)
{
    // A and B lie below the C of the same digit: A4 is 57 and C4 is 60. Results run from 9 for A0
    // to 127 for G9, so they stay within the MIDI notes.
    static constexpr int letterOffsets[] = { 9, 11, 12, 14, 16, 17, 19 }; // A to G
    const auto name = fileName.upToLastOccurrenceOf(".", false, false);
    const int length = name.length();
    // The length test comes first, so the index of the third character from the end cannot be
    // negative.
    if (length < 3 || name[length - 3] != ' ')
        return -1;
    const auto letter = name[length - 2];
    const auto digit = name[length - 1];
    if (letter < 'A' || letter > 'G' || digit < '0' || digit > '9')
        return -1;
    return letterOffsets[letter - 'A'] + 12 * int(digit - '0');
}

} // namespace orvane
