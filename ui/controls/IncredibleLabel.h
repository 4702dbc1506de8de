#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class ToolkitTimer;
}

namespace orvane
{

/** A line of text that cycles through a list every cycleInterval, the new text sliding up from below and
    fading in as the old one slides out above and fades away; a single text is shown still, and an empty
    list shows the empty string.

    Two labels take turns; they copy the look of the label given to useLabel (a plain label filling the
    view to begin with). Time comes from the toolkit clock. Message thread only. */
class IncredibleLabel : public platform::ui::View
{
public:
    static constexpr double cycleInterval = 3.0;
    static constexpr double slideDuration = 0.5;

    IncredibleLabel();
    explicit IncredibleLabel(juce::Rectangle<float> frame);
    ~IncredibleLabel() override;

    const juce::StringArray& textList() const { return mTextList; }
    /** Taken at the next step. */
    void setTextList(juce::StringArray texts) { mTextList = std::move(texts); }

    const juce::String& emptyString() const { return mEmptyString; }
    void setEmptyString(const juce::String& text) { mEmptyString = text; }

    /** Begins cycling unless it already does. */
    void start();
    /** Cancels the next step. */
    void stop();
    bool isCycling() const { return mIsCycling; }

    /** The two labels become copies of this one's look; the first copy is shown. */
    void useLabel(const platform::ui::Label& label);
    /** A new label with the look of another: frame, colours, font, alignment, lines, shrinking, highlight,
        shadow. */
    static std::unique_ptr<platform::ui::Label> duplicateLabel(const platform::ui::Label& label);

    /** Makes the other label current with text i and brings it in. */
    void showLabelAtIndex(int index, bool animated);
    /** One step: the next text (or the only one, or the empty string), and the next step cycleInterval later
        while there are two texts or more. */
    void beginCycling();

    platform::ui::Label& currentLabel() const { return *mLabels[static_cast<size_t>(mCurrentLabel)]; }
    platform::ui::Label& otherLabel() const { return *mLabels[static_cast<size_t>(1 - mCurrentLabel)]; }
    /** The index of the text showing. */
    int index() const { return mIndex; }

    void layoutSubviews() override;

private:
    std::vector<std::unique_ptr<platform::ui::Label>> mLabels;
    int mCurrentLabel = 0;
    juce::StringArray mTextList;
    int mIndex = 0;
    juce::String mEmptyString;
    bool mIsCycling = false;
    std::unique_ptr<platform::ui::ToolkitTimer> nextStep;
};

} // namespace orvane
