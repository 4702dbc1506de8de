/*
 * Drives alerts without a real screen: the fixture builds a small view tree as the window, plays
 * scripted touches through a dispatcher with a manual clock, and records what onDismiss reports. A
 * test shows an alert from some view, answers it by touch, key or code, then checks the recorded
 * answers, the root's subviews and the count of events that reached the controls beneath. Looks
 * are checked by painting the tree into an image and reading pixels. The tests own their alerts,
 * whose usual callback writes into the fixture, so an alert must not outlive it.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace
{

using platform::ui::AlertView;
using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

struct Answer
{
    int button;
    juce::String text;
};

/** A window with a control in its middle and one in a corner, and an alert to put over them. */
struct Alerts : ::testing::Test
{
    // Members are built in this order and destroyed in reverse: JUCE is up before the first view,
    // the clock exists before the object that refers to it, and the root before its dispatcher.
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    View panel{ Rect(0, 0, 1024, 768) };
    Control middle{ Rect(412, 284, 200, 200) };
    Control corner{ Rect(0, 0, 80, 80) };
    TouchDispatcher dispatcher{ root };
    // The handlers of both controls add to this count, so it is declared ahead of the attachments
    // and outlives them.
    int beneathEvents = 0;
    Control::TargetAttachment middleWatch =
        middle.addTarget([this](Control&, Control::Event) { ++beneathEvents; }, Control::allEvents);
    Control::TargetAttachment cornerWatch =
        corner.addTarget([this](Control&, Control::Event) { ++beneathEvents; }, Control::allEvents);
    std::vector<Answer> answers;

    Alerts()
    {
        // The tests pass show different views, the root, the panel or a control, and expect the
        // overlay directly under this root in the end.
        root.setWindowRoot(true);
        root.addSubview(panel);
        panel.addSubview(middle);
        panel.addSubview(corner);
    }

    // A cancel index of -1 means that no button cancels. The callback holds a pointer to the
    // fixture, which stays valid because the tests keep the alert in a local variable.
    std::unique_ptr<AlertView> makeAlert(const juce::StringArray& buttons, int cancel = -1)
    {
        auto alert = std::make_unique<AlertView>("Delete preset?", "The preset will be gone for good.",
                                                 buttons, cancel);
        alert->onDismiss = [this](int button, const juce::String& text) {
            answers.push_back({ button, text });
        };
        return alert;
    }

    // Scripts touch in window coordinates while bounds() is in the button's own, so the centre is
    // converted. The tests ask after show, once the button has its place in the window.
    Point centreOfButton(const AlertView& alert, int index) const
    {
        auto& button = alert.button(index);
        return button.convertPointTo(button.bounds().getCentre(), nullptr);
    }

    // Compares addresses among the root's direct children, so an overlay nested deeper in the tree
    // would count as absent.
    bool inWindow(const View& view) const
    {
        const auto subviews = root.subviews();
        return std::find(subviews.begin(), subviews.end(), &view) != subviews.end();
    }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

TEST_F(Alerts, TappingAButtonAnswersWithItsIndexAndTakesTheOverlayAway)
{
    for (const auto& titles : { juce::StringArray{ "OK" }, juce::StringArray{ "Cancel", "Delete" },
                                juce::StringArray{ "Cancel", "Keep", "Delete" } })
    {
        for (int index = 0; index < titles.size(); ++index)
        {
            SCOPED_TRACE(titles.joinIntoString(",").toStdString() + " #" + std::to_string(index));
            // The fixture's list outlives the round, and without this the check for one answer
            // would fail from the second round on.
            answers.clear();
            auto alert = makeAlert(titles, 0);
            alert->show(middle);
            ASSERT_TRUE(alert->isOpen());
            ASSERT_TRUE(inWindow(*alert));

            play(TouchScript().wait(1.0).tap(centreOfButton(*alert, index)));

            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].button, index);
            EXPECT_FALSE(alert->isOpen());
            EXPECT_FALSE(inWindow(*alert));
            // The alert object is still alive here, owned by the local pointer: closing takes it
            // out of the tree without deleting it.
            EXPECT_EQ(alert->superview(), nullptr);
        }
    }
    // Six alerts have been tapped by now, 1 + 2 + 3, and none of those taps may have leaked
    // through to the controls below.
    EXPECT_EQ(beneathEvents, 0);
}

