/*
 * Builds and runs the preset name entry, a row of category buttons above the text bar. The
 * constructor makes the buttons and the hint, then setup puts the choice back on the first
 * category and hides the hint. A press or setSubbankWithName moves the buttons' selected flags,
 * which are the only record of the choice and are read back by selectedSubbank. Typed text goes
 * through shouldChangeCharacters, where the first refused blank shows the hint and lays the bar
 * out again.
 */
#include "synth/panels/VorthelVSKeyboardTextField.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextField.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace entryLayout
{
constexpr float margin = 12.0f;
constexpr float gap = 4.0f;
constexpr float buttonHeight = 32.0f;
} // namespace entryLayout

std::unique_ptr<VorthelVSKeyboardTextField> VorthelVSKeyboardTextField::create()
{
    auto entry = std::make_unique<VorthelVSKeyboardTextField>();
    entry->setup();
    entry->ignoreCharacters().add("/");
    entry->ignoreCharacters().add("\\");
    return entry;
}

VorthelVSKeyboardTextField::VorthelVSKeyboardTextField()
{
    for (int i = 0; i < categoryCount; ++i)
    {
        auto button = std::make_unique<Button>(Button::Type::roundedRect);
        button->setTitle(categoryNames[size_t(i)]);
        button->setFont(Fonts::named("HelveticaNeue-Bold", Style::bodySize));
        // The chosen category lit as a chosen row of the browser is.
        button->setBackgroundImage(
            ImageLibrary::shared().image("LoadSubCatListOn", ImageLibrary::controlPictureScale),
            Control::selected);
        button->setTitleColour(juce::Colours::black, Control::selected);
        button->setTag(i + 1);
        button->setComponentID("category-" + juce::String(categoryNames[size_t(i)]));
        // The Button keeps its address when its unique_ptr moves into the array below, so the
        // reference held by the lambda stays valid.
        auto& pressed = *button;
        // presses is the last member declared, so the attachments are destroyed before the buttons
        // they were made on.
        presses.push_back(button->addTarget(
            [this, &pressed](Control&, Control::Event) { subbankPressed(pressed); }, Control::touchUpInside));
        addSubview(*button);
        mSubbankButtons[size_t(i)] = std::move(button);
    }
    mSpaceHint = std::make_unique<platform::ui::Label>();
    mSpaceHint->setText(spaceHintText);
    mSpaceHint->setFont(Fonts::system(Style::bodySize));
    mSpaceHint->setTextColour(Style::dimText);
    mSpaceHint->setAlignment(platform::ui::TextAlignment::right);
    mSpaceHint->setUserInteractionEnabled(false);
    mSpaceHint->setComponentID("name-space-hint");
    addSubview(*mSpaceHint);
    // Names scripts find them by.
    doneButton().setComponentID("name-done");
    textField().setComponentID("name-text");
    setFrame(frame().withHeight(entryHeight()));
    // Has to follow the making of the buttons and the hint, as setup dereferences them.
    setup();
}

VorthelVSKeyboardTextField::~VorthelVSKeyboardTextField() = default;

void VorthelVSKeyboardTextField::setup()
{
    KeyboardTextField::setup();
    for (auto& button : mSubbankButtons)
        button->setSelected(false);
    mSubbankButtons.front()->setSelected(true);
    mSpaceHint->setHidden(true);
    // Emptied first because setup runs in the constructor and again in create; the list must stay
    // at one entry per category.
    mNames.clear();
    for (const auto* name : categoryNames)
        mNames.add(name);
}

bool VorthelVSKeyboardTextField::setSubbankWithName(const juce::String& name)
{
    bool found = false;
    for (auto& button : mSubbankButtons)
    {
        // No early exit on a match: the remaining buttons must still be cleared, or the previous
        // choice could stay selected too.
        const bool match = button->titleForState(Control::normal).toUpperCase() == name.toUpperCase();
        button->setSelected(match);
        found = found || match;
    }
    if (!found)
        mSubbankButtons.front()->setSelected(true);
    return found;
}

juce::String VorthelVSKeyboardTextField::selectedSubbank() const
{
    // Tags start at 1, hence the minus one: the button tagged 5 gives mNames[4], "EFX".
    for (const auto& button : mSubbankButtons)
        if (button->isSelected())
            return mNames[button->tag() - 1];
    return {};
}

void VorthelVSKeyboardTextField::subbankPressed(Button& pressed)
{
    for (auto& button : mSubbankButtons)
        button->setSelected(false);
    pressed.setSelected(true);
}

bool VorthelVSKeyboardTextField::shouldChangeCharacters(platform::ui::TextField& field,
                                                        juce::Range<int> range,
                                                        const juce::String& replacement)
{
    // An empty range is a pure insertion. At 31 characters one more still passes this test, at 32
    // it is refused; deleting or replacing a selection is not tested here.
    if (range.isEmpty() && utf16Length(field.text()) > longestNameBeforeInsert)
        return false;
    if (replacement == " ")
    {
        if (mSpaceHint->isHidden())
        {
            mSpaceHint->setHidden(false);
            // The hint takes its width from the text field, so the bar is laid out once when the
            // hint appears. Later blanks find it shown and skip this.
            layoutSubviews();
        }
        return false;
    }
    return KeyboardTextField::shouldChangeCharacters(field, range, replacement);
}

void VorthelVSKeyboardTextField::layoutSubviews()
{
    // The categories in one row above the bar.
    const auto whole = bounds();
    auto row = whole.withHeight(categoryRowHeight)
                   .reduced(entryLayout::margin, (categoryRowHeight - entryLayout::buttonHeight) / 2.0f);
    // The gaps lie only between buttons: a view 1024 wide leaves a row of 1000, less 12 gaps of 4,
    // so 952 / 13 or about 73.2 for each button.
    const float width = (row.getWidth() - entryLayout::gap * float(categoryCount - 1)) / float(categoryCount);
    for (auto& button : mSubbankButtons)
    {
        button->setFrame(row.removeFromLeft(width));
        row.removeFromLeft(entryLayout::gap);
    }

    // The bar's own layout, in the lower part.
    auto bar =
        whole.withTrimmedTop(categoryRowHeight).reduced(entryLayout::margin, (barHeight - 34.0f) / 2.0f);
    // Pieces are cut from the right in turn, and the text field takes what is left at the end.
    doneButton().setFrame(bar.removeFromRight(76.0f));
    bar.removeFromRight(8.0f);
    clearButton().setFrame(bar.removeFromRight(76.0f));
    bar.removeFromRight(8.0f);
    if (!mSpaceHint->isHidden())
    {
        // As wide as its words, so none are cut; the name keeps at least half the bar.
        const float hintWidth = std::min(mSpaceHint->sizeThatFits({}).getWidth(), bar.getWidth() / 2.0f);
        mSpaceHint->setFrame(bar.removeFromRight(hintWidth));
        bar.removeFromRight(8.0f);
    }
    textField().setFrame(bar);
}

} // namespace orvane
