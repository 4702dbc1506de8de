#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <utility>

namespace orvane
{

/** A page's root view: the touches no control takes go to the page first (the joystick, the nodes), then on
    as any view's. */
class PageRootView : public platform::ui::View
{
public:
    using Handler = std::function<void(const platform::ui::TouchSet&)>;

    /** ended also takes the cancelled touches. */
    PageRootView(juce::Rectangle<float> frame, Handler began, Handler moved, Handler ended)
        : View(frame), onBegan(std::move(began)), onMoved(std::move(moved)), onEnded(std::move(ended))
    {
    }

    void touchesBegan(const platform::ui::TouchSet& touches) override
    {
        onBegan(touches);
        View::touchesBegan(touches);
    }
    void touchesMoved(const platform::ui::TouchSet& touches) override
    {
        onMoved(touches);
        View::touchesMoved(touches);
    }
    void touchesEnded(const platform::ui::TouchSet& touches) override
    {
        onEnded(touches);
        View::touchesEnded(touches);
    }
    void touchesCancelled(const platform::ui::TouchSet& touches) override
    {
        onEnded(touches);
        View::touchesCancelled(touches);
    }

private:
    Handler onBegan;
    Handler onMoved;
    Handler onEnded;
};

} // namespace orvane
