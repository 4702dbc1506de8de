/*
 * Routes short MIDI messages to machines from a routing that another thread can replace at any
 * moment. write stores the routing field by field in atomics between two steps of a sequence
 * count, and read copies it out, keeping the copy only if the count stayed even and unchanged.
 * play works from that copy: it translates notes for a direct destination, then shifts notes and
 * turns wheel moves into controllers for the panel's machine. A count of running plays lets write
 * hold on to the previous machines until nobody is posting to them.
 */
#include "engine/io/CycleMidiRoute.h"

#include "engine/MachineAudioProcessor.h"

#include <thread>

namespace orvane
{

namespace
{
constexpr int fullVelocity = 127;
/** Reads that meet a publication being written try again this often before leaving the message. */
constexpr int readAttempts = 4;

void postShort(MachineAudioProcessor& target, int status, int data1, int data2, double timeStamp) noexcept
{
    // Data bytes are cut to 7 bits, so 128 would go out as 0: callers keep values in range.
    const std::uint8_t bytes[] = { static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1 & 0x7F),
                                   static_cast<std::uint8_t>(data2 & 0x7F) };
    target.postBytesToEngine(bytes, 3, timeStamp);
}
} // namespace

int CycleMidiRoute::keyboardNote(int start, int count, int deviceNote) noexcept
{
    // Moves the device's note 60 to the C at or below the keyboard's centre. With start 36 and
    // count 24 the centre is 48, so 60 gives 48 and 72 gives 60, the highest accepted since start
    // + count is included; 74 gives 62 and so -1.
    const int centre = static_cast<int>(count * 0.5 + start);
    const int note = (centre / 12) * 12 + deviceNote - 60;
    return note < start || note > start + count ? -1 : note;
}

void CycleMidiRoute::publish(const Routing& routing)
{
    write(routing, true);
}

void CycleMidiRoute::clear()
{
    // Returns only after plays that may be using the old routing have ended.
    write(Routing{}, false);
}

