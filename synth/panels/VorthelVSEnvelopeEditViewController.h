#pragma once

#include "synth/panels/TitledSubPanel.h"

namespace orvane
{

/** The envelope editor over the keyboard area: the filter and amplifier envelopes' points, loop and repeat.
    Its drawing comes later; until then it keeps what the parent's dispatch gives it, which envelope it
    shows, and offers the loop and repeat menu buttons the panel's pass-through list names. Main thread. */
class VorthelVSEnvelopeEditViewController : public TitledSubPanel
{
public:
    enum class Envelope
    {
        filter,
        amplifier
    };

    VorthelVSEnvelopeEditViewController(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);

    /** Envelope points 32-40 and 42-49. */
    void setEnvelopeEditorParams(int p, int v) { keep("setEnvelopeEditorParams", p, v); }
    /** Loop and repeat of both envelopes, 166-169, raw values. */
    void setMode(int p, int v) { keep("setMode", p, v); }

    void activateFilterView() { shown = Envelope::filter; }
    void activateAmpView() { shown = Envelope::amplifier; }
    Envelope shownEnvelope() const { return shown; }

    // Valid once the view loaded.
    platform::ui::Button* loopMenuButton() const { return loopButton; }
    platform::ui::Button* repeatMenuButton() const { return repeatButton; }

protected:
    void buildPage() override;

private:
    Envelope shown = Envelope::filter;
    platform::ui::Button* loopButton = nullptr;
    platform::ui::Button* repeatButton = nullptr;
};

} // namespace orvane
