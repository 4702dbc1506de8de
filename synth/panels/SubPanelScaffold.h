#pragma once

#include "protocol/ParameterIds.h"

#include "platform/ui/Control.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform::ui
{
class Button;
class TableViewCell;
class View;
} // namespace platform::ui

namespace orvane
{

class MenuOwner;
class MusicTheoryMenuViewController;
class VorthelVSPanelServices;

/** A control a page maps on its parent panel, with the controller and channel its parameter travels as. */
struct SubPanelMapping
{
    SubPanelMapping(platform::ui::Control* mapped, int parameterId)
        : control(mapped), number(vrtx::ParameterController::numberOf(parameterId)),
          channel(vrtx::ParameterController::channelOf(parameterId))
    {
    }

    platform::ui::Control* control;
    int number;
    int channel;
};

/** What the synthesizer's pages build alike: the views a page keeps besides its fields (sections, captions,
    buttons without a field of their own) and the targets of its buttons, its mappings on the parent panel
    and its popover menus. A page holds one among its views; it lets the targets go before the views.
    Main thread. */
class SubPanelScaffold
{
public:
    SubPanelScaffold() = default;
    SubPanelScaffold(const SubPanelScaffold&) = delete;
    SubPanelScaffold& operator=(const SubPanelScaffold&) = delete;

    /** Adds a view to a parent and keeps it as long as the page. */
    template <typename ViewType> ViewType& keep(platform::ui::View& parent, std::unique_ptr<ViewType> view)
    {
        auto& added = *view;
        parent.addSubview(added);
        views.push_back(std::move(view));
        return added;
    }

    /** Runs the action with the button at each press (a touch lifted inside), as long as the page. */
    void onPress(platform::ui::Button& button, std::function<void(platform::ui::Button&)> action);

    /** Maps each control on the parent panel, in the order given. */
    static void mapOnParent(VorthelVSPanelServices& parent, const std::vector<SubPanelMapping>& mappings);

    /** A popover menu of a page on the panel's popover background, with its rows, its view tag (by which the
        owner tells its menus apart) and the views that stay usable while it shows. */
    static std::unique_ptr<MusicTheoryMenuViewController>
    makeMenu(MenuOwner& owner, const char* layout, int tag, const juce::StringArray& items,
             const std::vector<platform::ui::View*>& passthrough);

    /** A menu row as the pages show it: white Helvetica on the popover's own background. */
    static platform::ui::TableViewCell& styleMenuCell(platform::ui::TableViewCell& cell);

private:
    std::vector<std::unique_ptr<platform::ui::View>> views;
    std::vector<platform::ui::Control::TargetAttachment> targets;
};

} // namespace orvane
