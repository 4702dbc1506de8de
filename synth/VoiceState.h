#pragma once

#include <cstdint>

namespace vrtx
{

/** What the voice block tells its oscillators, filters and amplifiers each block. A change from silent
    to sounding is a note start: those modules snap their smoothed values to their targets. While not
    sounding they skip processing and their outputs keep their last block. */
struct VoiceState
{
    static constexpr int32_t kSounding = 16;
    static constexpr int32_t kSilent = 18; ///< also the state after init
};

} // namespace vrtx
