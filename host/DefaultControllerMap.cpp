/*
 * Turns a short list of bindings into a table indexed by external controller number, then adds the
 * table's entries to the hub as learn targets for one source. Each table value is split into a
 * controller number and a channel, and the panel is asked which of its controls answer to that
 * pair. A stored user map stops the whole process before the hub is touched.
 */
#include "host/DefaultControllerMap.h"

#include "host/MidiManager.h"
#include "platform/UserDefaults.h"
#include "protocol/ParameterIds.h"

#include <algorithm>

namespace orvane
{

namespace
{
using P = vrtx::ParameterId;

struct Binding
{
    int external;
    int panel; ///< the parameter id the panels send it as
};

// General volume, vector mixer X and Y, overdrive, filter, the mix envelope's times, LFO rates, effects,
// glide.
constexpr Binding defaultBindings[] = {
    { 7, P::kVolume },
    { 16, P::kMixerPadY },
    { 17, P::kDrive },
    { 18, P::kFilterEnvelopeLevel },
    { 19, P::kMixerPadX },
    { 71, P::kVsResonance },
    { 72, P::kMixerEnvelopeTime4 },
    { 73, P::kMixerEnvelopeTime1 },
    { 74, P::kVsCutoff },
    { 75, P::kMixerEnvelopeTime2 },
    { 76, P::kLfo1Rate },
    { 77, P::kLfo2Rate },
    { 79, P::kMixerEnvelopeTime3 },
    { 91, P::kDelayMix },
    { 93, P::kChorusMix },
    { 114, P::kGlideTime },
};
} // namespace

DefaultControllerMap::Table DefaultControllerMap::build()
{
    Table table;
    // Zero is a valid value, meaning controller 0 on channel 1, so empty slots need the separate
    // unbound marker.
    table.fill(unbound);
    for (const auto& binding : defaultBindings)
        table[static_cast<size_t>(binding.external)] = binding.panel;
    return table;
}

int DefaultControllerMap::apply(MidiManager& hub, const platform::UserDefaults& defaults, Panel& panel,
                                const juce::String& source)
{
    if (defaults.hasKey(storedMapKey))
        return 0;

    auto& delegate = panel.learnDelegate();
    // This list is taken before the loop, so isPresent compares against bindings from before this
    // call, not those added below.
    const auto existing = hub.midiLearnTargetsForMachine(&delegate);
    // All five properties must match. A control that already listens to another controller number
    // or another source therefore still gets its default binding.
    const auto isPresent = [&](int external, const void* control)
    {
        return std::any_of(existing.begin(), existing.end(),
                           [&](const std::shared_ptr<MidiLearnTarget>& binding)
                           {
                               return binding->control == control && binding->sourceName == source &&
                                      binding->isController() && binding->controlNum == external &&
                                      binding->channel == externalChannel;
                           });
    };

    int added = 0;
    const auto table = build();
    for (int external = 0; external < numControllers; ++external)
    {
        const int value = table[static_cast<size_t>(external)];
        if (value == unbound)
            continue;
        // A value of 130, for example, stands for controller 2 on channel 2.
        const auto panelController = vrtx::ParameterController::of(value);
        for (const void* control : panel.controlsForDefaultMap(panelController.number))
        {
            // The panel lists controls by number alone, so controls with the same number on
            // another channel are dropped here.
            if (panel.channelForDefaultMap(control) != panelController.channel ||
                isPresent(external, control))
                continue;
            hub.addMidiLearnTarget(&delegate, nullptr, MidiTarget::controllerType, external, externalChannel,
                                   control, source);
            ++added;
        }
    }
    return added;
}

} // namespace orvane
