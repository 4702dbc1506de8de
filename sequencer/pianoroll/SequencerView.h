#pragma once

#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/Menu.h"
#include "platform/ui/NamedPlaces.h"
#include "platform/ui/View.h"
#include "sequencer/pianoroll/SelectionView.h"
#include "sequencer/pianoroll/Sequencer.h"
#include "sequencer/pianoroll/SequencerParameterController.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane
{

class GrabGestureRecognizer;
class PluckGestureRecognizer;

/** The piano-roll surface on screen: draws the surface model and turns touches into its edits.

    A tap selects a note, opens the edit menu or adds a note; a long press grabs a note or the selection for
    dragging and further fingers add notes to it; a one-finger drag scrolls rows and time (with inertia run
    by the surface's timer); a pinch zooms time about the fingers, or stretches grabbed notes; three fingers
    coming together cut, spreading paste. The selection's bracket is resized by its corners, and the edit
    menu turns its commands into messages for the edit model.

    Its own coordinates are the surface's. Main thread. */
class SequencerView : public platform::ui::View,
                      public SelectionDelegate,
                      public platform::ui::GestureRecognizer::Delegate,
                      public platform::ui::Popover::Delegate,
                      public SequencerParameterControllerDelegate,
                      public platform::ui::NamedPlaces
{
public:
    /** The commands of the edit menu. */
    enum class Command
    {
        tuneEdit,
        velocityEdit,
        resonanceEdit,
        filterEdit,
        snap,
        duplicate,
        cut,
        copy,
        paste,
        deleteSelection,
        selectAll
    };
    struct MenuEntry
    {
        const char* title;
        Command command;
    };

    /** Parameter types the popover edits. */
    static constexpr int tuneType = 1, velocityType = 2, filterType = 15, resonanceType = 17;
    /** A popover value of 1 on the tune is an octave. */
    static constexpr float tuneSemitonesPerUnit = 12.0f;
    static constexpr double grabPressDuration = 0.15;
    static constexpr float grabAllowableMovement = 30.0f;
    static constexpr int maxPanTouches = 2;
    /** The fewest ticks a zoom may show: one quarter note. */
    static constexpr float minimumSpan = 480.0f;
    /** Fingers whose vertical distance changed by more than this restart the stretch's reference. */
    static constexpr float stretchRestartDistance = 10.0f;
    /** Start area over recent area above which three fingers cut, below which they paste. */
    static constexpr float cutRatio = 1.5f, pasteRatio = 0.5f;

    explicit SequencerView(Sequencer& model);
    ~SequencerView() override;

    Sequencer& getSurface() const { return surface; }
    /** Told after a gesture or a command may have changed what the surface shows. */
    std::function<void()> onChange;

    //==============================================================================
    // Gestures
    void tapPressed(platform::ui::GestureRecognizer& recognizer);
    void longPressed(platform::ui::GestureRecognizer& recognizer);
    void handlePan(platform::ui::GestureRecognizer& recognizer);
    void handlePinch(platform::ui::GestureRecognizer& recognizer);
    void handlePluck(platform::ui::GestureRecognizer& recognizer);
    /** Stops whatever gesture is under way without completing it: the editor is going away. A grabbed
        selection is let go as a finished drag, so the edit model releases any note it sounds. */
    void cancelGestures();

    platform::ui::PinchRecognizer& pinchRecognizer() const { return *mPinch; }
    GrabGestureRecognizer& longPressRecognizer() const { return *mLongPress; }
    platform::ui::TapRecognizer& tapRecognizer() const { return *mTap; }
    platform::ui::PanRecognizer& panRecognizer() const { return *mPan; }
    PluckGestureRecognizer& pluckRecognizer() const { return *mPluck; }

    bool isPanning() const { return panning; }
    bool isChangingLength() const { return changingLength; }
    juce::Point<float> getLongPressAt() const { return longPressAt; }
    void setLongPressAt(juce::Point<float> p) { longPressAt = p; }

    //==============================================================================
    // Selection
    void createSelection();
    void clearSelection();
    void encloseSelectedEvents();
    void selectAll();
    void selectionTouched(SelectionView& selectionView, juce::Point<float> contentPoint);
    void selectionDragged(SelectionView& selectionView, juce::Point<float> contentPoint);
    const std::vector<SequencerEventView*>& selectedEvents() const;

    /** Places a touch script reaches notes by: "note-N" is the centre of the earliest shown note N,
        "note-N-row-M" the point above or below it at the middle of row M (where a drag takes it),
        "selection" the centre of the selection's bracket. */
    std::optional<juce::Point<float>> namedPlace(const juce::String& name) const override;

    // SelectionDelegate
    void selectionSizeBeginChange(SelectionView& bracket) override;
    void selectionSizeChanged(SelectionView& bracket) override;
    void selectionSizeEndChange(SelectionView& bracket) override;

    //==============================================================================
    // Edit menu
    void showMenu();
    void hideMenu();
    bool isMenuShowing() const { return menuShowing; }
    bool isSelectAllShowing() const { return selectAllShowing; }
    /** Whether the command is offered now. */
    bool canPerformAction(Command command) const;
    /** The items the menu offers now, in order. */
    std::vector<MenuEntry> menuEntries() const;
    void perform(Command command);
    platform::ui::Menu* editMenu() const { return menu.get(); }

    void snap();
    void cut();
    void copy();
    void deleteSelection();
    void duplicate();
    void paste();

    //==============================================================================
    // Note-parameter popover
    void parameterEdit(int type);
    SequencerParameterController* parameterController() const { return paramController.get(); }
    void sequencerParameterControllerValueChanged(SequencerParameterController& controller,
                                                  float value) override;
    bool popoverShouldDismiss(platform::ui::Popover& popover) override;
    void popoverDidDismiss(platform::ui::Popover& popover) override;

    //==============================================================================
    // GestureRecognizer::Delegate
    bool gestureShouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                   const platform::ui::Touch& touch) override;
    bool gestureShouldRecognizeSimultaneously(platform::ui::GestureRecognizer& a,
                                              platform::ui::GestureRecognizer& b) override;

    //==============================================================================
    // View
    void draw(juce::Graphics& g) override;
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    /** Content point of a surface point. */
    juce::Point<float> toContent(juce::Point<float> surfacePoint) const;

private:
    SelectionView* bracket() const { return surface.getSelection(); }
    void setResizeRecognizersEnabled(bool enabled);
    void dismissParameterPopover();
    void endHandleDrag();
    void changed();
    void performCommand(Command command);

    Sequencer& surface;
    platform::ui::PinchRecognizer* mPinch = nullptr;
    GrabGestureRecognizer* mLongPress = nullptr;
    platform::ui::TapRecognizer* mTap = nullptr;
    platform::ui::PanRecognizer* mPan = nullptr;
    PluckGestureRecognizer* mPluck = nullptr;

    juce::Point<float> touchStart;
    bool panning = false;
    juce::Point<float> longPressAt;
    juce::Point<float> pinchCenter;
    float pstart = 0.0f, pend = 0.0f, pscale = 1.0f;
    juce::Point<float> pinchLeft, pinchRight, pinchMoveDelta;
    float pinchDiff = 0.0f;
    bool changingLength = false;

    bool selectAllShowing = false;
    bool menuShowing = false;
    std::unique_ptr<platform::ui::Menu> menu;
    std::unique_ptr<SequencerParameterController> paramController;

    /** The bracket corner a finger holds, and that finger. */
    std::optional<int> heldHandle;
    int handleTouchId = -1;
    juce::Point<float> handleLast;
};

} // namespace orvane
