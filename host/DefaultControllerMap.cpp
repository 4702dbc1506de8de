#include "host/DefaultControllerMap.h"

#include "host/MidiManager.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace orvane
{

namespace
{
struct Binding
{
    int external;
    int panel; // channel 1 is 0-127, channel 2 is 128-255
};

// General volume, vector mixer X and Y, overdrive, filter, the mix envelope's times, LFO rates, effects, glide.
constexpr Binding defaultBindings[] = {
    { 7, 106 },  { 16, 58 },  { 17, 194 }, { 18, 59 },  { 19, 57 },  { 71, 23 },  { 72, 183 }, { 73, 180 },
    { 74, 22 },  { 75, 181 }, { 76, 52 },  { 77, 53 },  { 79, 182 }, { 91, 101 }, { 93, 98 },  { 114, 102 },
};
} // namespace

DefaultControllerMap::Table DefaultControllerMap::build()
{
    Table table;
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
    const auto existing = hub.midiLearnTargetsForMachine(&delegate);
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
        for (const void* control : panel.controlsForDefaultMap(value % 128))
        {
            if (panel.channelForDefaultMap(control) != value / 128 + 1 || isPresent(external, control))
                continue;
            hub.addMidiLearnTarget(&delegate, nullptr, MidiTarget::controllerType, external, externalChannel,
                                   control, source);
            ++added;
        }
    }
    return added;
}

} // namespace orvane
