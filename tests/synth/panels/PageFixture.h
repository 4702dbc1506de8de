#pragma once

#include "FakePanelServices.h"
#include "RecordingMachine.h"
#include "platform/Clock.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace orvane
{

/** A page of the synthesizer panel alone in a 1024 x 768 window, at the height the panel puts it, on a
    manual clock (for the messages' stamps) and a manual toolkit clock (for gestures and animations). */
template <typename Page, typename Services = FakePanelServices, typename Machine = RecordingMachine>
struct PageInWindow : ::testing::Test
{
    /** The top of the page in the window: under the 64-point top bar for the pages. */
    explicit PageInWindow(double startSeconds, float top = 64.0f) : time(startSeconds)
    {
        root.setWindowRoot(true);
        page.view().setFrame(page.view().frame().withPosition(0, top));
        root.addSubview(page.view());
    }

    /** A point of a view in window points. */
    static juce::Point<float> inWindow(const platform::ui::View& view, juce::Point<float> local)
    {
        return view.convertPointTo(local, nullptr);
    }
    static juce::Point<float> centreOf(const platform::ui::View& view)
    {
        return inWindow(view, view.bounds().getCentre());
    }
    bool isTouched(int number, int channel) const { return machine.isTouchedControl(number | channel << 8); }
    /** A finger taps the middle of a view; the toolkit clock then moves on a second. */
    void tap(const platform::ui::View& view)
    {
        platform::ui::TouchScript().tap(centreOf(view)).play(dispatcher, clock);
        clock.advance(1.0);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ManualClock time;
    platform::ScopedClock scopedTime{ time };
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    platform::ui::View root{ { 0, 0, 1024, 768 } };
    platform::ui::TouchDispatcher dispatcher{ root };
    Services parent;
    Machine machine;
    Page page{ parent, machine };
};

} // namespace orvane