TEST_F(Alerts, DismissingInCodeAnswersOnceWithTheEnteredText)
{
    auto alert = makeAlert({ "Cancel", "Save" }, 0);
    alert->setStyle(AlertView::Style::plainTextInput);
    alert->show(root);
    alert->setText("Warm pad");

    alert->dismissWithButton(1);
    alert->dismissWithButton(0); // already closed

    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].button, 1);
    EXPECT_EQ(answers[0].text, "Warm pad");
    EXPECT_FALSE(inWindow(*alert));
}

TEST_F(Alerts, ReturnAnswersTheLastButtonAndEscapeTheCancelButton)
{
    struct Case
    {
        int keyCode;
        int cancel;
        std::optional<int> answered;
    };
    // With three buttons the last has index 2, which Return must give with or without a cancel
    // button.
    const Case cases[] = {
        { juce::KeyPress::returnKey, 0, 2 },
        { juce::KeyPress::returnKey, -1, 2 },
        { juce::KeyPress::escapeKey, 1, 1 },
        { juce::KeyPress::escapeKey, -1, std::nullopt }, // nothing to cancel with: it stays
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.keyCode) + " cancel " + std::to_string(c.cancel));
        answers.clear();
        auto alert = makeAlert({ "A", "B", "C" }, c.cancel);
        alert->show(root);
        // The key counts as handled even when it answers nothing. In JUCE a true result stops the
        // key from going on to parent components.
        EXPECT_TRUE(alert->keyPressed(juce::KeyPress(c.keyCode)));
        if (c.answered.has_value())
        {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].button, *c.answered);
        }
        else
        {
            // In this case the alert is destroyed at the end of the round while it still shows.
            EXPECT_TRUE(answers.empty());
            EXPECT_TRUE(alert->isOpen());
        }
    }
}

TEST_F(Alerts, ReturnAndEscapeInTheTextEntryAnswerToo)
{
    auto alert = makeAlert({ "Cancel", "Rename" }, 0);
    alert->setStyle(AlertView::Style::plainTextInput);
    alert->show(root);
    ASSERT_NE(alert->textEntry(), nullptr);
    alert->setText("Bass 2");
    alert->textEntry()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));

    // The same alert is shown again after its first answer, so closing must leave it fit to
    // reopen. Escape then has to add a second answer, with the cancel index 0.
    alert->show(root);
    alert->textEntry()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].button, 1);
    EXPECT_EQ(answers[0].text, "Bass 2");
    EXPECT_EQ(answers[1].button, 0);
}

TEST_F(Alerts, NothingBeneathTheOverlayCanBeTouchedWhileItShows)
{
    auto alert = makeAlert({ "OK" });
    alert->show(corner);
    // The drag starts on the corner control and ends within the middle one's frame, so neither end
    // of it may deliver an event.
    play(TouchScript()
             .tap({ 40, 40 }) // the corner control, outside the box
             .wait(1.0)
             .tap(alert->boxFrame().getCentre() + Point(0, -200)) // the middle control, above the box
             .wait(1.0)
             .drag({ 40, 40 }, { 500, 380 }));
    EXPECT_EQ(beneathEvents, 0);
    EXPECT_TRUE(alert->isOpen());

    alert->dismissWithButton(0);
    // The same tap gets through now, which shows that the zero above was the overlay's doing and
    // not that of handlers that never fire.
    play(TouchScript().wait(1.0).tap({ 40, 40 }));
    EXPECT_EQ(beneathEvents, 2); // down and up inside, once the overlay has gone
}

TEST_F(Alerts, TheEntryIsShownOnlyForTheTextStylesAndHidesASecret)
{
    auto alert = makeAlert({ "Cancel", "Log in" }, 0);
    EXPECT_EQ(alert->textEntry(), nullptr);
    alert->setStyle(AlertView::Style::secureTextInput);
    ASSERT_NE(alert->textEntry(), nullptr);
    // In JUCE a password character of 0 draws the text as typed; any other character is drawn in
    // place of the letters.
    EXPECT_NE(alert->textEntry()->getPasswordCharacter(), 0);
    alert->setStyle(AlertView::Style::plainTextInput);
    ASSERT_NE(alert->textEntry(), nullptr);
    EXPECT_EQ(alert->textEntry()->getPasswordCharacter(), 0);
    alert->setStyle(AlertView::Style::plain);
    EXPECT_EQ(alert->textEntry(), nullptr);
    EXPECT_EQ(alert->text(), "");
}

