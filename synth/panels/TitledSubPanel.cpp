/*
 * Builds a plain titled page and keeps a record, per receiver and parameter, of the last value
 * given and how often one was given. loadView makes the page and its caption, hands the page to
 * the controller and only then calls buildPage, where a subclass adds buttons through
 * addPageButton. The panel owns the added views and keeps the press attachments beside them.
 * Looking up the record never adds to it; only keep does.
 */
#include "synth/panels/TitledSubPanel.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace orvane
{

TitledSubPanel::TitledSubPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine,
                               const juce::String& pageTitle, platform::ui::ContentSize pageSize)
    : MachineSubController(parent, machine), size(pageSize)
{
    setTitle(pageTitle);
    setPreferredContentSize(pageSize);
}

TitledSubPanel::~TitledSubPanel() = default;

TitledSubPanel::Received TitledSubPanel::received(const juce::String& receiver, int parameter) const
{
    const auto found = receivers.find(receiver);
    if (found == receivers.end())
        return {};
    const auto value = found->second.find(parameter);
    return value != found->second.end() ? value->second : Received{};
}

const std::map<int, TitledSubPanel::Received>& TitledSubPanel::receivedBy(const juce::String& receiver) const
{
    // One shared empty map lets a reference be returned for an unknown receiver without adding an
    // entry.
    static const std::map<int, Received> none;
    const auto found = receivers.find(receiver);
    return found != receivers.end() ? found->second : none;
}

void TitledSubPanel::keep(const juce::String& receiver, int parameter, int value)
{
    // The first use makes a zeroed entry, so a first value of 5 gives 5 with count 1, and a
    // following 9 gives 9 with count 2.
    auto& entry = receivers[receiver][parameter];
    entry.value = value;
    ++entry.count;
}

platform::ui::Button& TitledSubPanel::addPageButton(const juce::String& buttonTitle,
                                                    juce::Rectangle<float> frame,
                                                    std::function<void()> action)
{
    using namespace platform::ui;
    auto button = std::make_unique<Button>(Button::Type::roundedRect, frame);
    button->setTitle(buttonTitle);
    button->setFont(Fonts::named("HelveticaNeue-Bold", Style::bodySize));
    // Refers to the button itself, so it still holds after the pointer moves into pageViews and
    // when that vector grows.
    auto& made = *button;
    view().addSubview(made);
    if (action)
        actions.push_back(made.addTarget([run = std::move(action)](Control&, Control::Event) { run(); },
                                         Control::touchUpInside));
    pageViews.push_back(std::move(button));
    return made;
}

void TitledSubPanel::loadView()
{
    using namespace platform::ui;
    auto page = std::make_unique<View>(juce::Rectangle<float>(0, 0, size.width, size.height));
    page->setBackgroundColour(Style::panel);
    auto caption = std::make_unique<Label>(page->bounds().reduced(24.0f).withHeight(28.0f));
    caption->setText(title().toUpperCase());
    caption->setFont(Fonts::named("HelveticaNeue-Bold", Style::headlineSize));
    caption->setTextColour(Style::dimText);
    page->addSubview(*caption);
    pageViews.push_back(std::move(caption));
    // Must come before buildPage, because addPageButton adds to view().
    setView(std::move(page));
    buildPage();
}

} // namespace orvane
