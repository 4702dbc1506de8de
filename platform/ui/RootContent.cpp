/*
 * Hosts the root view at a fixed size and fits it to the window through a stage component that
 * carries the scale. Resizing recomputes the placement, and the touch dispatcher maps points into
 * root coordinates through that same placement. Escape is offered to the view tree from front to
 * back until one view takes it.
 */
#include "platform/ui/RootContent.h"

#include "platform/ui/Style.h"

namespace platform::ui
{

RootContent::RootContent()
{
    setOpaque(true);
    stage.setBounds(0, 0, static_cast<int>(rootWidth), static_cast<int>(rootHeight));
    addAndMakeVisible(stage);
    root.setFrame({ 0.0f, 0.0f, rootWidth, rootHeight });
    root.setBackgroundColour(Style::background);
    stage.addAndMakeVisible(root);
    root.setWindowRoot(true);
    touches.attachTo(*this, [this](juce::Point<float> p) { return currentPlacement.toContent(p); });
}

RootContent::~RootContent()
{
    touches.detach();
}

namespace
{

/** Front to back: a view's own subviews stand in front of it, so they are asked first. */
bool closeFrontmostIn(View& parent)
{
    const auto front = parent.subviews();
    // A hidden view is skipped together with everything inside it.
    for (auto it = front.rbegin(); it != front.rend(); ++it)
        if (!(*it)->isHidden() && (closeFrontmostIn(**it) || (*it)->closeOnEscape()))
            return true;
    return false;
}

} // namespace

bool RootContent::closeFrontmostOnEscape()
{
    return closeFrontmostIn(root);
}

void RootContent::paint(juce::Graphics& g)
{
    g.fillAll(Style::letterbox);
}

void RootContent::resized()
{
    currentPlacement = letterbox(getLocalBounds().toFloat().getBottomRight(), { rootWidth, rootHeight });
    stage.setTransform(currentPlacement.transform());
}

} // namespace platform::ui