TEST_F(Alerts, TheBoxIsCentredInTheWindowAndHoldsItsButtonsAndEntry)
{
    for (const int count : { 1, 2, 3 })
    {
        SCOPED_TRACE(count);
        juce::StringArray titles;
        for (int i = 0; i < count; ++i)
            titles.add("Button " + juce::String(i));
        auto alert = makeAlert(titles);
        alert->setStyle(AlertView::Style::plainTextInput);
        alert->show(panel);

        // The alert was shown from the panel but must fill the root. As its frame then starts at
        // the origin, its coordinates equal the window's, and the box can be compared with 512 and
        // 384, half of 1024 and 768.
        EXPECT_EQ(alert->frame(), root.bounds());
        const auto box = alert->boxFrame();
        EXPECT_NEAR(box.getCentreX(), 512.0f, 0.5f);
        EXPECT_NEAR(box.getCentreY(), 384.0f, 0.5f);
        const auto entry = alert->textEntry()->getBounds().toFloat();
        EXPECT_TRUE(box.contains(entry));
        for (int i = 0; i < count; ++i)
        {
            const auto frame = alert->button(i).frame();
            EXPECT_TRUE(box.contains(frame));
            EXPECT_GE(frame.getY(), entry.getBottom());
            EXPECT_GE(frame.getHeight(), AlertView::buttonHeight);
        }
        // Two side by side, otherwise one above the other.
        if (count == 2)
        {
            EXPECT_EQ(alert->button(0).frame().getY(), alert->button(1).frame().getY());
        }
        if (count == 3)
        {
            // Stacked buttons meet without a gap, and button 0 is the upper one.
            EXPECT_EQ(alert->button(1).frame().getY(), alert->button(0).frame().getBottom());
        }
        alert->dismissWithButton(0);
    }
}

TEST_F(Alerts, TheOverlayDimsTheWindowAndDrawsItsBoxOverIt)
{
    panel.setBackgroundColour(juce::Colours::white);
    auto alert = makeAlert({ "OK" });
    alert->show(root);
    juce::Image picture(juce::Image::ARGB, 1024, 768, true);
    {
        // The Graphics object ends with this block, so drawing is complete before any pixel is
        // read.
        juce::Graphics g(picture);
        root.paintEntireComponent(g, false);
    }
    // The panel's white has brightness 1.0, so a value between 0.3 and 0.7 shows a partly
    // transparent dark layer over it. This pixel also lies within the corner control, so the check
    // relies on that control drawing nothing here.
    const auto dimmed = picture.getPixelAt(5, 5);
    EXPECT_LT(dimmed.getBrightness(), 0.7f);
    EXPECT_GT(dimmed.getBrightness(), 0.3f);
    const auto box = alert->boxFrame();
    EXPECT_LT(picture.getPixelAt(static_cast<int>(box.getX()) + 4, static_cast<int>(box.getCentreY()))
                  .getBrightness(),
              0.25f);
}

