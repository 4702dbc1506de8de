#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

namespace platform::ui
{
class ImageView;
class Label;
} // namespace platform::ui

namespace orvane
{

/** One row of a wave picker: the wave's picture at the left and its number and name. The row of the
    current wave is marked with its own background picture and dark text. Main thread. */
class VorthelVSWaveformSelectorCell : public platform::ui::TableViewCell
{
public:
    static constexpr const char* selectorReuseIdentifier = "WaveformSelectorCell";
    static constexpr const char* selectedBackgroundPictureName = "vorthelvs-selected-waveform";
    static constexpr const char* currentWavePictureName = "vrtx-selected-wave";

    static constexpr float pictureWidth = 64.0f;
    static constexpr float pictureHeight = 32.0f;
    static constexpr float margin = 8.0f;
    static constexpr float nameSize = 16.0f;

    /** A cell set up for the picker's table. */
    static std::unique_ptr<VorthelVSWaveformSelectorCell> create();

    VorthelVSWaveformSelectorCell();
    ~VorthelVSWaveformSelectorCell() override;

    /** The wave the row shows, -1 before it shows one. */
    int waveIndex() const { return index; }
    void setWaveIndex(int newIndex) { index = newIndex; }

    platform::ui::ImageView& waveformImage() const { return *mWaveformImage; }
    platform::ui::Label& oscNameLabel() const { return *mOscNameLabel; }

    /** Marks the row as the oscillator's current wave, or takes the mark away. */
    void setCurrent(bool isCurrentWave);
    bool isCurrent() const { return current; }

    void setSelected(bool shouldBeSelected, bool animated = false) override;
    void setHighlighted(bool shouldBeHighlighted, bool animated = false) override;
    void layoutSubviews() override;

private:
    /** Clears the picture, puts in the selection picture and sets the label's colours. */
    void setup();
    void updateLabelHighlight();

    int index = -1;
    bool current = false;
    std::unique_ptr<platform::ui::ImageView> mWaveformImage;
    std::unique_ptr<platform::ui::Label> mOscNameLabel;
};

} // namespace orvane
