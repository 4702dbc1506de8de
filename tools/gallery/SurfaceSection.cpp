/*
 * Lays out six machines on one surface, joins them with five cables and shrinks the surface to fit
 * the area. Pictures are registered first, then the machines are placed from a table, and only
 * then can cables be drawn, because each cable names its machines by their index in that table.
 * The section owns the machines and their name labels, while the surface works with references to
 * them. That is why the destructor clears the surface first.
 */
#include "tools/gallery/SurfaceSection.h"

#include "host/MachineViewPictures.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "surface/OVSurfaceView.h"
#include "surface/SurfacePictures.h"

#include <vector>

namespace
{

using orvane::OVMachinePortView;
using orvane::OVMachineView;
using platform::ui::View;
using Port = OVMachinePortView;

struct MachinePlacement
{
    const char* name;
    int type;
    int position;
    juce::uint32 colour;
};

// The order matters: a row's index here is its index in machines, and the wire() and
// highlightRoutes() calls use those numbers. A row inserted in the middle would shift the cables
// to other machines.
const MachinePlacement placements[] = {
    { "SYNTHESIZER", 2, 0, 0xff3b4450 }, { "DRUMS", 3, 1, 0xff4a3b3b },   { "DELAY", 3, 3, 0xff3b4a40 },
    { "MIXER", 1, 18, 0xff44404c },      { "MASTER", 3, 23, 0xff2e3136 }, { "SEQUENCER", 3, 26, 0xff4c4536 },
};

class SurfaceSection final : public View
{
public:
    SurfaceSection(juce::Rectangle<float> area, EventLog eventLog) : View(area), log(std::move(eventLog))
    {
        orvane::registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        orvane::registerSurfacePictures(platform::ui::ImageLibrary::shared());
        setBackgroundColour(platform::ui::Style::background);
        addSubview(surface);
        for (const auto& placement : placements)
            addMachine(placement);
        // Arguments are source machine, output, destination machine, input. The mixer's three
        // sources take inputs 0, 1 and 2, so no jack is used twice.
        wire(0, 0, 3, 0); // synthesizer into the mixer
        wire(1, 0, 3, 1); // drums into the mixer
        wire(5, 0, 2, 0); // sequencer into the delay
        wire(2, 0, 3, 2); // delay into the mixer
        wire(3, 0, 4, 0); // mixer into the master
        surface.highlightRoutes(true, *machines[2]);
        // The whole surface, as zoomed out, centred in the area.
        const auto scale = juce::jmin(area.getWidth() / surface.bounds().getWidth(),
                                      area.getHeight() / surface.bounds().getHeight());
        // The smaller ratio keeps both sides inside the area. With an area of 1000 by 600 and a
        // surface of 4000 by 3000 the ratios are 0.25 and 0.2, so 0.2 is used and the result is
        // 800 by 600.
        surface.setIsZoomedOut(true);
        surface.setCenter(bounds().getCentre());
        surface.setTransform(juce::AffineTransform::scale(scale));
        log("surface: " + juce::String(int(machines.size())) + " machines, " +
            juce::String(int(surface.cables().size())) + " cables");
    }

    // The surface is declared before the machines, so by default they would be destroyed while it
    // still referred to them. Clearing it first prevents that.
    ~SurfaceSection() override
    {
        surface.clear();
        machines.clear();
    }

private:
    void addMachine(const MachinePlacement& placement)
    {
        auto machine = std::make_unique<OVMachineView>();
        machine->setType(placement.type);
        machine->setBackgroundColour(juce::Colour(placement.colour));
        machine->setCornerRadius(8.0f);
        // Read after setType(), since the port and label positions below depend on the machine's
        // final size.
        const auto size = machine->bounds();
        for (int n = 0; n < 3; ++n)
        {
            // The three ports start at x 60, 170 and 280. Being 50 high and placed 25 beyond the
            // edge, inputs are centred on the top edge and outputs on the bottom edge.
            const auto x = 60.0f + 110.0f * float(n);
            machine->addPort(Port::tagFor(Port::input, n), { x, -25, 50, 50 });
            machine->addPort(Port::tagFor(Port::output, n), { x, size.getHeight() - 25, 50, 50 });
        }
        machine->updatePortLocations();
        auto name = std::make_unique<platform::ui::Label>();
        name->setText(placement.name);
        name->setFont(juce::Font(40.0f, juce::Font::bold));
        name->setTextColour(platform::ui::Style::text);
        // Cuts a band 60 high around the vertical middle: a machine 400 high gets its name between
        // 170 and 230.
        name->setFrame(size.withTrimmedTop(size.getHeight() / 2 - 30).withHeight(60));
        name->setAlignment(platform::ui::TextAlignment::centre);
        machine->addSubview(*name);
        surface.placeMachine(*machine, placement.position);
        // Moving the pointers leaves the objects where they are, so the references given to the
        // surface and the machine stay valid.
        labels.push_back(std::move(name));
        machines.push_back(std::move(machine));
    }

    // Both indices must be below machines.size(); they are not checked, so wiring comes after the
    // placement loop.
    void wire(size_t from, int output, size_t to, int input)
    {
        surface.addRouteBetween(*machines[from], output, *machines[to], input);
    }

    EventLog log;
    orvane::OVSurfaceView surface;
    std::vector<std::unique_ptr<OVMachineView>> machines;
    std::vector<std::unique_ptr<platform::ui::Label>> labels;
};

} // namespace

std::unique_ptr<View> makeSurfaceSection(juce::Rectangle<float> area, EventLog log)
{
    return std::make_unique<SurfaceSection>(area, std::move(log));
}
