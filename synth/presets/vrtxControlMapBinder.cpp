/*
 * Routes MIDI control values and edits to the control map chosen with selectMap(). That call has
 * to come first: without a map the edits and incoming values are dropped, and the range getters
 * answer pendingMin and pendingMax. handleController() turns a value into targets in pending, and
 * flushPendingValues() later passes them to the instrument. The selected parameter, number and
 * type link the calls: selectParameter() reads them from the map, and learning and the range
 * setters act on them.
 */
#include "synth/presets/vrtxControlMapBinder.h"

#include "synth/presets/vrtxControlLocks.h"
#include "synth/presets/vrtxControlMap.h"

#include <mutex>

namespace vrtx
{

namespace
{
using ControlLock = std::lock_guard<RecursivePriorityMutex>;
using TriedControlLock = std::unique_lock<RecursivePriorityMutex>;
} // namespace

vrtxControlMapBinder::vrtxControlMapBinder()
    : repository(RefCountedSingleton<vrtxControlMapRepository>::getInstance())
{
}

int vrtxControlMapBinder::selectParameter(int parameter)
{
    if (map == nullptr)
        return 0;
    selectedParameter = parameter;
    selectedNumber = map->getControllerOf(parameter);
    selectedType = map->getTypeOf(parameter);
    return selectedType;
}

void vrtxControlMapBinder::learnController(int type, int number, float value)
{
    TriedControlLock lock(vrtxControlLocks::controlLock(), std::try_to_lock);
    if (!lock.owns_lock() || map == nullptr || !learning || selectedParameter < 0)
        return;
    // selectedNumber is set as soon as a request is pushed, so a run of values from one control
    // makes a single request. The number alone tells controls apart, as controllers end at 127 and
    // NRPNs start at 128.
    if (map->isAssigned(type, number, selectedParameter) || number == selectedNumber)
        return;
    map->pushAssignment(type, number, selectedParameter, value);
    selectedNumber = number;
    selectedType = type;
}

void vrtxControlMapBinder::handleController(int type, int number, float value)
{
    TriedControlLock lock(vrtxControlLocks::controlLock(), std::try_to_lock);
    if (!lock.owns_lock() || map == nullptr)
        return;
    map->applyController(&pending, type, number, value);
}

void vrtxControlMapBinder::flushPendingValues(ControlMapHandler* handler)
{
    TriedControlLock lock(vrtxControlLocks::controlLock(), std::try_to_lock);
    if (!lock.owns_lock() || map == nullptr)
        return;
    pending.flush(handler);
}

void vrtxControlMapBinder::selectMap(int mapId)
{
    const ControlLock lock(vrtxControlLocks::controlLock());
    auto shared = RefCountedSingleton<vrtxControlMapRepository>::getInstance();
    // An id that no map has gives an empty name, which normally leads to the fallback map;
    // getMap() never answers null, so the dereference below holds.
    map = shared->getMap(shared->getMapName(mapId));
    pending.rebuild(*map);
}

void vrtxControlMapBinder::assign(int type, int number, int parameter)
{
    const ControlLock lock(vrtxControlLocks::controlLock());
    if (map == nullptr)
        return;
    map->assign(type, number, parameter);
    selectedNumber = number;
    selectedType = type;
    // pending has to follow the map: assigning adds the parameter, clearAssignment() erases it and
    // selectMap() rebuilds the whole set.
    pending.insert(parameter);
}

void vrtxControlMapBinder::clearAssignment(int parameter)
{
    const ControlLock lock(vrtxControlLocks::controlLock());
    if (map == nullptr)
        return;
    map->clearParameter(parameter);
    selectedNumber = -1;
    selectedType = 0;
    pending.erase(parameter);
}

void vrtxControlMapBinder::setRangeMin(float value)
{
    const ControlLock lock(vrtxControlLocks::controlLock());
    if (map == nullptr)
        return;
    // Type 1 with number 74 changes that entry in the map; type 0 or number -1 means no control is
    // selected, and the value is kept in pendingMin.
    if (selectedType != 0 && selectedNumber >= 0)
        map->setRangeMin(selectedType, selectedNumber, selectedParameter, value);
    else
        pendingMin = value;
}

void vrtxControlMapBinder::setRangeMax(float value)
{
    const ControlLock lock(vrtxControlLocks::controlLock());
    if (map == nullptr)
        return;
    if (selectedType != 0 && selectedNumber >= 0)
        map->setRangeMax(selectedType, selectedNumber, selectedParameter, value);
    else
        pendingMax = value;
}

float vrtxControlMapBinder::getRangeMin(int type, int number, int parameter) const
{
    if (map != nullptr && type != 0 && number >= 0 && parameter >= 0)
        return map->getRangeMin(type, number, parameter);
    return pendingMin;
}

float vrtxControlMapBinder::getRangeMax(int type, int number, int parameter) const
{
    if (map != nullptr && type != 0 && number >= 0 && parameter >= 0)
        return map->getRangeMax(type, number, parameter);
    return pendingMax;
}

vrtxControlMap* vrtxControlMapBinder::getDefaultConfiguration() const
{
    auto shared = RefCountedSingleton<vrtxControlMapRepository>::getInstance();
    return shared->getDefaultConfiguration();
}

} // namespace vrtx
