/*
 * Checks which marker a control gets while MIDI learn is on, and how the marker shows its state.
 * Markers are made by a static function from the control alone: its kind picks the shape, and its
 * visibility decides whether there is one. The controls sit in a group inside a page, so a test
 * can hide a control itself or something above it.
 */
#include "host/MidiLearnMarker.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/OnOffSlideButton.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using platform::ui::Button;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

struct Markers : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    View page{ Rect(0, 0, 400, 300) };
    View group{ Rect(10, 10, 300, 200) };
    IndicatorKnob knob{ Rect(20, 20, 64, 64) };
    Button button{ Button::Type::roundedRect, Rect(100, 20, 80, 36) };
    OnOffSlideButton slide{ Rect(200, 20, 60, 30) };

    Markers()
    {
        page.addSubview(group);
        for (View* control : std::initializer_list<View*>{ &knob, &button, &slide })
            group.addSubview(*control);
    }
};

TEST_F(Markers, AKnobGetsACircleAndAnythingElseABoxOverItsBounds)
{
    auto circle = MidiLearnMarker::defaultMarkerFor(knob);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->shape(), MidiLearnMarker::Shape::circle);
    // The circle has a fixed size and does not follow the knob's 64 points.
    EXPECT_EQ(circle->bounds().getWidth(), MidiLearnMarker::circleSize);
    EXPECT_EQ(circle->superview(), &knob);
    // The marker is a child of the knob, so its centre is compared with the knob's bounds, in the
    // knob's own coordinates, and not with its frame in the group.
    EXPECT_EQ(circle->center(), knob.bounds().getCentre());
    EXPECT_EQ(circle->control(), &knob);

    auto box = MidiLearnMarker::defaultMarkerFor(button);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->shape(), MidiLearnMarker::Shape::box);
    EXPECT_EQ(box->frame(), button.bounds());
    EXPECT_FALSE(box->isUserInteractionEnabled()) << "the control under it still takes the touch";
}

TEST_F(Markers, HiddenControlsControlsInHiddenGroupsAndSlideSwitchesGetNone)
{
    EXPECT_EQ(MidiLearnMarker::defaultMarkerFor(slide), nullptr);
    button.setHidden(true);
    EXPECT_EQ(MidiLearnMarker::defaultMarkerFor(button), nullptr);
    // Shown again first, so that the group is the one remaining reason for the button to get no
    // marker.
    button.setHidden(false);
    group.setHidden(true);
    EXPECT_EQ(MidiLearnMarker::defaultMarkerFor(knob), nullptr);
    EXPECT_EQ(MidiLearnMarker::defaultMarkerFor(button), nullptr);
}

TEST_F(Markers, SelectionSwapsThePictureAndTheCheckMarkComesAndGoesOnce)
{
    auto& library = platform::ui::ImageLibrary::shared();
    auto marker = MidiLearnMarker::overlayForControl(knob);
    const auto blue = marker->image();
    EXPECT_TRUE(blue.isValid());
    marker->setSelected(true);
    EXPECT_TRUE(marker->isSelected());
    EXPECT_NE(marker->image(), blue);
    // Comparing two juce::Image values asks whether they share the same pixel data, so this holds
    // only if the marker uses the library's own picture and not a redrawn copy.
    EXPECT_EQ(marker->image(), library.image("midi-circle-sm-green.png"));
    marker->setSelected(false);
    EXPECT_EQ(marker->image(), blue);

    marker->setCheckmark(true);
    // The second call must not add another child; the count of one below depends on that.
    marker->setCheckmark(true);
    EXPECT_TRUE(marker->hasCheckmark());
    EXPECT_EQ(marker->subviews().size(), 1u);
    EXPECT_EQ(marker->subviews().front()->center(), marker->bounds().getCentre());
    marker->setCheckmark(false);
    EXPECT_FALSE(marker->hasCheckmark());
    EXPECT_TRUE(marker->subviews().empty());
}

} // namespace
} // namespace orvane