// One writer at a time: two at once would upset the odd and even meaning of the count. It must not
// be called from within a play, which is itself counted and would be waited for without end.
void CycleMidiRoute::write(const Routing& routing, bool isOn)
{
    // Odd while written. Each value is stored with release and read with acquire, so a reader that sees one
    // new value sees the odd count after it, and one that sees the even count at its end sees every value.
    sequence.fetch_add(1, std::memory_order_relaxed);

    published.store(isOn, std::memory_order_release);
    fullLevel.store(routing.fullLevel, std::memory_order_release);
    directDestination.store(routing.directDestination, std::memory_order_release);
    for (size_t i = 0; i < noteMap.size(); ++i)
        noteMap[i].store(routing.noteMap[i], std::memory_order_release);
    lowestPanelNote.store(routing.lowestPanelNote, std::memory_order_release);
    highestPanelNote.store(routing.highestPanelNote, std::memory_order_release);
    modWheelNumber.store(routing.modWheelNumber, std::memory_order_release);
    const auto& panel = routing.panel;
    machine.store(panel.machine, std::memory_order_release);
    keyboardStart.store(panel.keyboardStart, std::memory_order_release);
    keyboardCount.store(panel.keyboardCount, std::memory_order_release);
    midiChannel.store(panel.midiChannel, std::memory_order_release);
    panelChannel.store(panel.panelChannel, std::memory_order_release);
    pitchBendController.store(panel.pitchBendController, std::memory_order_release);
    modWheelController.store(panel.modWheelController, std::memory_order_release);
    pitchWheelDivisor.store(panel.pitchWheelDivisor, std::memory_order_release);

    sequence.fetch_add(1, std::memory_order_seq_cst);

    // A play that read the last publication may still be posting to its machines: they go once it ends.
    while (playsUnderWay.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    // Replacing this lets go of the previous routing's hold. read does not copy keepAlive, so the
    // playing thread never takes or drops a hold itself.
    heldAlive = routing.keepAlive;
}

bool CycleMidiRoute::read(Routing& into) const noexcept
{
    for (int attempt = 0; attempt < readAttempts; ++attempt)
    {
        const unsigned before = sequence.load(std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;

        into.fullLevel = fullLevel.load(std::memory_order_acquire);
        into.directDestination = directDestination.load(std::memory_order_acquire);
        for (size_t i = 0; i < noteMap.size(); ++i)
            into.noteMap[i] = noteMap[i].load(std::memory_order_acquire);
        into.lowestPanelNote = lowestPanelNote.load(std::memory_order_acquire);
        into.highestPanelNote = highestPanelNote.load(std::memory_order_acquire);
        into.modWheelNumber = modWheelNumber.load(std::memory_order_acquire);
        auto& panel = into.panel;
        panel.machine = machine.load(std::memory_order_acquire);
        panel.keyboardStart = keyboardStart.load(std::memory_order_acquire);
        panel.keyboardCount = keyboardCount.load(std::memory_order_acquire);
        panel.midiChannel = midiChannel.load(std::memory_order_acquire);
        panel.panelChannel = panelChannel.load(std::memory_order_acquire);
        panel.pitchBendController = pitchBendController.load(std::memory_order_acquire);
        panel.modWheelController = modWheelController.load(std::memory_order_acquire);
        panel.pitchWheelDivisor = pitchWheelDivisor.load(std::memory_order_acquire);
        const bool isOn = published.load(std::memory_order_acquire);

        // A changed count means the fields may mix two routings, so the copy is discarded and
        // tried again. The acquire loads above keep this load from moving ahead of them.
        if (sequence.load(std::memory_order_relaxed) == before)
            return isOn;
    }
    // Out of attempts: the same answer as for a route that is off.
    return false;
}

// Returns false when no routing could be used, and true once one was read, even if the message was
// then posted nowhere. Three bytes are read whatever the message kind, so all three must be
// readable.
bool CycleMidiRoute::play(const std::uint8_t* bytes, double timeStamp) noexcept
{
    // Counted before the read, so a publication either waits for this play or this play reads it.
    playsUnderWay.fetch_add(1, std::memory_order_seq_cst);
    // Takes the play off the count on every return path; a missed one would leave write waiting
    // forever.
    struct Done
    {
        std::atomic<int>& count;
        ~Done() { count.fetch_sub(1, std::memory_order_seq_cst); }
    } done{ playsUnderWay };

    // The routing lives on this thread's stack: the copy allocates nothing.
    Routing routing;
    if (!published.load(std::memory_order_relaxed) || !read(routing))
        return false;

    const int status = bytes[0];
    const int kind = status & 0xF0;
    const int channel = (status & 0x0F) + 1;
    int data1 = bytes[1];
    int data2 = bytes[2];
    if (status < 0x80 || status >= 0xF0)
        return true;

    const bool isNote = kind == 0x80 || kind == 0x90;
    // Zero is left alone because a note-on with velocity 0 means note-off.
    if (routing.fullLevel && (isNote || kind == 0xA0) && data2 != 0)
        data2 = fullVelocity;

    if (routing.directDestination != nullptr && isNote && channel != 1)
    {
        const int translated = routing.noteMap[static_cast<size_t>(data1 & 0x7F)];
        if (translated != noTranslation)
        {
            postShort(*routing.directDestination, status, translated, data2, timeStamp);
            // The panel below goes on with the translated note. A note without a translation skips
            // the direct destination and keeps its own number.
            data1 = translated;
        }
    }

    const auto& panel = routing.panel;
    if (panel.machine == nullptr)
        return true;
    // Channel 0 listens to all channels. Only the two wheels check this; notes reach the panel
    // from any channel.
    const bool listens = panel.midiChannel == 0 || panel.midiChannel == channel;
    const int panelStatus = panel.panelChannel - 1;

    if (isNote)
    {
        if (data1 < routing.lowestPanelNote || data1 > routing.highestPanelNote || panel.keyboardCount <= 0)
            return true;
        const int note = keyboardNote(panel.keyboardStart, panel.keyboardCount, data1);
        if (note < 0)
            return true;
        // A note-on with velocity 0 is sent as a true note-off, on the channel it came in on.
        if (kind == 0x90 && data2 != 0)
            postShort(*panel.machine, status, note, data2, timeStamp);
        else
            postShort(*panel.machine, 0x80 | (status & 0x0F), note, 0, timeStamp);
    }
    else if (kind == 0xE0)
    {
        if (listens)
        {
            // The 14-bit bend, low 7 bits first: bytes 0 and 64 give 8192, which a divisor of 128
            // turns into controller value 64. The divisor has to bring 16383 down to at most 127.
            const int value = data1 | (data2 << 7);
            postShort(*panel.machine, 0xB0 | panelStatus, panel.pitchBendController,
                      static_cast<int>(value / panel.pitchWheelDivisor), timeStamp);
        }
    }
    else if (kind == 0xB0 && data1 == routing.modWheelNumber)
    {
        if (listens)
            postShort(*panel.machine, 0xB0 | panelStatus, panel.modWheelController, data2, timeStamp);
    }
    // Messages that no branch takes, such as program changes and other controllers, also end here
    // without being posted to the panel.
    return true;
}

} // namespace orvane
