#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform::ui
{
class Label;
}

namespace orvane
{

class MachineSurface;
class OVMachinePortDelegate;
class OVMachineView;

/** An audio jack of a machine: input or output, numbered, drawn straddling the machine's edge, and on the
    host's surface a handle for dragging cables.

    The tag carries the jack: n + 1 for input n, -(n + 1) for output n. Message thread only. */
class OVMachinePortView : public platform::ui::View
{
public:
    enum Type
    {
        input = 0,
        output = 1
    };

    /** The machine edge a jack sits on. */
    enum Location
    {
        undecided = 0,
        top = 1,
        bottom = 2,
        right = 3,
        left = 4
    };

    /** Tags of the pictures inside a port. */
    static constexpr int routingJackTag = 9000;
    static constexpr int routingJackHoverTag = 9001;
    static constexpr int edgeJackTag = 9002;
    static constexpr int labelPointerTag = 9003;

    /** Depth of the strips along the machine's edges that decide a jack's side, and half a jack's size. */
    static constexpr float edgeStrip = 25.0f;
    static constexpr float jackSize = 50.0f;
    /** How far cable ends sit inside the jack, in points on screen. */
    static constexpr float cableInset = 15.0f;

    OVMachinePortView();
    explicit OVMachinePortView(juce::Rectangle<float> frame);
    ~OVMachinePortView() override;

    /** The tag for a jack of a type and number. */
    static int tagFor(Type type, int number) { return type == output ? -(number + 1) : number + 1; }

    /** Also sets the type from the sign: below 0 an output, else an input. */
    void setTag(int newTag);
    int portNumber() const { return std::abs(tag()) - 1; }
    Type type() const { return mType; }
    void setType(Type newType) { mType = newType; }

    OVMachineView* machine() const { return mMachine; }
    void setMachine(OVMachineView* newMachine) { mMachine = newMachine; }
    OVMachinePortDelegate* delegate() const { return mDelegate; }
    void setDelegate(OVMachinePortDelegate* newDelegate) { mDelegate = newDelegate; }
    OVMachinePortView* connectedTo() const { return mConnectedTo; }
    void setConnectedTo(OVMachinePortView* port) { mConnectedTo = port; }
    platform::ui::Label& nameLabel() { return *mNameLabel; }
    /** The label's text, upper case, sized around it. */
    void setName(const juce::String& name);
    const platform::ui::Touch* lastTouch() const { return mLastTouch; }
    bool isEnabled() const { return true; }

    /** The machine edge the jack overlaps most, by the strips along the machine's edges; undecided on a tie or
        away from every edge. */
    int location() const;
    /** Puts the jack straddling its edge with that edge's picture; an undecided jack is left alone. */
    void updateLocation();
    /** Where cables attach, in the superview's coordinates: the centre moved inwards. */
    juce::Point<float> getRealCenter() const;

    /** Into the surface's routing layer with the routing pictures, or back into the machine. */
    void enableRouting(bool enable);
    void select(bool selected);
    void showLabel(bool show);

    static float areaOfRect(juce::Rectangle<float> rect) { return rect.getWidth() * rect.getHeight(); }

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

private:
    void setUp();
    MachineSurface& surface() const;
    /** cableInset on screen, in the surface's smallest zoom. */
    float inset() const;
    void removeSubviewWithTag(int wantedTag);
    platform::ui::View& keep(std::unique_ptr<platform::ui::View> view);

    std::unique_ptr<platform::ui::Label> mNameLabel;
    OVMachinePortView* mConnectedTo = nullptr;
    OVMachineView* mMachine = nullptr;
    Type mType = input;
    OVMachinePortDelegate* mDelegate = nullptr;
    const platform::ui::Touch* mLastTouch = nullptr;
    bool mCanDrag = false;
    /** The pictures the port shows (edge jack, routing jacks, label pointer), kept while they are subviews. */
    std::vector<std::unique_ptr<platform::ui::View>> pictures;
};

} // namespace orvane
