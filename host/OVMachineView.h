#pragma once

#include "host/OVMachinePortDelegate.h"
#include "host/OVMachinePortView.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace orvane
{

class MachineSurface;
class MachineViewController;
class OVMachineViewDelegate;

/** The root view of a machine panel: a fixed size per machine type, a drop shadow, and the machine's audio
    jacks. On the host's surface it can be dragged while zoomed out and hands touches to its jacks while
    cables are drawn.

    The machine view owns its ports (made with addPort) and its shadow and highlight views. Message thread
    only. */
class OVMachineView : public platform::ui::View, private OVMachinePortDelegate
{
public:
    /** Machine view types with a fixed size. */
    static constexpr int loopSequencerType = 0;
    static constexpr int masterOutputType = 3;
    static constexpr int synthesizerType = 4;
    /** Types that keep no shadow of their own. */
    static constexpr int unshadowedFullWidthType = 5;
    static constexpr int freeSizeType = 6;

    static constexpr int highlightTag = 8008;
    /** How far a touch must move, on either axis, before the machine follows it. */
    static constexpr int dragThreshold = 100;
    /** How far around a jack a touch still lands on it while routing or zoomed out. */
    static constexpr float portTouchMargin = 15.0f;

    OVMachineView();
    explicit OVMachineView(juce::Rectangle<float> frame);
    ~OVMachineView() override;

    /** The fixed size of a type, none for a type that takes the size asked. */
    static std::optional<juce::Point<float>> sizeForType(int type);
    /** Whether a type gets a new shadow when set. */
    static bool typeHasShadow(int type) { return type != unshadowedFullWidthType && type != freeSizeType; }

    int type() const { return mType; }
    /** Stores the type, sizes the view for it and, for shadowed types, makes a new shadow. */
    void setType(int newType);
    /** Keeps the origin asked; the size is the type's, when it has one. */
    void setFrame(juce::Rectangle<float> newFrame);

    /** Puts the shadow in the surface's shadow layer under the machine, shown or hidden. */
    void showShadow(bool show);
    /** The shadow view, or nullptr for a type without one. */
    platform::ui::View* shadowView() const { return mShadowView.get(); }

    /** Makes a port with a tag (n + 1 input n, -(n + 1) output n) at a frame and adds it. */
    OVMachinePortView& addPort(int tag, juce::Rectangle<float> frame);
    /** The ports in the order they were added. */
    const std::vector<OVMachinePortView*>& ports() const { return portList; }
    OVMachinePortView* getPort(int number, int portType) const;
    int inputCount() const;
    int outputCount() const;
    /** The unconnected port of that type with the lowest number, counting up from 0; a missing number ends
        the search. */
    OVMachinePortView* getNextAvailablePortOfType(int portType) const;
    void updatePortLocations();
    void enableRouting(bool enable);
    /** Type 3 means every port. */
    void enableRouting(bool enable, int portType);
    static constexpr int allPortTypes = 3;

    void highlight(bool on);

    int surfacePosition() const { return mSurfacePosition; }
    int getSurfacePosition() const { return mSurfacePosition; }
    void setSurfacePosition(int position) { mSurfacePosition = position; }
    MachineViewController* controller() const { return mController; }
    void setController(MachineViewController* newController) { mController = newController; }
    MachineSurface* screen() const { return mScreen; }
    void setScreen(MachineSurface* newScreen) { mScreen = newScreen; }
    OVMachineView* hitMachineView() const { return mHitMachineView; }
    void setHitMachineView(OVMachineView* view) { mHitMachineView = view; }
    OVMachineViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(OVMachineViewDelegate* newDelegate) { mDelegate = newDelegate; }
    const platform::ui::Touch* lastTouch() const { return mLastTouch; }
    juce::Rectangle<float> startingFrame() const { return mStartingFrame; }
    bool isDragging() const { return mIsDragging; }

    bool pointInside(juce::Point<float> point) const override;
    platform::ui::View* hitTest(juce::Point<float> point) override;
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;

private:
    void setUp();
    bool routing() const;
    bool zoomedOut() const;
    /** The machine's rectangle with room for its shadow. */
    juce::Rectangle<float> shadowRect() const;
    /** A drag only while zoomed out, allowed by the surface and with one finger. */
    bool mayDrag(const platform::ui::TouchSet& touches);

    bool machinePortWillBeginDragging(OVMachinePortView& port) override;
    void machinePortDidDrag(OVMachinePortView& port) override;
    void machinePortDidEndDragging(OVMachinePortView& port) override;

    MachineViewController* mController = nullptr;
    MachineSurface* mScreen = nullptr;
    int mType = 0;
    OVMachineViewDelegate* mDelegate = nullptr;
    juce::Rectangle<float> mStartingFrame;
    juce::Point<float> mStartingPoint;
    const platform::ui::Touch* mLastTouch = nullptr;
    bool mIsDragging = false;
    int mSurfacePosition = -1;
    std::unique_ptr<platform::ui::View> mShadowView;
    OVMachineView* mHitMachineView = nullptr;
    std::vector<std::unique_ptr<OVMachinePortView>> ownedPorts;
    std::vector<OVMachinePortView*> portList;
    std::unique_ptr<platform::ui::View> highlightView;
};

} // namespace orvane
