/*
 * Runs the master output panel: builds its meters, labels and buttons, then feeds them from the
 * processor and two callbacks. The constructor makes the processor; ownership later leaves through
 * addToGraph or takeProcessor, while a plain pointer keeps serving the panel. Meter ticks reach
 * handleMessages, which calls updateMeters, and that passes each reading through nextMeterValue.
 * The child views exist only after viewDidLoad: updateMeters and updateSessionName do nothing
 * before it, but the accessors that dereference those views need it to have run.
 */
#include "host/MasterOutputController.h"

#include "engine/MasterAudioProcessor.h"
#include "host/OVMachineView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "ui/controls/ZELMeter.h"

#include <cmath>

namespace orvane
{

using Rect = juce::Rectangle<float>;

namespace
{

/** Meta event type of the channel-prefix event the master posts as its meter tick. */
constexpr int meterTickMetaType = 0x20;

/** The panel's layout, in its 468 x 310 points. */
const Rect lcdFrame{ 24.0f, 22.0f, 420.0f, 44.0f };
const Rect leftMeterFrame{ 166.0f, 80.0f, 21.0f, 197.0f };
const Rect rightMeterFrame{ 200.0f, 80.0f, 21.0f, 197.0f };
const Rect loadMeterFrame{ 290.0f, 80.0f, 21.0f, 197.0f };
// Begins 5 points left of the panel and ends 25 points inside it, so the socket straddles the
// edge.
const Rect inputPortFrame{ -5.0f, 130.0f, 30.0f, 30.0f };
const Rect presetButtonFrame{ 344.0f, 200.0f, 100.0f, 32.0f };
const Rect presetSaveButtonFrame{ 344.0f, 244.0f, 100.0f, 32.0f };

} // namespace

// The owning pointer is declared before the plain one in the class, so it is initialised first and
// get() has a processor to return.
MasterOutputController::MasterOutputController(int bufferSize)
    : MachineViewController(bufferSize), ownedMaster(std::make_unique<MasterAudioProcessor>()),
      master(ownedMaster.get())
{
    setAudioProcessor(master);
}

MasterOutputController::~MasterOutputController()
{
    // Leave the processor's panel list while the processor still stands (it may be ours to destroy).
    removeFromTable();
}

MachineClass MasterOutputController::machineClass()
{
    return { HostRoot::masterOutputClassName, [](int bufferSize)
             {
                 auto panel = std::make_unique<MasterOutputController>(bufferSize);
                 // Taken out before the panel is moved: braces evaluate left to right, so a call
                 // through the panel inside them would come after the move.
                 auto processor = panel->takeProcessor();
                 return MachineClass::Parts{ std::move(panel), std::move(processor) };
             } };
}

void MasterOutputController::addToGraph(juce::AudioProcessorGraph& graph)
{
    // The processor can be handed over once: after this or takeProcessor, the owning pointer is
    // empty and a second call passes nullptr.
    setGraph(&graph, std::move(ownedMaster));
}

juce::StringArray MasterOutputController::meterHighlightNames()
{
    juce::StringArray names;
    // The counts 7, 3, 1 and 1 add up to meterCells, one name per cell.
    for (int i = 0; i < 7; ++i)
        names.add("led-green-on.png");
    for (int i = 0; i < 3; ++i)
        names.add("led-yellow-on.png");
    names.add("led-orange-on.png");
    names.add("led-red-on.png");
    return names;
}

void MasterOutputController::loadView()
{
    setView(std::make_unique<OVMachineView>());
}

OVMachineView& MasterOutputController::machineView()
{
    return static_cast<OVMachineView&>(view());
}

void MasterOutputController::setUpMeter(ZELMeter& meter)
{
    // Cells are listed top to bottom, so the names go in reversed: green at the bottom, red on top.
    auto lit = meterHighlightNames();
    juce::StringArray topDown;
    for (int i = lit.size(); --i >= 0;)
        topDown.add(lit[i]);
    // Twelve cells 16 points apart, each 21 high, span 11 x 16 + 21 = 197 points, the height of
    // the meter frames.
    meter.setupMeterWithNames({}, topDown, meterCells, meterSpacing, { 0.0f, 0.0f, 21.0f, 21.0f });
}

void MasterOutputController::viewDidLoad()
{
    auto& machine = machineView();
    machine.setController(this);
    machine.setType(viewType);
    machine.setBackgroundColour(platform::ui::Style::panel);
    machine.setCornerRadius(6.0f);

    sessionLabel = std::make_unique<platform::ui::Label>(lcdFrame);
    sessionLabel->setFont(platform::ui::Fonts::named("DSEG7Classic-Regular", 20.0f));
    sessionLabel->setTextColour(platform::ui::Style::ledBlue);
    sessionLabel->setBackgroundColour(platform::ui::Style::ledBezel);
    sessionLabel->setAlignment(platform::ui::TextAlignment::centre);
    machine.addSubview(*sessionLabel);

    leftMeter = std::make_unique<ZELMeter>(leftMeterFrame);
    rightMeter = std::make_unique<ZELMeter>(rightMeterFrame);
    loadMeter = std::make_unique<ZELMeter>(loadMeterFrame);
    const std::pair<ZELMeter*, const char*> meters[] = { { leftMeter.get(), "L" },
                                                         { rightMeter.get(), "R" },
                                                         { loadMeter.get(), "CPU" } };
    for (const auto& [meter, name] : meters)
    {
        // Added before its meter so that it lies behind; with 4 points more on each side, the left
        // well covers x 162 to 191.
        auto well = std::make_unique<platform::ui::View>(meter->frame().expanded(4.0f));
        well->setBackgroundColour(platform::ui::Style::ledBezel);
        well->setCornerRadius(4.0f);
        machine.addSubview(*well);
        decorations.push_back(std::move(well));

        auto caption = std::make_unique<platform::ui::Label>(
            Rect(meter->frame().getCentreX() - 30.0f, meter->frame().getBottom() + 6.0f, 60.0f, 16.0f));
        caption->setText(name);
        caption->setFont(platform::ui::Fonts::boldSystem(11.0f));
        caption->setTextColour(platform::ui::Style::dimText);
        caption->setAlignment(platform::ui::TextAlignment::centre);
        machine.addSubview(*caption);
        decorations.push_back(std::move(caption));

        setUpMeter(*meter);
        machine.addSubview(*meter);
    }
    const auto addPresetButton = [this, &machine](const char* title, const char* id, Rect frame,
                                                  std::function<void(MasterOutputController&)>& action)
    {
        auto button = std::make_unique<platform::ui::Button>(platform::ui::Button::Type::roundedRect, frame);
        button->setTitle(title);
        button->setComponentID(id);
        button->setFont(platform::ui::Fonts::boldSystem(11.0f));
        // The action is captured by reference to the public member, so a press runs whatever
        // callback is set at that moment; an empty one is skipped.
        presetActions.push_back(button->addTarget(
            [this, &action](platform::ui::Control&, platform::ui::Control::Event)
            {
                if (action)
                    action(*this);
            },
            platform::ui::Control::touchUpInside));
        machine.addSubview(*button);
        return button;
    };
    mPresetButton = addPresetButton("PRESETS", "master-presets", presetButtonFrame, presetButtonPressed);
    mPresetSaveButton =
        addPresetButton("SAVE", "master-preset-save", presetSaveButtonFrame, presetSaveButtonPressed);

    machine.addPort(inputPortTag, inputPortFrame);
    machine.updatePortLocations();
    updateSessionName();
    MachineViewController::viewDidLoad();
}

juce::var MasterOutputController::getPreset() const
{
    auto preset = std::make_unique<juce::DynamicObject>();
    preset->setProperty("presetName", presetName());
    preset->setProperty("isFactory", isPresetFactory());
    // The var shares the object by reference count, so the unique_ptr must let go of it or it
    // would be deleted twice.
    return juce::var(preset.release());
}

void MasterOutputController::handleMessages(const juce::MidiBuffer& messages)
{
    MachineViewController::handleMessages(messages);
    // Each tick makes its own update, so two ticks in one buffer can lower a falling meter by
    // 0.16.
    for (const auto metadata : messages)
    {
        const auto message = metadata.getMessage();
        if (message.isMetaEvent() && message.getMetaEventType() == meterTickMetaType)
            updateMeters();
    }
}

// A meter at 0.5 drops to 0.42 on a reading of 0.2, but jumps straight to 0.9 on a reading of 0.9.
float MasterOutputController::nextMeterValue(float current, float reading)
{
    return reading >= current ? reading : current - meterFallPerTick;
}

void MasterOutputController::updateMeters()
{
    if (leftMeter == nullptr)
        return; // no view yet: nothing to show
    // An RMS of 0.1 becomes tanh(0.5), about 0.46; louder input approaches 1 without passing it.
    const auto left = std::tanh(levelDrive * master->rmsLeft.load());
    const auto right = std::tanh(levelDrive * master->rmsRight.load());
    // Without a source the load reads 0; a load of 0.77 already gives about 1.0.
    const auto load = (loadSource ? loadSource() : 0.0f) * loadScale;
    leftMeter->setValue(nextMeterValue(leftMeter->value(), left));
    rightMeter->setValue(nextMeterValue(rightMeter->value(), right));
    loadMeter->setValue(nextMeterValue(loadMeter->value(), load));
}

void MasterOutputController::updateSessionName()
{
    if (sessionLabel != nullptr)
        sessionLabel->setText(sessionNameSource ? sessionNameSource().toUpperCase() : juce::String());
}

} // namespace orvane
