/*
 * Shows a modal-style box with a title, a message, buttons and an optional text entry, and reports
 * the answer once through onDismiss. show() lays the alert over the whole window and takes the
 * keyboard; a button tap, Return or Escape then all end in dismissWithButton(), which takes the
 * view down before it calls the action. The open flag ties these together: it makes a second
 * show() or a second answer do nothing. layoutSubviews() computes the areas that draw() paints
 * into, and both must break and measure the text with the same fonts and width.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

#include <cmath>

namespace platform::ui
{

namespace
{
constexpr float titleMessageGap = 6.0f;
constexpr float entryGap = 10.0f;

// Shared by layoutSubviews() and draw(): if the two used different fonts, the text would no longer
// match the height reserved for it.
juce::Font titleFont()
{
    return Fonts::boldSystem(Style::textSize);
}

juce::Font messageFont()
{
    return Fonts::system(Style::labelSize);
}

juce::AttributedString centredText(const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    juce::AttributedString result;
    result.append(text, font, colour);
    result.setJustification(juce::Justification::horizontallyCentred);
    result.setWordWrap(juce::AttributedString::byWord);
    return result;
}

/** The text with every word wider than the line (a long path, say) broken onto lines that fit: after its
    last "/" that fits, else after as many characters as fit. The layout wraps at spaces only. */
juce::String breakLongWords(const juce::String& text, const juce::Font& font, float width)
{
    const auto fits = [&font, width](const juce::String& piece)
    { return font.getStringWidthFloat(piece) <= width; };
    juce::String result;
    juce::String word;
    const auto flush = [&]
    {
        // Each pass takes one line off the front of the word. What is left fits and gets no line
        // break, so the following words can continue on the same line.
        while (!fits(word))
        {
            // Starting at one character guarantees progress even when the width is too small for a
            // single one.
            int cut = 1;
            while (cut < word.length() && fits(word.substring(0, cut + 1)))
                ++cut;
            // If eight characters fit, "/home/user/a" is cut to "/home/us" and then back to
            // "/home/", leaving "user/a" for the next line. A slash at position 0 does not count,
            // as it would leave a line holding nothing but "/".
            if (const int slash = word.substring(0, cut).lastIndexOfChar('/'); slash > 0)
                cut = slash + 1;
            result << word.substring(0, cut) << "\n";
            word = word.substring(cut);
        }
        result << word;
        word.clear();
    };
    for (const auto c : text)
    {
        if (c == ' ' || c == '\n' || c == '\t')
        {
            flush();
            result << juce::String::charToString(c);
        }
        else
            word << juce::String::charToString(c);
    }
    // The last word has no separator after it to trigger its flush.
    flush();
    return result;
}

/** A one-line entry whose Return and Escape answer the alert at once (the editor's own callbacks for them
    arrive later, through the message queue). */
struct EntryEditor final : juce::TextEditor
{
    explicit EntryEditor(AlertView& owner) : alert(owner) {}
    bool keyPressed(const juce::KeyPress& key) override
    {
        // The answer may destroy the alert and this editor with it, so nothing here may touch a
        // member after the call.
        if (key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey)
            return alert.keyPressed(key);
        return juce::TextEditor::keyPressed(key);
    }
    AlertView& alert;
};

// A single pixel of the highlight colour, because a button's background is given as an image.
// Copies of a juce::Image share their pixels, so one serves all the buttons.
juce::Image pressedBackground()
{
    juce::Image image(juce::Image::ARGB, 1, 1, true);
    image.setPixelAt(0, 0, Style::raisedHighlight);
    return image;
}
} // namespace

