/*
 * Checks the matrix and effects pages inside the whole synthesizer panel, with growing reach.
 * Echoed messages handed to the panel must show on the buttons and labels; touched controls must
 * leave as the right controller messages; and with the engine rendering, a press must travel to
 * the instrument and its echo back to the page. A flat parameter number here is 128 plus the
 * controller number on channel 2, so 149 is controller 21.
 */
#include "tests/synth/panels/SynthPanelFixture.h"

#include "engine/EngineConstants.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/Label.h"
#include "synth/panels/VorthelVSEffectsPanel.h"
#include "synth/panels/VorthelVSMatrixPanel.h"
#include "ui/controls/IndicatorKnob.h"

#include <thread>

namespace orvane
{
namespace
{

using testing::SynthPanelTest;

/** The pages as the synthesizer panel holds them: its dispatch feeds them, its mapping sends for them. */
using MatrixAndEffectsInThePanel = SynthPanelTest;

TEST_F(MatrixAndEffectsInThePanel, EchoesReachTheRowsTheAmountsAndTheEffectSwitches)
{
    auto& synth = loaded();
    auto& matrix = *synth.matrixPanel();
    auto& effects = *synth.effectsPanel();

    // Mask 0x4070 has bits 4, 5, 6 and 14 set, one bit for each slot.
    echo(MidiMessage::extendedControllerEvent(2, 74, 0x4070)); // the keyboard line
    for (int slot : { 4, 5, 6, 14 })
        EXPECT_TRUE(matrix.node(2, slot)->isSelected()) << slot;
    echoParameter(149, 0);
    EXPECT_EQ(matrix.amountLabel(2)->text(), "-1.00");
    echoParameter(145, 64);
    EXPECT_EQ(matrix.amountLabel(0)->text(), "0.50");

    // 85 lies nearer to type 2's 63 than to type 3's 127, yet type 3 lights, so an echo is not
    // matched to the nearest value a button sends.
    echoParameter(131, 85);
    EXPECT_TRUE(effects.chorusTypeButton(3)->isSelected());
    echoParameter(141, 127);
    EXPECT_TRUE(effects.unisonButton()->isSelected());
    echoParameter(134, 64);
    EXPECT_TRUE(effects.delaySyncButton()->isSelected());
}

TEST_F(MatrixAndEffectsInThePanel, TheChorusTypeButtonsTellTheParentTheirValues)
{
    auto& synth = loaded();
    auto& effects = *synth.effectsPanel();
    const std::pair<int, int> types[] = { { 1, 0 }, { 2, 63 }, { 3, 127 } };
    for (const auto& [type, value] : types)
        EXPECT_EQ(synth.getValueOfControl(*effects.chorusTypeButton(type)), value) << type;
}

TEST_F(MatrixAndEffectsInThePanel, MappedEffectControlsSendThroughTheParent)
{
    auto& synth = loaded();
    auto& effects = *synth.effectsPanel();

    auto* unison = effects.unisonButton();
    unison->setSelected(false);
    synth.controlTouched(*unison);
    effects.delayTimeLKnob()->setValue(1.0f);
    effects.postGainKnob()->setValue(0.5f);

    std::vector<std::vector<std::uint8_t>> sent;
    for (const auto& m : machine->posted)
        if (m.isController() && !m.isExtendedController())
            sent.push_back({ std::uint8_t(m.getChannel()), std::uint8_t(m.getControllerNumber()),
                             std::uint8_t(m.getControllerValue()) });
    // Unison flips from off to 127, the full left delay time gives 127, and 0.5 of 127 is 63.5,
    // which goes out as 64.
    EXPECT_EQ(sent, (std::vector<std::vector<std::uint8_t>>{ { 2, 13, 127 }, { 2, 4, 127 }, { 2, 67, 64 } }));
    EXPECT_FLOAT_EQ(synth.getOverdrivePostValue(), 0.5f);
}

TEST_F(MatrixAndEffectsInThePanel, RoutesAmountsAndChorusTypesReachTheInstrumentAndComeBack)
{
    auto& synth = loaded();
    auto& matrix = *synth.matrixPanel();
    auto& effects = *synth.effectsPanel();
    startRendering();
    ASSERT_FALSE(HasFatalFailure());

    // The keyboard line: slots 4 and 14 pressed, the instrument holds their mask and the row shows it.
    matrix.setMatrixSelections(202, 0);
    for (int slot : { 4, 14 })
        matrix.node(2, slot)->sendActions(platform::ui::Control::touchUpInside);
    // Both buttons already lit when pressed, so the row is cleared here; what is lit after
    // rendering can come only from the engine's echo.
    matrix.setMatrixSelections(202, 0); // the echo decides
    render();
    EXPECT_EQ(machine->instrument().getIntParameter(202), 0x4010);
    EXPECT_TRUE(matrix.node(2, 4)->isSelected());
    EXPECT_TRUE(matrix.node(2, 14)->isSelected());
    EXPECT_FALSE(matrix.node(2, 5)->isSelected());

    // A tap puts the bipolar keyboard amount in its middle.
    platform::ui::GestureRecognizer* tap = nullptr;
    for (auto* g : matrix.amountLabel(2)->gestureRecognizers())
        if (dynamic_cast<platform::ui::TapRecognizer*>(g) != nullptr)
            tap = g;
    ASSERT_NE(tap, nullptr);
    // The handler is called directly with the label's own recognizer, in place of a finger's tap.
    matrix.resetLabel(*tap);
    render();
    EXPECT_NEAR(machine->getParameter(149), 64.0f / 127.0f, 1.0e-6f);
    EXPECT_EQ(matrix.amountLabel(2)->text(), "0.00");
    EXPECT_EQ(matrix.amount(149), 64);

    // A chorus type press lights its button only when the instrument has it.
    for (int type : { 3, 2, 1 })
    {
        auto& button = *effects.chorusTypeButton(type);
        const bool litBefore = button.isSelected();
        button.sendActions(platform::ui::Control::touchUpInside);
        EXPECT_EQ(button.isSelected(), litBefore) << "the press itself lights nothing";
        render();
        EXPECT_TRUE(button.isSelected()) << type;
        // The steps are 0, 63.5 and 127; the tolerance of 0.51 admits 63 for type 2, which is 0.5
        // off.
        EXPECT_NEAR(machine->getParameter(131) * 127.0f, (type - 1) * 63.5f, 0.51f) << type;
    }
}

} // namespace
} // namespace orvane
