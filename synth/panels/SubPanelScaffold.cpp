/*
 * Wires button presses, maps controls on a parent panel, and builds and styles popover menus for
 * the synthesizer's pages. Of the functions defined here only onPress changes the scaffold, by
 * adding to its targets; the other three are static and work on what they are passed.
 */
#include "synth/panels/SubPanelScaffold.h"

#include "synth/panels/VorthelVSPanelServices.h"
#include "synth/panels/VorthelVSPopoverBackgroundView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableViewCell.h"
#include "ui/controls/MusicTheoryMenuViewController.h"

namespace orvane
{

using platform::ui::Control;

void SubPanelScaffold::onPress(platform::ui::Button& button,
                               std::function<void(platform::ui::Button&)> action)
{
    // The attachment is stored in targets, which is declared after views and so destroyed first,
    // while the kept buttons still exist. The downcast relies on the control handed over being
    // this button.
    targets.push_back(button.addTarget([run = std::move(action)](Control& control, Control::Event)
                                       { run(static_cast<platform::ui::Button&>(control)); },
                                       Control::touchUpInside));
}

void SubPanelScaffold::mapOnParent(VorthelVSPanelServices& parent,
                                   const std::vector<SubPanelMapping>& mappings)
{
    // Each control pointer is dereferenced unchecked, so it must not be null.
    for (const auto& mapping : mappings)
        parent.mapSubPanelControl(*mapping.control, mapping.number, mapping.channel);
}

std::unique_ptr<MusicTheoryMenuViewController>
SubPanelScaffold::makeMenu(MenuOwner& owner, const char* layout, int tag, const juce::StringArray& items,
                           const std::vector<platform::ui::View*>& passthrough)
{
    // The caller owns the returned menu; the popover pointer is only borrowed from it. The
    // background factory captures nothing, so it does not depend on the page's lifetime.
    auto menu = MusicTheoryMenuViewController::menuPopover(owner, layout);
    menu->setItemNames(items);
    menu->view().setTag(tag);
    auto* popover = menu->popover();
    popover->setPassthroughViews(passthrough);
    popover->setBackgroundFactory([] { return std::make_unique<VorthelVSPopoverBackgroundView>(); });
    return menu;
}

platform::ui::TableViewCell& SubPanelScaffold::styleMenuCell(platform::ui::TableViewCell& cell)
{
    cell.textLabel().setTextColour(juce::Colours::white);
    cell.textLabel().setFont(platform::ui::Fonts::named("Helvetica", 16.0f));
    cell.setBackgroundColour(juce::Colours::transparentBlack);
    return cell;
}

} // namespace orvane