// A cancel index outside the titles becomes -1, meaning no cancel button: with two titles, 2 is
// already out of range. No button is then drawn bold for it, and Escape closes nothing.
AlertView::AlertView(const juce::String& title, const juce::String& message,
                     const juce::StringArray& buttonTitles, int cancelButtonIndex)
    : titleText(title), messageText(message),
      cancelIndex(juce::isPositiveAndBelow(cancelButtonIndex, buttonTitles.size()) ? cancelButtonIndex : -1)
{
    // Inside this class, Style alone names the alert's own entry style, so the colours and sizes
    // need the ui:: prefix.
    setBackgroundColour(ui::Style::alertOverlay);
    setWantsKeyboardFocus(true);
    const auto pressed = pressedBackground();
    for (int i = 0; i < buttonTitles.size(); ++i)
    {
        auto button = std::make_unique<Button>(Button::Type::custom);
        button->setTitle(buttonTitles[i]);
        // The name a touch script finds it by: "alert-cancel", "alert-delete".
        button->setComponentID("alert-" + buttonTitles[i].toLowerCase().replaceCharacter(' ', '-'));
        button->setTitleColour(ui::Style::accent);
        button->setBackgroundImage(pressed, Control::highlighted);
        button->setFont(i == cancelIndex ? Fonts::boldSystem(ui::Style::textSize)
                                         : Fonts::system(ui::Style::textSize));
        buttonTaps.push_back(button->addTarget([this, i](Control&, Control::Event) { dismissWithButton(i); },
                                               Control::touchUpInside));
        // The view is given a reference to the button itself, which stays valid when ownership
        // moves into the vector, since the button's address does not change.
        addSubview(*button);
        buttons.push_back(std::move(button));
    }
}

AlertView::~AlertView() = default;

// Text entry -----------------------------------------------------------------------------------------------

void AlertView::setStyle(Style newStyle)
{
    if (newStyle == entryStyle)
        return;
    entryStyle = newStyle;
    if (entryStyle == Style::plain)
    {
        // Going back to plain discards the editor together with whatever was typed.
        entry.reset();
    }
    else
    {
        // Switching between the two kinds of entry keeps the existing editor and its text; just
        // the masking below changes. show() focuses the entry if there is one by then, so the
        // style should be set before showing.
        if (entry == nullptr)
        {
            entry = std::make_unique<EntryEditor>(*this);
            entry->setMultiLine(false);
            entry->setFont(Fonts::system(ui::Style::controlSize));
            entry->setColour(juce::TextEditor::backgroundColourId, ui::Style::panel);
            entry->setColour(juce::TextEditor::textColourId, ui::Style::text);
            entry->setColour(juce::TextEditor::outlineColourId, ui::Style::border);
            addAndMakeVisible(*entry);
        }
        entry->setPasswordCharacter(
            entryStyle == Style::secureTextInput ? static_cast<juce::juce_wchar>(0x2022) : 0);
    }
    layoutSubviews();
}

juce::String AlertView::text() const
{
    return entry != nullptr ? entry->getText() : juce::String();
}

void AlertView::setText(const juce::String& newText)
{
    // Without an entry the text is dropped, not kept for later, so setStyle() has to come first.
    // The false means listeners are not told of the change.
    if (entry != nullptr)
        entry->setText(newText, false);
}

// Showing and dismissing -----------------------------------------------------------------------------------

