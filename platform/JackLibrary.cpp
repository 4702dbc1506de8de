/*
 * Loads libjack at run time and fills a table of function pointers from it, so the program has no
 * link-time need of the library. The first call to get does the loading, and later calls return
 * the same answer. Callers see either a table with all its entries or nullptr.
 */
#include "platform/JackLibrary.h"

#include <dlfcn.h>

namespace platform
{

namespace
{
// The pointer type is deduced from the member passed in, so the name must be that of the function
// the member was declared from.
template <typename Function> bool find(void* library, const char* name, Function& entry)
{
    entry = reinterpret_cast<Function>(::dlsym(library, name));
    return entry != nullptr;
}
} // namespace

const JackLibrary* JackLibrary::get()
{
    // A static local is initialised once even if several threads arrive together; the others wait.
    // Failure is remembered too, so a libjack installed later is noticed only after a restart.
    static const JackLibrary* const loaded = []() -> const JackLibrary*
    {
        static JackLibrary library;
        return library.load() ? &library : nullptr;
    }();
    return loaded;
}

bool JackLibrary::load()
{
    // Never closed: clients may be closed late, at exit, and the library keeps state of its own in globals.
    void* const library = ::dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;

    // The chain stops at the first name not found, leaving the later pointers null, and load then
    // returns false. A new member needs its own find here, or it stays null in a table reported as
    // complete.
    const bool complete =
        find(library, "jack_client_open", clientOpen) && find(library, "jack_client_close", clientClose) &&
        find(library, "jack_get_client_name", getClientName) && find(library, "jack_activate", activate) &&
        find(library, "jack_deactivate", deactivate) &&
        find(library, "jack_get_sample_rate", getSampleRate) &&
        find(library, "jack_set_process_callback", setProcessCallback) &&
        find(library, "jack_set_port_connect_callback", setPortConnectCallback) &&
        find(library, "jack_on_shutdown", onShutdown) && find(library, "jack_port_register", portRegister) &&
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
        find(library, "jack_transport_locate", transportLocate) &&
        find(library, "jack_set_info_function", setInfoFunction) &&
        find(library, "jack_port_get_connections", portGetConnections) &&
        find(library, "jack_port_flags", portFlags) &&
        find(library, "jack_set_error_function", setErrorFunction) &&
        find(library, "jack_set_client_registration_callback", setClientRegistrationCallback) &&
        find(library, "jack_set_port_registration_callback", setPortRegistrationCallback);
    // Both setters are themselves looked-up entries, so they can be called only once the whole
    // chain has succeeded.
    if (complete)
    {
        setErrorFunction([](const char*) {});
        setInfoFunction([](const char*) {});
    }
    return complete;
}

} // namespace platform
