#pragma once

namespace orvane
{

/** Texts the sessions side shares with the rest of the host: user-default keys and notification names. */

/** User default: the name of the session last opened, created or made current. */
inline constexpr const char* kLastSelectedSessionName = "lastSelectedSessionName";

/** Notifications of the default centre; the object is the root controller. */
inline constexpr const char* kOVDidAddMachine = "OVDidAddMachine";
inline constexpr const char* kOVDidRemoveMachine = "OVDidRemoveMachine";
inline constexpr const char* kOVDidFinishLoadingSession = "OVDidFinishLoadingSession";
inline constexpr const char* kOVDidZoomIntoSongNotification = "OVDidZoomIntoSongNotification";
/** User-info key of the machine notifications: the panel class. */
inline constexpr const char* kMachineClass = "machineClass";

} // namespace orvane
