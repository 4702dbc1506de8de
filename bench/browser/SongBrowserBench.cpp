#include "browser/DocumentLayoutGrid.h"
#include "browser/DocumentLayoutLinear.h"
#include "browser/SongBrowserController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{

using namespace orvane;

constexpr int sessionCount = 500;
/** How far a fast flick moves the content in one frame at 60 Hz. */
constexpr float flickStep = 60.0f;

/** A scratch data folder of 500 sessions, each with its small screenshot, as a player's long list. */
struct SessionsFolder
{
    juce::File root = juce::File::createTempFile("browser-bench");
    SessionManager::Folders folders;

    SessionsFolder()
    {
        (void)root.createDirectory();
        folders.sessions = root.getChildFile("Data/Sessions");
        folders.parking = root.getChildFile("Data/Loops");
        folders.demos = root.getChildFile("Bundle/Demos");
        folders.templates = root.getChildFile("Bundle/Templates");
        folders.resources = root.getChildFile("Bundle");
        juce::Image picture(juce::Image::RGB, 434, 326, true);
        {
            juce::Graphics g(picture);
            g.setGradientFill(juce::ColourGradient(juce::Colours::darkslategrey, 0.0f, 0.0f,
                                                   juce::Colours::orange, 434.0f, 326.0f, false));
            g.fillAll();
            for (int i = 0; i < 40; ++i)
            {
                g.setColour(juce::Colour::fromHSV(float(i) / 40.0f, 0.6f, 0.9f, 1.0f));
                g.fillEllipse(float(i * 37 % 400), float(i * 53 % 300), 30.0f, 20.0f);
            }
        }
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(picture, png);
        for (int i = 0; i < sessionCount; ++i)
        {
            const auto folder = folders.sessions.getChildFile("Song " + juce::String(i + 1));
            (void)folder.createDirectory();
            (void)folder.getChildFile("session.plist").replaceWithText("<plist/>");
            (void)folder.getChildFile("screenshot_small.png")
                .replaceWithData(png.getData(), png.getDataSize());
        }
    }

    ~SessionsFolder() { root.deleteRecursively(); }
};

struct BrowserStage
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    SessionsFolder data;
    platform::UserDefaults defaults{ data.root.getChildFile("defaults.plist") };
    platform::ui::RootContent content;

    BrowserStage() { content.setBounds(0, 0, 1024, 768); }
};

BrowserStage& stage()
{
    static BrowserStage shared;
    return shared;
}

/** The store reads the folder, the browser loads its screens and paints its first frame. */
void BM_OpenTheBrowserOver500Sessions(benchmark::State& state)
{
    auto& s = stage();
    for (auto _ : state)
    {
        SessionManager store(s.data.folders, s.defaults);
        SongBrowserController browser(store, nullptr);
        s.content.rootView().addSubview(browser.view());
        benchmark::DoNotOptimize(s.content.rootView().snapshot());
        platform::ui::Animator::finishAll();
        browser.view().removeFromSuperview();
    }
    state.counters["sessions"] = sessionCount;
}
BENCHMARK(BM_OpenTheBrowserOver500Sessions)->Unit(benchmark::kMillisecond);

/** One frame of a flick through the 500 tiles: the content moves, tiles come and go, the screen is painted.
    Range 0: 0 for the grid, 1 for the linear strip. */
void BM_ScrollFrame(benchmark::State& state)
{
    auto& s = stage();
    const bool grid = state.range(0) == 0;
    SessionManager store(s.data.folders, s.defaults);
    SongBrowserController browser(store, nullptr);
    s.content.rootView().addSubview(browser.view());
    auto& tiles = browser.songDetail().documentBrowser();
    tiles.setLayoutMode(grid ? DocumentLayoutModeGrid : DocumentLayoutModeLinear);
    platform::ui::ScrollView& scroller =
        grid ? static_cast<platform::ui::ScrollView&>(
                   dynamic_cast<DocumentLayoutGrid*>(tiles.layout())->scrollView())
             : dynamic_cast<DocumentLayoutLinear*>(tiles.layout())->scrollView();
    const auto content = scroller.contentSize();
    const float end =
        grid ? content.height - scroller.frame().getHeight() : content.width - scroller.frame().getWidth();
    float offset = 0.0f;
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        offset += flickStep;
        if (offset > end)
            offset = 0.0f;
        scroller.setContentOffset(grid ? juce::Point<float>(0.0f, offset) : juce::Point<float>(offset, 0.0f));
        benchmark::DoNotOptimize(s.content.rootView().snapshot());
        worst = std::max(
            worst,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // A frame that brings a new tile on screen reads its screenshot: the mean hides it, the worst shows it.
    state.counters["worst ms"] = worst;
    state.counters["tiles"] = static_cast<double>(tiles.numberOfDocuments());
    state.counters["on screen"] = static_cast<double>(tiles.visibleItems().size());
    browser.view().removeFromSuperview();
}
BENCHMARK(BM_ScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/** What a tile coming on screen pays for its picture: one small screenshot read and decoded. */
void BM_ReadASmallScreenshot(benchmark::State& state)
{
    auto& s = stage();
    SessionManager store(s.data.folders, s.defaults);
    const auto session = store.getMySessions().front();
    for (auto _ : state)
        benchmark::DoNotOptimize(session->getScreenshotOfType(1));
}
BENCHMARK(BM_ReadASmallScreenshot)->Unit(benchmark::kMillisecond);

} // namespace
