// An empty JUCE window and nothing else: what the toolkit alone costs at idle, the floor under both programs'
// idle figures (JUCE's window on Linux runs a timer at the display's refresh rate for its whole life).
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
class JuceWindowIdle final : public juce::JUCEApplication
{
public:
    // NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
    const juce::String getApplicationName() override { return "JUCE window"; }
    // NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
    const juce::String getApplicationVersion() override { return "1"; }

    void initialise(const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow>(getApplicationName(), juce::Colours::black, 0);
        window->setUsingNativeTitleBar(true);
        window->setSize(640, 480);
        window->setVisible(true);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION(JuceWindowIdle)
