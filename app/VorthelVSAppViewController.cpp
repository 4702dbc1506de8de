#include "app/VorthelVSAppViewController.h"

#include "app/PlaceholderSynthesizerPanel.h"
#include "engine/io/AudioOutput.h"
#include "host/MidiManager.h"
#include "host/MidiMap.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

#include <cmath>

namespace orvane
{

namespace
{
constexpr float screenWidth = 1024.0f, screenHeight = 768.0f, masterHeight = 128.0f;
constexpr int modulationWheel = 1;
} // namespace

VorthelVSAppViewController::VorthelVSAppViewController(MidiManager& midiHub, platform::UserDefaults& userDefaults,
                                                       platform::MainThreadQueue& queue, AudioOutput* output,
                                                       PanelFactory makePanel)
    : hub(midiHub), defaults(userDefaults), mainThread(queue), audioOutput(output),
      panelFactory(std::move(makePanel)), alive(std::make_shared<VorthelVSAppViewController*>(this))
{
    if (!panelFactory)
        panelFactory = [this](SynthGraph& graph)
        { return std::make_unique<PlaceholderSynthesizerPanel>(graph, defaults); };
}

VorthelVSAppViewController::~VorthelVSAppViewController()
{
    outputRegistration.reset();
    learnRegistration.reset();
    monitorRegistration.reset();
    alive.reset();
    if (mController != nullptr)
        hub.removeMidiLearnTargetsForMachine(&mController->learnDelegate());
}

void VorthelVSAppViewController::loadView()
{
    auto root = std::make_unique<platform::ui::View>(juce::Rectangle<float>(0, 0, screenWidth, screenHeight));
    root->setBackgroundColour(platform::ui::Style::background);
    setView(std::move(root));
}

void VorthelVSAppViewController::viewDidLoad()
{
    using namespace platform::ui;

    // The graph plays through the shared output; its MIDI and connection notices come here.
    if (audioOutput != nullptr)
    {
        audioOutput->setCallback(&synthGraph.getPlayer());
        audioOutput->setDelegate(this);
        outputRegistration = Registration(
            [output = audioOutput]
            {
                output->setDelegate(nullptr);
                output->setCallback(nullptr);
            });
    }

    mController = panelFactory(synthGraph);

    // The master output panel's place, under the synthesizer.
    masterArea.setFrame({ 0, screenHeight - masterHeight, screenWidth, masterHeight });
    masterArea.setBackgroundColour(Style::panel.darker(0.3f));
    masterCaption.setFrame(masterArea.bounds().reduced(16));
    masterCaption.setText("Master output");
    masterCaption.setFont(Fonts::named("Helvetica", Style::bodySize));
    masterCaption.setTextColour(Style::dimText);
    masterArea.addSubview(masterCaption);

    auto& panel = mController->panelView();
    panel.setFrame({ 0, 0, screenWidth, screenHeight - masterHeight });
    view().addSubview(panel);
    view().addSubview(masterArea);

    hub.addMonitorDelegate(this);
    monitorRegistration = Registration([this] { hub.removeMonitorDelegate(this); });
    hub.addLearnObserver(this);
    learnRegistration = Registration([this] { hub.removeLearnObserver(this); });

    bool hasStored = false;
    const auto stored = MidiMap::read(defaults, &hasStored);
    mController->setMidiLearnDict(hasStored ? &stored : nullptr);

    if (audioOutput != nullptr && audioOutput->interAppConnected())
        interAppConnected();
    else
        interAppDisconnected();

    mController->doInitialize();

    // Device sources only: the virtual destination gets no defaults.
    for (const auto& source : hub.sources())
        sourceAdded(source.name);
}

void VorthelVSAppViewController::sourceAdded(const juce::String& sourceName)
{
    if (mController != nullptr)
        (void) DefaultControllerMap::apply(hub, defaults, *mController, sourceName);
}

bool VorthelVSAppViewController::passesToPanel(const MidiMessage& message)
{
    if (message.isNoteOnOrOff())
        return message.getNoteNumber() >= lowestPanelNote && message.getNoteNumber() <= highestPanelNote;
    return message.isPitchWheel() || message.isControllerOfType(modulationWheel);
}

void VorthelVSAppViewController::didReceiveMidi(const MidiMessage& message, const juce::String&)
{
    if (mController == nullptr)
        return;
    mController->flashMidiLED();
    if (passesToPanel(message))
        mController->noteMidiReceived(message);
}

void VorthelVSAppViewController::midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint& source)
{
    sourceAdded(juce::String(source.name));
}

void VorthelVSAppViewController::midiLearnNotification(const juce::String& name, MidiManager&)
{
    if (name == kMidiLearnBeginNotification)
        beginMidiLearn();
    else if (name == kMidiLearnEndNotification)
        endMidiLearn();
}

void VorthelVSAppViewController::beginMidiLearn()
{
    if (mController == nullptr || learning)
        return;
    learning = true;
    mController->beginMidiLearn();
}

void VorthelVSAppViewController::endMidiLearn()
{
    if (mController == nullptr || !learning)
        return;
    learning = false;
    mController->endMidiLearn();
    const auto map = hub.makeMidiMap(&mController->learnDelegate(), [this](const MidiLearnTarget& binding)
                                     { return mController->localControlNumOf(binding); });
    const auto written = map.write(defaults);
    if (written.failed())
        DBG("The MIDI map was not stored: " << written.getErrorMessage());
}

void VorthelVSAppViewController::interAppConnected()
{
    interAppIsConnected = true;
    sourceAdded(MidiManager::interAppSourceName);
}

void VorthelVSAppViewController::interAppDisconnected()
{
    interAppIsConnected = false;
}

void VorthelVSAppViewController::interAppMidiReceived(const MidiMessage& message)
{
    // The hub hands the message to the main thread itself; the light goes there too.
    mainThread.post(
        [weak = std::weak_ptr<VorthelVSAppViewController*>(alive)]
        {
            if (const auto self = weak.lock(); self != nullptr && (*self)->mController != nullptr)
                (*self)->mController->flashMidiLED();
        });
    hub.dispatchMidiMessage(message, MidiManager::interAppSourceName);
}

void VorthelVSAppViewController::playPressed()
{
    if (audioOutput != nullptr)
        audioOutput->toggleInterAppPlay();
}

void VorthelVSAppViewController::recordPressed()
{
    if (audioOutput != nullptr)
        audioOutput->toggleInterAppRecord();
}

float VorthelVSAppViewController::masterLevel() const
{
    auto& master = const_cast<SynthGraph&>(synthGraph).getMaster();
    return std::tanh(5.0f * std::max(master.rmsLeft.load(), master.rmsRight.load()));
}

} // namespace orvane
