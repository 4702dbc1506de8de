#pragma once

namespace platform
{

/** The application's bundle name: the name of its configuration folder, and of its virtual MIDI port unless
    the program names itself otherwise. */
inline constexpr const char* bundleName = "iVorthelVS";

namespace detail
{
inline const char*& programNameSlot() noexcept
{
    static const char* name = bundleName;
    return name;
}
} // namespace detail

/** The running program's name: its JACK client's and virtual MIDI port's. The bundle's name unless the
    program set its own. */
inline const char* programName() noexcept
{
    return detail::programNameSlot();
}

/** Set once at the start of main, before anything reads it; the text must live as long as the process. */
inline void setProgramName(const char* name) noexcept
{
    detail::programNameSlot() = name;
}

} // namespace platform
