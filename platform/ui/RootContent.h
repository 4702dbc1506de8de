#pragma once

#include "platform/ui/Letterbox.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"

namespace platform::ui
{

/** The content of the window: the root view laid out at a fixed size in points, scaled uniformly to this
    component and centred, with black bars where the shapes differ. The root view's own geometry never
    changes with the window; only the placement does. Message thread only. */
class RootContent : public juce::Component
{
public:
    static constexpr float rootWidth = 1024.0f;
    static constexpr float rootHeight = 768.0f;

    RootContent();
    ~RootContent() override;

    RootContent(const RootContent&) = delete;
    RootContent& operator=(const RootContent&) = delete;

    /** The window's root view, 1024 x 768 points, marked as a window root. */
    View& rootView() { return root; }

    /** Where the root view sits in this component: root points to component pixels and back. */
    const Letterbox& placement() const { return currentPlacement; }
    /** Turns this component's mouse input into touches on the root view's tree. */
    TouchDispatcher& touchDispatcher() { return touches; }

    /** Escape: the frontmost view under the root view that closes on Escape (a popover, a menu, the piano
        roll) closes. False when none did. */
    bool closeFrontmostOnEscape();

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Component stage; // carries the scale, so the root view keeps its own transform free
    View root;
    Letterbox currentPlacement;
    TouchDispatcher touches{ root };
};

} // namespace platform::ui
