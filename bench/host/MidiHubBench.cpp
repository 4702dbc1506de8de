/*
 * Measures the two halves of MIDI input: parsing raw packets into messages, and carrying messages
 * from a source's thread to learn bindings on the main thread. The parsing run repeats a generated
 * stream and carries running status from packet to packet. The dispatch run replaces the devices
 * with a client that does nothing and has a feeder thread call the hub directly, while the main
 * thread dispatches its queue until the panel has counted every message. The feeder and the panel
 * share a table of sending times, indexed by the number carried in each message's time stamp.
 */
#include "host/MidiManager.h"
#include "host/MidiPacketParser.h"

#include "platform/MainThreadQueue.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

/** A mixed stream as a keyboard with knobs sends it: notes and controllers under running status, pitch
    wheel, pressure, clock bytes in between and an occasional short system-exclusive message, cut into
    packets of up to 32 bytes. */
std::vector<std::vector<std::uint8_t>> mixedStream(int packets)
{
    // The fixed seed, and the left-to-right evaluation of the braced lists below, make the stream
    // identical in every run.
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> stream;
    for (int p = 0; p < packets; ++p)
    {
        std::vector<std::uint8_t> bytes;
        // Starts at zero for each packet, which matches no status, so the first channel message in
        // a packet carries its status byte.
        std::uint8_t running = 0;
        // A message is added at 27 bytes at most and the longest has five, so a packet never
        // exceeds 32.
        while (bytes.size() < 28)
        {
            // Out of ten draws on average four are notes, three controllers, one pitch wheel and
            // one clock; the tenth is system-exclusive one time in eight and pressure otherwise.
            const int kind = static_cast<int>(random() % 10);
            const auto data = [&] { return static_cast<std::uint8_t>(random() % 128); };
            const auto withStatus = [&](std::uint8_t status)
            {
                // Two notes in a row take five bytes instead of six, as the second omits its 0x90.
                if (status != running)
                    bytes.push_back(status);
                running = status;
            };
            if (kind < 4)
            {
                withStatus(0x90);
                bytes.insert(bytes.end(), { data(), data() });
            }
            else if (kind < 7)
            {
                withStatus(0xB0);
                bytes.insert(bytes.end(), { data(), data() });
            }
            else if (kind == 7)
            {
                withStatus(0xE0);
                bytes.insert(bytes.end(), { data(), data() });
            }
            else if (kind == 8)
            {
                // A real-time byte leaves running status alone, so the next message may still omit
                // its status.
                bytes.push_back(0xF8);
            }
            else if (random() % 8 == 0)
            {
                bytes.insert(bytes.end(), { 0xF0, 0x7D, data(), data(), 0xF7 });
                // System-exclusive cancels running status, so the next channel message has to send
                // its status again.
                running = 0;
            }
            else
            {
                withStatus(0xD0);
                bytes.push_back(data());
            }
        }
        stream.push_back(std::move(bytes));
    }
    return stream;
}

void ParseMixedRunningStatusStream(benchmark::State& state)
{
    const auto stream = mixedStream(1024);
    std::int64_t messages = 0;
    std::uint8_t running = 0;
    // The status returned for one packet is the input for the next, also from the last packet of
    // an iteration to the first of the following one.
    for (auto _ : state)
        for (const auto& packet : stream)
            running =
                orvane::MidiPacketParser::parse(packet.data(), static_cast<int>(packet.size()), running, 0.0,
                                                [&](const orvane::MidiMessage& m)
                                                {
                                                    benchmark::DoNotOptimize(m.getRawData());
                                                    ++messages;
                                                });
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(ParseMixedRunningStatusStream);

//==============================================================================
class NullClient final : public platform::MidiClient
{
public:
    // The delegate is dropped, so nothing arrives through the client; the benchmark calls the
    // hub's receiving method itself.
    void setDelegate(platform::MidiClientDelegate*) override {}
    std::vector<platform::MidiEndpoint> sources() const override { return {}; }
    std::vector<platform::MidiEndpoint> destinations() const override { return {}; }
    bool subscribeToSource(const platform::MidiEndpoint&) override { return true; }
    bool setVirtualDestinationEnabled(bool) override { return true; }
    bool isVirtualDestinationEnabled() const override { return true; }
    juce::String virtualEndpointName() const override { return "iVorthelVS"; }
    bool send(const platform::MidiEndpoint&, const std::uint8_t*, int) override { return true; }
    void rescan() override {}
};

/** Measures, on the main thread, how long after its sending each message reaches its learn binding. */
class LatencyPanel final : public orvane::MidiLearnTargetDelegate, public orvane::MidiManagerMonitorDelegate
{
public:
    // Holds a reference, so the table has to outlive the panel and keep its size while messages
    // are under way.
    explicit LatencyPanel(const std::vector<Clock::time_point>& sentAt) : sentAt(sentAt) {}

    void midiLearnTargetDidReceiveMidi(orvane::MidiLearnTarget&, const orvane::MidiMessage& message,
                                       const juce::String&) override
    {
        // The stamp is a message index here, not a time; whole numbers this small are exact in a
        // double.
        const auto index = static_cast<size_t>(message.getTimeStamp());
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sentAt[index]).count());
        // Raised after the latency is stored, so when the waiting loop sees the full count, all
        // the values are there.
        received.fetch_add(1);
    }
    void didReceiveMidi(const orvane::MidiMessage&, const juce::String&) override {}

    const std::vector<Clock::time_point>& sentAt;
    std::vector<double> latencies;
    std::atomic<int> received{ 0 };
};

