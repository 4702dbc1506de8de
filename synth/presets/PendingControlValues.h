#pragma once

#include <map>

namespace vrtx
{

class ControlMapHandler;
class vrtxControlMap;

/** The values on their way from controllers to the parameters the selected map drives.

    Controller handling sets targets on the audio thread; flush() glides each changed parameter one slewing
    step toward its target per rendered sub-block. The set of parameters changes only under the control lock,
    while the audio thread stays out (it only tries that lock). */
class PendingControlValues
{
public:
    /** Closer than this, a value lands on its target and stops gliding. */
    static constexpr float snapDistance = 0.005f;

    struct Value
    {
        bool changed = false;
        float target = 0.0f;
        float current = 0.0f;
    };

    /** Sets the parameter's target when it has an entry; nothing otherwise. */
    void setTarget(int parameter, float value);

    /** One slewing step for every changed entry, in parameter order, each new value handed to the handler
        (when there is one). */
    void flush(ControlMapHandler* handler);

    /** Exactly the parameters the map drives, all at rest at 0. */
    void rebuild(const vrtxControlMap& map);
    void insert(int parameter);
    void erase(int parameter);
    void clear() { values.clear(); }

    bool contains(int parameter) const { return values.count(parameter) != 0; }
    /** The entry of a parameter; an entry at rest when there is none. */
    Value valueOf(int parameter) const;
    int size() const { return static_cast<int>(values.size()); }

private:
    std::map<int, Value> values;
};

} // namespace vrtx
