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

bool RootContent::closeFrontmostOnEscape()
{
    const auto front = root.subviews();
    for (auto it = front.rbegin(); it != front.rend(); ++it)
        if (!(*it)->isHidden() && (*it)->closeOnEscape())
            return true;
    return false;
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