void DispatchLatencyWithLearnBindings(benchmark::State& state)
{
    constexpr int rate = 3000;
    constexpr int count = 3000;
    constexpr int bindings = 32;
    juce::ScopedJuceInitialiser_GUI juce;

    for (auto _ : state)
    {
        std::vector<Clock::time_point> sentAt(count);
        LatencyPanel panel(sentAt);
        orvane::MidiManager hub(std::make_unique<NullClient>(), platform::MainThreadQueue::messageManager(),
                                "iVorthelVS");
        hub.addMonitorDelegate(&panel);
        std::vector<int> controls(bindings);
        // Status 176 is 0xB0, a controller on the first channel, as the feeder sends. Its
        // controller numbers cycle through the same 0 to 31 and its source is also "Keys", so the
        // 3,000 messages spread over all the bindings.
        for (int b = 0; b < bindings; ++b)
            hub.addMidiLearnTarget(&panel, nullptr, 176, b, b % 2 == 0 ? -1 : 1,
                                   &controls[static_cast<size_t>(b)], "Keys");

        std::thread feeder(
            [&]
            {
                const auto start = Clock::now();
                for (int i = 0; i < count; ++i)
                {
                    // Due times count from the start, so one late wake-up doesn't delay the rest:
                    // message 1 is due at 333 µs, message 1,500 at 500 ms. The LL matters because
                    // 2,999 * 1,000,000 overflows a 32-bit int.
                    std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000LL / rate));
                    // Stored before the hand-over, because the main thread may look the entry up
                    // as soon as the hub has the message.
                    sentAt[static_cast<size_t>(i)] = Clock::now();
                    // The stamp carries the message's index, so the panel finds its sending time.
                    hub.midiSourceReceived({ "Keys", "k" },
                                           { { static_cast<double>(i),
                                               { 0xB0, static_cast<std::uint8_t>(i % bindings), 64 } } });
                }
            });
        // Ends only when the panel has been called once for each message sent. Yielding instead of
        // sleeping keeps a fixed wait out of the latencies.
        while (panel.received.load() < count)
        {
            platform::MessageManagerQueue::dispatchPendingMessages();
            std::this_thread::yield();
        }
        feeder.join();

        auto sorted = panel.latencies;
        std::sort(sorted.begin(), sorted.end());
        // Takes the value at the rounded-down position: with 3,000 values the median is index
        // 1,499 and the 99th percentile index 2,969.
        const auto at = [&](double q) { return sorted[static_cast<size_t>(q * (sorted.size() - 1))]; };
        double sum = 0.0;
        for (auto v : sorted)
            sum += v;
        state.counters["mean_us"] = sum / static_cast<double>(sorted.size());
        state.counters["p50_us"] = at(0.5);
        state.counters["p99_us"] = at(0.99);
        state.counters["max_us"] = sorted.back();
        hub.removeMonitorDelegate(&panel);
    }
}
// One iteration is already a second of paced sending, and the counters describe that single run.
// Real time is used because much of it is spent waiting.
BENCHMARK(DispatchLatencyWithLearnBindings)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
