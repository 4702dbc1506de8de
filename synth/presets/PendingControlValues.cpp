#include "synth/presets/PendingControlValues.h"

#include "synth/SlewingStep.h"
#include "synth/presets/ControlMapHandler.h"
#include "synth/presets/vrtxControlMap.h"

#include <cmath>

namespace vrtx
{

void PendingControlValues::setTarget(int parameter, float value)
{
    const auto found = values.find(parameter);
    if (found == values.end())
        return;
    found->second.target = value;
    found->second.changed = true;
}

void PendingControlValues::flush(ControlMapHandler* handler)
{
    for (auto& [parameter, value] : values)
    {
        if (!value.changed)
            continue;
        float next = SlewingStep::next(value.target, value.current);
        if (std::fabs(next - value.target) < snapDistance)
        {
            next = value.target;
            value.changed = false;
        }
        value.current = next;
        if (handler != nullptr)
            handler->setParameter(parameter, next);
    }
}

void PendingControlValues::rebuild(const vrtxControlMap& map)
{
    values.clear();
    for (const auto& [key, entry] : map.getAssignments())
        values.emplace(entry.parameter, Value{});
}

void PendingControlValues::insert(int parameter)
{
    values.emplace(parameter, Value{});
}

void PendingControlValues::erase(int parameter)
{
    values.erase(parameter);
}

PendingControlValues::Value PendingControlValues::valueOf(int parameter) const
{
    const auto found = values.find(parameter);
    return found != values.end() ? found->second : Value{};
}

} // namespace vrtx
