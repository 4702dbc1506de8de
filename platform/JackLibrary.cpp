#include "platform/JackLibrary.h"

#include <juce_core/juce_core.h>

namespace platform
{

namespace
{
template <typename Function> bool find(juce::DynamicLibrary& library, const char* name, Function& entry)
{
    entry = reinterpret_cast<Function>(library.getFunction(name));
    return entry != nullptr;
}
} // namespace

const JackLibrary* JackLibrary::get()
{
    static const JackLibrary* const loaded = []() -> const JackLibrary*
    {
        static JackLibrary library;
        return library.load() ? &library : nullptr;
    }();
    return loaded;
}

bool JackLibrary::load()
{
    // Kept open for the life of the process: clients may be closed late, at exit.
    static juce::DynamicLibrary library;
    if (!library.open("libjack.so.0"))
        return false;

    return find(library, "jack_client_open", clientOpen) && find(library, "jack_client_close", clientClose) &&
           find(library, "jack_get_client_name", getClientName) && find(library, "jack_activate", activate) &&
           find(library, "jack_deactivate", deactivate) &&
           find(library, "jack_get_sample_rate", getSampleRate) &&
           find(library, "jack_set_process_callback", setProcessCallback) &&
           find(library, "jack_set_port_connect_callback", setPortConnectCallback) &&
           find(library, "jack_on_shutdown", onShutdown) &&
           find(library, "jack_port_register", portRegister) &&
           find(library, "jack_port_get_buffer", portGetBuffer) &&
           find(library, "jack_port_connected", portConnected) && find(library, "jack_port_name", portName) &&
           find(library, "jack_port_by_name", portByName) && find(library, "jack_get_ports", getPorts) &&
           find(library, "jack_free", free) && find(library, "jack_connect", connect) &&
           find(library, "jack_disconnect", disconnect) &&
           find(library, "jack_midi_get_event_count", midiGetEventCount) &&
           find(library, "jack_midi_event_get", midiEventGet) &&
           find(library, "jack_midi_clear_buffer", midiClearBuffer) &&
           find(library, "jack_midi_event_write", midiEventWrite) &&
           find(library, "jack_transport_query", transportQuery) &&
           find(library, "jack_transport_start", transportStart) &&
           find(library, "jack_transport_stop", transportStop) &&
           find(library, "jack_transport_locate", transportLocate);
}

} // namespace platform
