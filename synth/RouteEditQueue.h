#pragma once

#include "synth/EditQueue.h"

#include <cstdint>

namespace vrtx
{

/** One pending change to a voice block's routes, applied on the audio thread. */
struct RouteEdit
{
    enum Kind : int32_t
    {
        kConnect,          ///< source, offset, destination
        kDisconnect,       ///< destination, source, offset
        kSetAmount,        ///< destination, key, amount, extra1, extra2
        kConnectGlobal,    ///< as kConnect, into the engine module's list of this voice index
        kDisconnectGlobal, ///< as kDisconnect
        kSetGlobalAmount   ///< destination, key (source + offset), amount
    };

    int32_t kind = kConnect;
    int32_t source = 0;
    int32_t offset = 0;
    int32_t destination = 0;
    int32_t key = 0;
    float amount = 0.0f;
    int32_t extra1 = 0;
    int32_t extra2 = 0;
};

/** The hand-over of route edits from the parameter side to a voice block. */
using RouteEditQueue = EditQueue<RouteEdit>;

} // namespace vrtx
