#pragma once

#include "synth/panels/TitledSubPanel.h"

#include "platform/ui/Control.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ui
{
class Button;
class GestureRecognizer;
class Label;
class View;
} // namespace platform::ui

namespace orvane
{

/** The modulation-matrix page: eight lines, each a fixed source with a row of destination buttons and an
    amount. A row's buttons travel to the engine as one 32-bit mask (bit n for the button of slot n) in an
    extended controller 70-77 on channel 2; an amount as controller 17-24 on channel 2. Buttons and amounts
    show what the engine echoes, never what the finger did, apart from the pressed button itself.
    Main thread. */
class VorthelVSMatrixPanel : public TitledSubPanel
{
public:
    static constexpr int rowCount = 8;
    static constexpr int slotCount = 15;

    /** A row's buttons by slot; nullptr where the row offers no destination. */
    using NodeRow = std::array<platform::ui::Button*, slotCount>;

    VorthelVSMatrixPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);
    ~VorthelVSMatrixPanel() override;

    // Receivers of the parent's dispatch
    /** Amount parameters 145-152, value 0-127: kept and shown on the line's label. */
    void setLabelAmounts(int p, int amount);
    /** Routing parameters 198-205 with the line's 32-bit mask; other numbers are ignored. */
    void setMatrixSelections(int p, int mask);
    /** Sets every button of the routing parameter's row to its bit of the mask. */
    void setLineAmounts(int p, std::uint32_t mask);

    /** A factory preset loaded: the two motion-sensor lines lose all their routes. */
    void turnOffAccelerometerNodes();

    // Actions
    /** A destination button was pressed: it toggles and the row's whole mask goes to the engine. */
    void matrixNodePressed(platform::ui::Button& node);
    /** The pan on an amount label: steps the line's amount by the drag's vertical speed. */
    void adjustLabel(platform::ui::GestureRecognizer& gesture);
    /** The tap on an amount label: the line's amount back to its neutral value. */
    void resetLabel(platform::ui::GestureRecognizer& tap);

    /** The routing parameter of a row (198-205); nothing for an array that is no row of the page. */
    std::optional<int> signalForCollection(const NodeRow& row) const;
    /** The row holding the button; nullptr if none does. */
    const NodeRow* matrixNodeCollectionFromNode(const platform::ui::Button& node) const;

    /** The text an amount label shows for a value of the line (amount parameter 145-152). */
    static juce::String amountText(int amountParameter, int value);

    // State shown, for the parent and for tests. Valid once the view loaded.
    /** The button of row 0-7, slot 0-14; nullptr where the row has none. */
    platform::ui::Button* node(int row, int slot) const;
    platform::ui::Label* amountLabel(int row) const;
    /** The last value received for an amount parameter (0 before any). */
    int amount(int amountParameter) const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void buildRows(platform::ui::View& area);
    void mapControls();
    void setupControls();
    void setDefaults();
    /** The amount parameter whose label is this view; nothing for another view. */
    std::optional<int> amountParameterOf(const platform::ui::View* view) const;
    void postRoutingMask(int routingParameter, std::uint32_t mask) const;

    NodeRow mMatrixNodesLfo1{}, mMatrixNodesLfo2{}, mMatrixNodesKeyboard{}, mMatrixNodesFilterEnv{},
        mMatrixNodesAmpEnv{}, mMatrixNodesModWheel{}, mMatrixNodesAccelX{}, mMatrixNodesAccelY{};
    std::array<NodeRow*, rowCount> mMatrixNodeCollection;
    std::map<int, NodeRow*> mControlMatrixNodesMap;

    std::array<platform::ui::Label*, rowCount> mAmtLabels{};
    std::map<int, platform::ui::Label*> mControlLabelDictionary;
    std::map<int, int> mAmountsDictionary;
    /** The last mask received per routing parameter, shown again if the view loads later. */
    std::map<int, std::uint32_t> mReceivedMasks;

    std::vector<std::unique_ptr<platform::ui::View>> mViews;
    std::vector<platform::ui::Control::TargetAttachment> mTargets;
};

} // namespace orvane
