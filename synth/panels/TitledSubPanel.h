#pragma once

#include "synth/panels/MachineSubController.h"

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Label;
class View;
} // namespace platform::ui

namespace orvane
{

/** A sub-panel whose page is not drawn yet: an area of the page's size with its title, the buttons the
    parent panel needs of it (pass-through lists), and the last value each of its receivers was given for
    each parameter, which the page will show once it is built. Main thread. */
class TitledSubPanel : public MachineSubController
{
public:
    /** What one receiver was given for one parameter. */
    struct Received
    {
        int value = 0;
        int count = 0;
    };

    TitledSubPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine,
                   const juce::String& pageTitle, platform::ui::ContentSize pageSize);
    ~TitledSubPanel() override;

    /** How often the receiver was given the parameter, and the last value. */
    Received received(const juce::String& receiver, int parameter) const;
    /** Every parameter the receiver was given, with its last value and count. */
    const std::map<int, Received>& receivedBy(const juce::String& receiver) const;

protected:
    /** Keeps a value a receiver was given. */
    void keep(const juce::String& receiver, int parameter, int value);

    /** A titled button on the page, owned by it, doing `action` when pressed; made when the view loads. */
    platform::ui::Button& addPageButton(const juce::String& buttonTitle, juce::Rectangle<float> frame,
                                        std::function<void()> action = {});

    void loadView() override;
    /** Adds the page's buttons; called once by loadView. */
    virtual void buildPage() {}

private:
    platform::ui::ContentSize size;
    std::map<juce::String, std::map<int, Received>> receivers;
    std::vector<std::unique_ptr<platform::ui::View>> pageViews;
    std::vector<platform::ui::Control::TargetAttachment> actions;
};

} // namespace orvane
