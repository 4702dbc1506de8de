/*
 * Shows a captioned area where the synthesizer panel belongs, while still letting the synthesizer
 * be played. Incoming MIDI is stamped and posted to the audio processor, and dropped when there is
 * none. Initialization selects the preset held in the user defaults and stores the same choice
 * again.
 */
#include "app/PlaceholderSynthesizerPanel.h"

#include "engine/MachineAudioProcessor.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

namespace orvane
{

namespace
{
// The preset a first run starts on.
constexpr int firstRunBank = 2, firstRunSubBank = 0, firstRunPreset = 65;
} // namespace

PlaceholderSynthesizerPanel::PlaceholderSynthesizerPanel(int bufferSize, platform::UserDefaults& userDefaults)
    : SynthesizerPanel(bufferSize), defaults(userDefaults)
{
}

void PlaceholderSynthesizerPanel::loadView()
{
    using namespace platform::ui;
    auto area = std::make_unique<View>(juce::Rectangle<float>(0, 0, 1024, 640));
    area->setBackgroundColour(Style::panel);
    area->setCornerRadius(Style::mediumRadius);
    caption.setFrame(area->bounds().reduced(40));
    caption.setText("iVorthelVS\nThe synthesizer panel comes here. Play a MIDI keyboard to hear it.");
    caption.setFont(Fonts::named("HelveticaNeue-Bold", Style::headlineSize));
    caption.setTextColour(Style::dimText);
    caption.setNumberOfLines(0);
    caption.setAlignment(TextAlignment::centre);
    area->addSubview(caption);
    setView(std::move(area));
}

void PlaceholderSynthesizerPanel::noteMidiReceived(const MidiMessage& message)
{
    if (auto* processor = audioProcessor())
    {
        // The message arrives const, so a copy takes the current time in place of the stamp it
        // came with.
        auto stamped = message;
        stamped.setTimeStamp(platform::absoluteTime());
        processor->postMessageToEngine(stamped);
    }
}

void PlaceholderSynthesizerPanel::doInitialize()
{
    // Asking hasKey tells a stored 0 from a missing key. Each key falls back alone: with only bank
    // 1 stored, the choice is 1, 0, 65.
    const auto read = [this](const char* key, int firstRun)
    { return defaults.hasKey(key) ? static_cast<int>(defaults.integerForKey(key)) : firstRun; };
    const int bank = read(bankKey, firstRunBank);
    const int subBank = read(subBankKey, firstRunSubBank);
    const int preset = read(presetKey, firstRunPreset);
    // The indices written below are the ones just read, so a first run leaves 2, 0 and 65 stored.
    selectPreset(bank, subBank, preset);
    // A failed write only loses the choice for the next start.
    (void) defaults.setInteger(bankKey, bank);
    (void) defaults.setInteger(subBankKey, subBank);
    (void) defaults.setInteger(presetKey, preset);
}

} // namespace orvane
