#pragma once

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace orvane
{

/** A pan that begins only once the finger leaves a container view: a list drags an item out onto the
    surface with it while its own scrolling and long presses keep the touches inside. With ignoreVertical,
    only leaving through the left or right edge counts. Message thread only. */
class PanOutsideGestureRecognizer : public platform::ui::GestureRecognizer
{
public:
    PanOutsideGestureRecognizer() = default;
    ~PanOutsideGestureRecognizer() override;

    platform::ui::View* containerView() const { return container.getComponent(); }
    void setContainerView(platform::ui::View* view) { container = view; }
    bool ignoreVertical() const { return ignoresVertical; }
    void setIgnoreVertical(bool ignore) { ignoresVertical = ignore; }
    /** The touch that moved last, while it is down. */
    const platform::ui::Touch* lastTouch() const { return mLastTouch; }
    void setLastTouch(const platform::ui::Touch* touch) { mLastTouch = touch; }

protected:
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;
    void reset() override;

private:
    juce::Component::SafePointer<platform::ui::View> container;
    bool ignoresVertical = false;
    const platform::ui::Touch* mLastTouch = nullptr;
};

} // namespace orvane
