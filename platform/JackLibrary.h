#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

namespace platform
{

/** The JACK client library, loaded when first asked for, so the program still starts (and falls back to the
    sound card or the null device) on a machine without it. The entries are those of libjack; an entry is
    only set when the whole library loaded. Loading silences the library's own messages: without a server
    every attempt to connect would print several lines, and the program says itself which output it uses. */
class JackLibrary
{
public:
    /** The loaded library, or nullptr when libjack is not installed. Any thread. */
    static const JackLibrary* get();

    decltype(&::jack_client_open) clientOpen = nullptr;
    decltype(&::jack_client_close) clientClose = nullptr;
    decltype(&::jack_get_client_name) getClientName = nullptr;
    decltype(&::jack_activate) activate = nullptr;
    decltype(&::jack_deactivate) deactivate = nullptr;
    decltype(&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype(&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype(&::jack_set_port_connect_callback) setPortConnectCallback = nullptr;
    decltype(&::jack_on_shutdown) onShutdown = nullptr;
    decltype(&::jack_port_register) portRegister = nullptr;
    decltype(&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype(&::jack_port_connected) portConnected = nullptr;
    decltype(&::jack_port_get_connections) portGetConnections = nullptr;
    decltype(&::jack_port_flags) portFlags = nullptr;
    decltype(&::jack_port_name) portName = nullptr;
    decltype(&::jack_port_by_name) portByName = nullptr;
    decltype(&::jack_get_ports) getPorts = nullptr;
    decltype(&::jack_free) free = nullptr;
    decltype(&::jack_connect) connect = nullptr;
    decltype(&::jack_disconnect) disconnect = nullptr;
    decltype(&::jack_midi_get_event_count) midiGetEventCount = nullptr;
    decltype(&::jack_midi_event_get) midiEventGet = nullptr;
    decltype(&::jack_midi_clear_buffer) midiClearBuffer = nullptr;
    decltype(&::jack_midi_event_write) midiEventWrite = nullptr;
    decltype(&::jack_transport_query) transportQuery = nullptr;
    decltype(&::jack_transport_start) transportStart = nullptr;
    decltype(&::jack_transport_stop) transportStop = nullptr;
    decltype(&::jack_transport_locate) transportLocate = nullptr;
    decltype(&::jack_set_info_function) setInfoFunction = nullptr;
    decltype(&::jack_set_error_function) setErrorFunction = nullptr;
    decltype(&::jack_set_client_registration_callback) setClientRegistrationCallback = nullptr;
    decltype(&::jack_set_port_registration_callback) setPortRegistrationCallback = nullptr;

private:
    JackLibrary() = default;
    [[nodiscard]] bool load();
};

} // namespace platform
