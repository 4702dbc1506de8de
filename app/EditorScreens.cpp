/*
 * Opens the piano roll through the sequencer button's own handler, fills an empty loop with a
 * phrase and, for the edit menu, selects some notes and shows the menu. Control runs straight
 * through show, which gives up with false when the panel or its editor is not to be had. The
 * phrase goes in as touches, so the editor makes the notes itself.
 */
#include "app/EditorScreens.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "sequencer/pianoroll/SequencerView.h"
#include "sequencer/pianoroll/SequencerViewController.h"
#include "synth/panels/VorthelVSController.h"

#include <array>

namespace orvane::editorScreens
{

namespace
{

/** Rows above the lowest shown and starts in sixteenths: a little rising and falling figure. */
struct PhraseNote
{
    int rowAbove;
    float sixteenth;
};
constexpr std::array<PhraseNote, 10> phrase{ { { 0, 0 },
                                               { 4, 2 },
                                               { 7, 4 },
                                               { 12, 6 },
                                               { 11, 8 },
                                               { 7, 10 },
                                               { 4, 12 },
                                               { 5, 16 },
                                               { 9, 18 },
                                               { 12, 20 } } };

void addPhrase(SequencerViewController& editor)
{
    auto& surface = editor.getSequencer();
    if (!surface.getSequencerEventViews().empty())
        return;
    // Rounding up gives a whole row: a row begin of 47.3 makes lowest 48, so the first note goes
    // on row 50. The second, { 4, 2 }, lands on row 54 at x = 2 x 120 + 1 = 241.
    const float lowest = std::ceil(surface.getRowBegin());
    for (const auto& n : phrase)
    {
        const float row = lowest + 2.0f + static_cast<float>(n.rowAbove);
        editor.surfaceTouchedAtPoint(
            { n.sixteenth * 120.0f + 1.0f, surface.rowToPixel(row) + surface.getRowHeight() * 0.5f });
    }
}

} // namespace

bool show(SynthesizerPanel* panel, const juce::String& name)
{
    if (name != editorScreen && name != editMenuScreen)
        return false;
    auto* synthesizer = dynamic_cast<VorthelVSController*>(panel);
    if (synthesizer == nullptr)
        return false;
    platform::ui::Button sender;
    synthesizer->sequencerPressed(sender);
    auto* editor = synthesizer->sequencerEditor();
    if (editor == nullptr)
        return false;
    platform::ui::Animator::finishAll();
    addPhrase(*editor);
    if (name == editMenuScreen)
    {
        auto& view = *editor->surfaceView();
        const auto& notes = editor->getSequencer().getSequencerEventViews();
        view.createSelection();
        auto* bracket = editor->getSequencer().getSelection();
        juce::Rectangle<float> area;
        // Takes the notes at 3 to 6, the fourth to the seventh. Five notes leave only 3 and 4;
        // three or fewer leave none, and the area stays empty.
        for (size_t i = 3; i < std::min<size_t>(notes.size(), 7); ++i)
        {
            bracket->selectView(*notes[i]);
            area = area.isEmpty() ? notes[i]->getFrame() : area.getUnion(notes[i]->getFrame());
        }
        bracket->enclose(area, editor->getSequencer());
        view.showMenu();
    }
    return true;
}

} // namespace orvane::editorScreens
