// What the surface draws: a long loop seen whole draws as its notes drawn one by one would, and a note's
// caps look as rounded ones do.

#include "PianoRollRig.h"

#include "sequencer/pianoroll/SequencerStyles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvane::pianoroll
{
namespace
{

int channelDistance(juce::Colour a, juce::Colour b)
{
    return std::max({ std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha()) });
}

/** Pixels farther apart than a faint edge's shade. */
int differingPixels(const juce::Image& a, const juce::Image& b, int tolerance = 40)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += channelDistance(a.getPixelAt(x, y), b.getPixelAt(x, y)) > tolerance ? 1 : 0;
    return count;
}

int pixelsOfColour(const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += channelDistance(image.getPixelAt(x, y), colour) < 8 ? 1 : 0;
    return count;
}

/** Notes every few ticks over a long loop, some selected: seen whole they are far narrower than a pixel
    and closer together than their caps reach, with gaps between groups. */
std::vector<Note> denseLoop()
{
    std::vector<Note> notes;
    for (int i = 0; i < 3000; ++i)
    {
        const double start = (i / 40) * 960 + (i % 40) * 12;
        notes.push_back({ 48 + i % 12, start, start + 50.0 });
    }
    // A few wide ones among them, on the same rows.
    for (int i = 0; i < 6; ++i)
        notes.push_back({ 48 + i, 40000.0 + i * 3000.0, 40000.0 + i * 3000.0 + 2400.0 });
    return notes;
}

struct WholeLoop
{
    explicit WholeLoop(const std::vector<Note>& notes) : rig(notes)
    {
        auto& surface = rig.surface();
        surface.setMaxEnd(76800.0f);
        (void)surface.setViewPosition(0.0f, 76800.0f);
        surface.setRowRangeBegin(44.0f, 64.0f);
        // The head left of the view: not drawn.
        surface.setPlayPosition(-1000.0f);
    }

    juce::Image blank()
    {
        const auto b = rig.surface().getBounds();
        // Opaque, as the editor's background is under the surface.
        juce::Image image(juce::Image::ARGB, int(b.getWidth()), int(b.getHeight()), true);
        image.clear(image.getBounds(), juce::Colours::black);
        return image;
    }

    juce::Image drawn()
    {
        auto image = blank();
        juce::Graphics g(image);
        rig.surface().paint(g);
        return image;
    }

    EditorRig rig;
};

TEST(PianoRollDrawing, ALoopSeenWholeDrawsAsItsNotesDrawnOneByOne)
{
    juce::ScopedJuceInitialiser_GUI gui;
    WholeLoop loop(denseLoop());
    // Some notes selected, among the others in their rows.
    const auto views = loop.rig.allViews();
    for (size_t i = 100; i < 160; ++i)
        views[i]->setSelect(true);
    ASSERT_LT(views.front()->getFrame().getWidth() * loop.rig.surface().getWidthScale(), 1.0f);

    // The same lines and rows without notes, then each note drawn on its own at its place.
    WholeLoop empty({});
    auto expected = empty.drawn();
    {
        juce::Graphics g(expected);
        const auto& surface = loop.rig.surface();
        for (const auto* v : views)
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(surface.contentToSurface(v->getFrame()).getPosition().toInt());
            v->paint(g, surface.getWidthScale());
        }
    }
    const auto image = loop.drawn();

    const int notePixels = pixelsOfColour(expected, SequencerStyles::noteBottomColor()) +
                           pixelsOfColour(expected, SequencerStyles::noteSelectedBottomColor());
    ASSERT_GT(notePixels, 2000);
    EXPECT_LT(differingPixels(image, expected), notePixels / 50);
    EXPECT_GT(pixelsOfColour(image, SequencerStyles::noteSelectedBottomColor()), 0);
}

TEST(PianoRollDrawing, NarrowNotesFarApartStayApart)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Two notes on a row, a quarter of the view apart: nothing of the note colours between them.
    WholeLoop loop({ { 50, 0.0, 40.0 }, { 50, 19200.0, 19240.0 } });
    const auto image = loop.drawn();
    const auto& surface = loop.rig.surface();
    const int y = int(surface.contentToSurface(loop.rig.allViews()[0]->getFrame()).getCentreY());
    int coloured = 0;
    for (int x = 10; x < int(surface.contentToSurface(juce::Point<float>(19200.0f, 0.0f)).x) - 10; ++x)
        coloured += channelDistance(image.getPixelAt(x, y), SequencerStyles::noteBottomColor()) < 8 ? 1 : 0;
    EXPECT_EQ(coloured, 0);
}

TEST(PianoRollDrawing, CapsCoverWhatRoundedOnesCover)
{
    juce::ScopedJuceInitialiser_GUI gui;
    for (const float height : { 3.0f, 9.0f, 24.0f })
    {
        SCOPED_TRACE(height);
        const juce::Rectangle<float> cap{ 3.0f, 2.0f, SequencerEventView::capPixels, height };
        juce::Image rounded(juce::Image::ARGB, 8, 30, true), fast(juce::Image::ARGB, 8, 30, true);
        {
            juce::Graphics g(rounded);
            g.setColour(SequencerStyles::noteBottomColor());
            g.fillRoundedRectangle(cap, SequencerEventView::capCorner);
        }
        {
            juce::Graphics g(fast);
            SequencerEventView::fillCap(g, cap, SequencerStyles::noteBottomColor());
        }
        EXPECT_EQ(differingPixels(fast, rounded, 24), 0);
    }
}

} // namespace
} // namespace orvane::pianoroll
