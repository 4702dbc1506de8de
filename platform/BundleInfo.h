#pragma once

namespace platform
{

/** The application's bundle name: the name of its virtual MIDI port and of its configuration folder. */
inline constexpr const char* bundleName = "iVorthelVS";

} // namespace platform
