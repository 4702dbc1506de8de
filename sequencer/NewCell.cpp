#include "sequencer/NewCell.h"

#include "platform/ui/ImageLibrary.h"
#include "sequencer/LoopCell.h"

namespace orvane
{

NewCell::NewCell(juce::Rectangle<float> frame) : Control(frame)
{
    setBackgroundColour(juce::Colours::transparentBlack);
    mImageView.setImage(platform::ui::ImageLibrary::shared().image(addPicture));
    mImageView.setContentMode(platform::ui::ContentMode::scaleToFill);
    mImageView.setUserInteractionEnabled(false);
    addSubview(mImageView);
    layoutSubviews();
}

void NewCell::layoutSubviews()
{
    // The same inset as a loop cell's block, so the add block lines up with the loops.
    mImageView.setFrame(bounds().reduced(LoopCell::contentInset));
}

} // namespace orvane
