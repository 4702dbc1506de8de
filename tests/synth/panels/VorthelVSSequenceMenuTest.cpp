/*
 * Taps the panel's sequence button and follows the loop menu it opens, from the popover's
 * placement to the grid picked in the nested quantize list. The panel makes the menu on the first
 * tap and keeps it, so later taps show the same object. A choice in the list must reach both the
 * panel's record quantize and the menu's button title.
 */
#include "sequencer/QuantizeMenuController.h"
#include "sequencer/SequenceMenuController.h"
#include "synth/panels/VorthelVSController.h"

#include "tests/synth/panels/PanelInWindow.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using platform::ui::ArrowDirection;

using SequenceMenuButton = PanelInWindow;

TEST_F(SequenceMenuButton, OpensTheLoopMenuBesideItWithThePanelAsItsDelegate)
{
    auto* button = panel->sequenceMenuButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(panel->sequenceMenu(), nullptr) << "made on first use";
    tap(*button);

    auto* menu = panel->sequenceMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->delegate(), panel.get());
    auto* popover = menu->containingPopover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->arrowDirection() == ArrowDirection::left ||
                popover->arrowDirection() == ArrowDirection::right);
    EXPECT_EQ(menu->quantizeButton().currentTitle(), "1/16 NOTE") << "a panel's processor starts on 1/16";

    // Opened again it is the same menu, and the piano roll opening closes it.
    popover->dismiss(false);
    clock.advance(1.0);
    tap(*button);
    EXPECT_EQ(panel->sequenceMenu(), menu);
    EXPECT_TRUE(popover->isVisible());
    panel->sequencerPressed(*button);
    // Visibility is read a second after the press, which leaves room for a close that takes time.
    clock.advance(1.0);
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(SequenceMenuButton, AGridChosenInTheMenuIsThePanelsRecordQuantize)
{
    tap(*panel->sequenceMenuButton());
    auto* menu = panel->sequenceMenu();
    ASSERT_NE(menu, nullptr);
    tap(menu->quantizeButton());
    clock.advance(1.0);
    auto* list = menu->quantizeMenu();
    ASSERT_NE(list, nullptr);
    tap(list->button(9)); // 1/8T
    clock.advance(1.0);
    // The panel's value and the title below must both change from the one tap on the list.
    EXPECT_EQ(panel->sequenceQuantizeNote(), 24);
    EXPECT_EQ(menu->quantizeButton().currentTitle(), "1/8T");
}

} // namespace
} // namespace orvane