void AlertView::show(View& over)
{
    if (open)
        return;
    // With no window, the topmost ancestor stands in for it, which is the given view itself if it
    // has no superview.
    auto* host = over.window();
    if (host == nullptr)
    {
        host = &over;
        while (auto* parent = host->superview())
            host = parent;
    }
    setFrame(host->bounds());
    host->addSubview(*this);
    open = true;
    layoutSubviews();
    // JUCE expects a component to be on screen before it takes the keyboard focus.
    if (isShowing())
    {
        if (entry != nullptr)
            entry->grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
}

void AlertView::dismissWithButton(int buttonIndex)
{
    if (!open)
        return;
    // Cleared before anything else, so an answer arriving while this one is handled is ignored.
    // The text and the action are copied to the stack because both must outlive the alert; no
    // member may be used once the action has run.
    open = false;
    const auto entered = text();
    const auto action = onDismiss; // the action may destroy this alert
    removeFromSuperview();
    if (action)
        action(buttonIndex, entered);
}

bool AlertView::keyPressed(const juce::KeyPress& key)
{
    if (!open)
        return false;
    // Return and Escape count as handled even when no button answers to them, so they do not
    // travel on to the views behind the open alert. After a dismissal the alert may be gone, hence
    // the constant result.
    if (key == juce::KeyPress::returnKey)
    {
        if (defaultButtonIndex() >= 0)
            dismissWithButton(defaultButtonIndex());
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        if (cancelIndex >= 0)
            dismissWithButton(cancelIndex);
        return true;
    }
    return false;
}

// Layout and drawing ---------------------------------------------------------------------------------------

float AlertView::textHeight(const juce::String& text, const juce::Font& font, float width) const
{
    if (text.isEmpty())
        return 0.0f;
    juce::TextLayout layout;
    layout.createLayout(centredText(breakLongWords(text, font, width), font, ui::Style::text), width);
    // Rounded up so that the area is not shorter than its text: 30.2 becomes 31.
    return std::ceil(layout.getHeight());
}

void AlertView::layoutSubviews()
{
    // Everything is first placed relative to the box's own top left corner, with y running
    // downwards. The box can be centred only when y has passed the last button and equals its full
    // height; then all areas are shifted by origin.
    const float inner = boxWidth - 2.0f * padding;
    float y = padding;
    const float titleHeight = textHeight(titleText, titleFont(), inner);
    titleArea = { padding, y, inner, titleHeight };
    y += titleHeight;
    const float messageHeight = textHeight(messageText, messageFont(), inner);
    if (messageHeight > 0.0f && titleHeight > 0.0f)
        y += titleMessageGap;
    messageArea = { padding, y, inner, messageHeight };
    y += messageHeight;
    juce::Rectangle<float> entryArea;
    if (entry != nullptr)
    {
        y += entryGap;
        entryArea = { padding, y, inner, entryHeight };
        y += entryHeight;
    }
    y += padding;

    std::vector<juce::Rectangle<float>> buttonAreas;
    // Exactly two buttons share a row; any other number is stacked at full width.
    if (buttons.size() == 2)
    {
        buttonAreas.push_back({ 0.0f, y, boxWidth / 2.0f, buttonHeight });
        buttonAreas.push_back({ boxWidth / 2.0f, y, boxWidth / 2.0f, buttonHeight });
        y += buttonHeight;
    }
    else
    {
        for (size_t i = 0; i < buttons.size(); ++i, y += buttonHeight)
            buttonAreas.push_back({ 0.0f, y, boxWidth, buttonHeight });
    }

    // Centred in the window; a box taller than the window starts at its top.
    const auto area = bounds();
    // In a window 600 high, a box of 200 starts at 300 - 100 = 200. In one 100 high it would start
    // at 50 - 100 = -50 and is held at the top edge instead.
    const juce::Point<float> origin{ area.getCentreX() - boxWidth / 2.0f,
                                     juce::jmax(area.getY(), area.getCentreY() - y / 2.0f) };
    box = juce::Rectangle<float>(boxWidth, y) + origin;
    titleArea += origin;
    messageArea += origin;
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setFrame(buttonAreas[i] + origin);
    // JUCE places a child relative to its parent's top left corner, so the origin of bounds() is
    // taken off again, and it wants whole pixels.
    if (entry != nullptr)
        entry->setBounds((entryArea + origin - area.getPosition()).toNearestInt());
}

void AlertView::draw(juce::Graphics& g)
{
    g.setColour(ui::Style::alertBody);
    g.fillRoundedRectangle(box, ui::Style::largeRadius);

    // One layout object serves both texts, as createLayout() replaces its earlier contents. The
    // title must therefore be drawn before the message is laid out.
    juce::TextLayout layout;
    layout.createLayout(centredText(breakLongWords(titleText, titleFont(), titleArea.getWidth()), titleFont(),
                                    ui::Style::text),
                        titleArea.getWidth());
    layout.draw(g, titleArea);
    layout.createLayout(centredText(breakLongWords(messageText, messageFont(), messageArea.getWidth()),
                                    messageFont(), ui::Style::dimText),
                        messageArea.getWidth());
    layout.draw(g, messageArea);

    g.setColour(ui::Style::separator);
    // Each button gets a line along its top. One that starts to the right of the box's left edge
    // is the second of a pair and also gets the upright line between the two.
    for (const auto& button : buttons)
    {
        const auto frame = button->frame();
        g.drawHorizontalLine(static_cast<int>(frame.getY()), frame.getX(), frame.getRight());
        if (frame.getX() > box.getX())
            g.drawVerticalLine(static_cast<int>(frame.getX()), frame.getY(), frame.getBottom());
    }
}

} // namespace platform::ui
