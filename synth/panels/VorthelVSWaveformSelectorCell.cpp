/*
 * Builds one table row from a picture and a name label, and keeps the label's look in step with
 * two things: whether the row is selected or pressed, and whether it shows the current wave. A
 * cell from create has been through setup once; the table's data source then fills in the picture,
 * text and mark. Selection and press pass through the overridden setters, which both end in
 * updateLabelHighlight.
 */
#include "synth/panels/VorthelVSWaveformSelectorCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace orvane
{

namespace
{
/** A marking picture; while nothing draws it, the selection colour keeps the mark visible. */
std::unique_ptr<platform::ui::ImageView> pictureView(const char* name)
{
    auto view =
        std::make_unique<platform::ui::ImageView>(platform::ui::ImageLibrary::shared().imageIfKnown(name));
    view->setContentMode(platform::ui::ContentMode::scaleToFill);
    if (!view->image().isValid())
        view->setBackgroundColour(platform::ui::Style::selection);
    return view;
}
} // namespace

std::unique_ptr<VorthelVSWaveformSelectorCell> VorthelVSWaveformSelectorCell::create()
{
    // The constructor alone leaves out the selection picture and the label's colours. Those come
    // from setup, which is private, so a ready cell is made here.
    auto cell = std::make_unique<VorthelVSWaveformSelectorCell>();
    cell->setup();
    return cell;
}

VorthelVSWaveformSelectorCell::VorthelVSWaveformSelectorCell()
    : TableViewCell(selectorReuseIdentifier), mWaveformImage(std::make_unique<platform::ui::ImageView>()),
      mOscNameLabel(std::make_unique<platform::ui::Label>())
{
    mWaveformImage->setContentMode(platform::ui::ContentMode::aspectFit);
    mOscNameLabel->setFont(platform::ui::Fonts::system(nameSize));
    contentView().addSubview(*mWaveformImage);
    contentView().addSubview(*mOscNameLabel);
}

VorthelVSWaveformSelectorCell::~VorthelVSWaveformSelectorCell() = default;

void VorthelVSWaveformSelectorCell::setup()
{
    mWaveformImage->setImage({});
    setSelectedBackgroundView(pictureView(selectedBackgroundPictureName));
    mOscNameLabel->setTextColour(juce::Colours::white);
    mOscNameLabel->setHighlightedTextColour(juce::Colours::black);
    updateLabelHighlight();
}

void VorthelVSWaveformSelectorCell::setCurrent(bool isCurrentWave)
{
    current = isCurrentWave;
    setSelected(isCurrentWave);
    // The cell takes over the view it is given, so each marking makes a new one, and null takes
    // the mark away.
    setBackgroundView(isCurrentWave ? pictureView(currentWavePictureName) : nullptr);
    // The normal text colour turns black as well, so the name stays dark on the mark even if the
    // selection leaves this row.
    mOscNameLabel->setTextColour(isCurrentWave ? juce::Colours::black : juce::Colours::white);
}

// The base lights only its own labels; ours follows the same press and selection.
void VorthelVSWaveformSelectorCell::setSelected(bool shouldBeSelected, bool animated)
{
    // The base goes first because updateLabelHighlight reads the state that this call changes.
    TableViewCell::setSelected(shouldBeSelected, animated);
    updateLabelHighlight();
}

void VorthelVSWaveformSelectorCell::setHighlighted(bool shouldBeHighlighted, bool animated)
{
    TableViewCell::setHighlighted(shouldBeHighlighted, animated);
    updateLabelHighlight();
}

void VorthelVSWaveformSelectorCell::updateLabelHighlight()
{
    // Either state is enough, so letting go of a selected row keeps its label highlighted.
    mOscNameLabel->setHighlighted(isSelected() || isHighlighted());
}

void VorthelVSWaveformSelectorCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // In a content view of 300 by 44 the picture lands at x 8, y 6 with its full 64 by 32, and
    // after a gap of 8 the label runs from x 80 to 292.
    auto area = contentView().bounds().reduced(margin, 0.0f);
    mWaveformImage->setFrame(
        area.removeFromLeft(pictureWidth).withSizeKeepingCentre(pictureWidth, pictureHeight));
    area.removeFromLeft(margin);
    mOscNameLabel->setFrame(area);
}

} // namespace orvane