TEST_F(Alerts, ItsColoursAndFontsAreTheStyles)
{
    using platform::ui::Style;
    panel.setBackgroundColour(juce::Colours::white);
    auto alert = makeAlert({ "Cancel", "Delete" }, 0);
    alert->setStyle(AlertView::Style::plainTextInput);
    alert->show(root);
    juce::Image picture(juce::Image::ARGB, 1024, 768, true);
    {
        juce::Graphics g(picture);
        root.paintEntireComponent(g, false);
    }
    // Compares the 8-bit channels with a margin of 2, which absorbs rounding in the blending.
    // Alpha is left out.
    auto expectNear = [](juce::Colour drawn, juce::Colour expected, const char* where)
    {
        const auto channels = [](juce::Colour c) {
            return std::array<int, 3>{ c.getRed(), c.getGreen(), c.getBlue() };
        };
        const auto a = channels(drawn), b = channels(expected);
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 2) << where << ": " << drawn.toDisplayString(true) << " against "
                                       << expected.toDisplayString(true);
    };
    // The expected colours are built in paint order: the overlay over the panel's white, then the
    // box's body over that result.
    const auto dimmed = juce::Colours::white.overlaidWith(Style::alertOverlay);
    expectNear(picture.getPixelAt(5, 5), dimmed, "the dimmed window");
    const auto box = alert->boxFrame();
    expectNear(picture.getPixelAt(static_cast<int>(box.getCentreX()), static_cast<int>(box.getY()) + 4),
               dimmed.overlaidWith(Style::alertBody), "the box");

    for (int i = 0; i < alert->numberOfButtons(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& button = alert->button(i);
        EXPECT_EQ(button.currentTitleColour(), Style::accent);
        // Button 0, the cancel button of this alert, is bold and the other one regular.
        const auto expected = i == 0 ? Fonts::boldSystem(Style::textSize) : Fonts::system(Style::textSize);
        EXPECT_EQ(button.font().getTypefaceName(), expected.getTypefaceName());
        EXPECT_EQ(button.font().getTypefaceStyle(), expected.getTypefaceStyle());
        EXPECT_FLOAT_EQ(button.font().getHeight(), expected.getHeight());
    }
    ASSERT_NE(alert->textEntry(), nullptr);
    EXPECT_EQ(alert->textEntry()->findColour(juce::TextEditor::textColourId), Style::text);
    EXPECT_EQ(alert->textEntry()->getFont().getTypefaceName(),
              Fonts::system(Style::controlSize).getTypefaceName());
    alert->dismissWithButton(0);
}

// A long path has no space to wrap at: it is broken onto lines of the box all the same, and nothing of it is
// drawn beside the box.
TEST_F(Alerts, ALongPathStaysInsideTheBox)
{
    panel.setBackgroundColour(juce::Colours::white);
    const juce::String path = "/home/player/.local/share/iVorthelVS/Sessions/A song with a long name/"
                              "SynthMachine_04_initial_controller_moves.mid";
    // The path is tried once within the message and once as the title, so wrapping is checked for
    // both texts.
    for (const auto& [title, message] :
         { std::pair{ juce::String("Not saved"), "The file " + path + " is locked." },
           std::pair{ path, juce::String("could not be opened") } })
    {
        SCOPED_TRACE(title);
        AlertView alert(title, message, { "OK" });
        alert.show(root);
        juce::Image picture(juce::Image::ARGB, 1024, 768, true);
        {
            juce::Graphics g(picture);
            root.paintEntireComponent(g, false);
        }
        const auto box = alert.boxFrame();
        const auto dimmed = picture.getPixelAt(5, 5);
        int drawnBeside = 0;
        // Scans the box's rows across the whole window and counts pixels that differ from the
        // plain dimmed background. The margin of one pixel on either side keeps the box's own
        // blended edges out of the count.
        for (int y = int(box.getY()); y < int(box.getBottom()); ++y)
            for (int x = 0; x < 1024; ++x)
                if ((x < int(box.getX()) - 1 || x > int(box.getRight()) + 1) &&
                    picture.getPixelAt(x, y) != dimmed)
                    ++drawnBeside;
        EXPECT_EQ(drawnBeside, 0);
        EXPECT_GT(box.getHeight(), 3.0f * AlertView::padding + AlertView::buttonHeight)
            << "the path takes lines";
        alert.dismissWithButton(0);
    }
}

TEST_F(Alerts, TheAnswerMayDestroyTheAlert)
{
    auto alert = makeAlert({ "OK" });
    // This replaces the recording callback. The reset destroys the alert, and with it the function
    // object being run, while the tap on its button is still being played. AlertView must
    // therefore not touch its own members once the callback returns.
    alert->onDismiss = [&](int, const juce::String&) { alert.reset(); };
    alert->show(root);
    play(TouchScript().tap(centreOfButton(*alert, 0)));
    EXPECT_EQ(alert, nullptr);
    // The one child left is the panel, so the destroyed alert has left no entry behind in the
    // root.
    EXPECT_TRUE(root.subviews().size() == 1u);
}

} // namespace
