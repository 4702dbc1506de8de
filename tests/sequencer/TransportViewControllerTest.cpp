/*
 * Drives a transport panel inside a real root controller and checks what reaches the transport,
 * the bar's buttons, the other machine panels, the session dictionary and the undo history. The
 * first fixture puts two listening panels beside it, at surface positions 3 and 7. Commands go in
 * through the panel's own methods and engine events through handleMessagesFromProcessor; the
 * results are read back from recorded lists and transport getters. The second fixture replaces the
 * sync-start link with fields a test can set. Both run on a manual clock that moves when a test
 * advances it, so stamps and waits compare with exact numbers.
 */
#include "sequencer/TransportViewController.h"

#include "app/orvaneViewController.h"
#include "engine/EngineConstants.h"
#include "engine/EngineMessage.h"
#include "engine/Transport.h"
#include "host/HistoryManager.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachineView.h"
#include "platform/PropertyList.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace orvane
{
namespace
{

// A request to change loop travels as a song position pointer whose beat field holds the loop's
// index, not a position in the song.
bool isSequenceRequest(const MidiMessage& m)
{
    return m.isSongPositionPointer();
}

/** A transport that keeps what panels send its engine. */
struct HearingTransport final : Transport
{
    // The base method is not called, so a posted message stays in the list and has no effect on
    // the transport. A test that needs the engine's answer must hand the panel an EngineMessage
    // itself.
    void postMessageToEngine(const MidiMessage& message) override { sent.push_back(message); }
    std::vector<MidiMessage> sent;
};

/** A machine that keeps what panels send its engine. */
struct HearingMachine final : MachineAudioProcessor
{
    void postMessageToEngine(const MidiMessage& message) override { sent.push_back(message); }
    std::vector<MidiMessage> sent;
};

/** A panel with a machine view, that keeps the hooks the transport panel calls. */
class ListeningPanel final : public MachineViewController
{
public:
    // Asking for the view here builds the machine view at once, because addMachine sets a surface
    // position on it straight after creation. The call reaches the loadView below, as the object
    // is already a ListeningPanel when this constructor's body runs.
    explicit ListeningPanel(int bufferSize) : MachineViewController(bufferSize) { view(); }

    void sequenceChanged(int index) override { sequences.push_back(index); }
    void tempoChanged(double bpm) override { tempos.push_back(bpm); }
    void didStop() override { ++stops; }
    void midiClock(int) override { ++clocks; }
    void handleMessagesFromProcessor(const juce::MidiBuffer& messages, MachineAudioProcessor& from) override
    {
        // Keeps the processor named as the sender for each clock, so a test can tell a clock that
        // came through the machine's own queue from one passed on in the transport's name.
        for (const auto metadata : messages)
            if (metadata.getMessage().isMidiClock())
                clocksFromQueue.push_back(&from);
    }

    std::vector<int> sequences;
    std::vector<double> tempos;
    int stops = 0;
    int clocks = 0;
    std::vector<MachineAudioProcessor*> clocksFromQueue;

protected:
    void loadView() override
    {
        setView(std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200)));
    }
};

// Pairs the listening panel with the recording processor. The static casts in addMachine and
// machineOf rely on this pairing; a class that builds other parts would make those casts undefined
// behaviour.
MachineClass listeningClass()
{
    return { "ListeningPanel", [](int bufferSize)
             {
                 return MachineClass::Parts{ std::make_unique<ListeningPanel>(bufferSize),
                                             std::make_unique<HearingMachine>() };
             } };
}

// The raw pointers below do not own anything: the panels and processors were handed to root. They
// are good for as long as root lives, which is the whole of a test body.
class TransportPanel : public ::testing::Test
{
protected:
    TransportPanel()
    {
        // The pictures are registered before the first machine view is built by addMachine.
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        auto hearing = std::make_unique<HearingTransport>();
        // The pointer has to be taken before the move below, which leaves the unique_ptr empty.
        heard = hearing.get();
        panel = &TransportViewController::addTo(root, std::move(hearing));
        panel->setHistoryManager(&history);
        // Positions 3 and 7 differ from each other and from 0, so the keys in the record state
        // ("3", "7") cannot be mixed up with the "0" of a panel that has no machine view.
        first = &addMachine(3);
        second = &addMachine(7);
    }

    ListeningPanel& addMachine(int surfacePosition)
    {
        auto& added = static_cast<ListeningPanel&>(root.addMachineOfClass(listeningClass()));
        added.machineView()->setSurfacePosition(surfacePosition);
        return added;
    }
    Transport& transport() { return panel->transportProcessor(); }
    static HearingMachine& machineOf(MachineViewController& p)
    {
        return static_cast<HearingMachine&>(*p.audioProcessor());
    }
    // Writes the signature into loop 0 and then has the transport follow that loop, so that a bar
    // length worked out by the next play comes from the new values.
    void setTimeSignature(int numerator, int denominator)
    {
        transport().getSequence(0).numerator = static_cast<float>(numerator);
        transport().getSequence(0).denominator = static_cast<float>(denominator);
        transport().followSequence(0);
    }
    // Wraps one message at sample 0, the form in which handleMessagesFromProcessor takes its
    // input.
    static juce::MidiBuffer bufferOf(const juce::MidiMessage& message)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent(message, 0);
        return buffer;
    }

    // Member order matters. JUCE is started first and shut down last, and the clock exists before
    // the two scopes that install it. Because members are destroyed in reverse, root goes before
    // history, so the panel's pointer to the history stays good until the panel is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock{ 800000123.25 };
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    HistoryManager history;
    orvaneViewController root;
    HearingTransport* heard = nullptr;
    TransportViewController* panel = nullptr;
    ListeningPanel* first = nullptr;
    ListeningPanel* second = nullptr;
};

//==============================================================================
// Creation

TEST_F(TransportPanel, TheTransportIsAGraphNodeWithItsOwnOutputAndThePlayHeadOfEveryMachine)
{
    ASSERT_NE(panel->node(), nullptr);
    ASSERT_NE(panel->outputNode(), nullptr);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(root.graph().isConnected(
            { { panel->node()->nodeID, channel }, { panel->outputNode()->nodeID, channel } }));
    EXPECT_EQ(root.transport(), heard);
    EXPECT_EQ(root.transportViewController(), panel);
    // The transport answers with itself when asked for its transport, so code that holds any
    // processor can ask the same question without treating this one as a special case.
    EXPECT_EQ(heard->getTransport(), heard);
    EXPECT_EQ(machineOf(*first).getTransport(), heard);
    EXPECT_EQ(first->transport(), heard);
    EXPECT_TRUE(heard->isPanelRegistered(panel));
    // The transport panel has no machine view and so no place on the surface; -1 stands for that.
    EXPECT_EQ(panel->surfacePosition(), -1);
}

//==============================================================================
// Play and count-in

TEST_F(TransportPanel, PlayCountsInOneBarOnlyWhileRecordingWithCountInOn)
{
    struct Case
    {
        int numerator, denominator;
        bool recording, countIn;
        float expected;
    };
    // A bar lasts numerator * 1920 / denominator ticks: 4/4 gives 1920, 3/4 gives 1440, and 6/8
    // gives 6 * 240 = 1440. Six-eight is there to show that the denominator counts too. With
    // either flag off the expected count-in is zero, whatever the signature.
    const Case cases[] = {
        { 4, 4, true, true, 1920.0f }, { 3, 4, true, true, 1440.0f }, { 6, 8, true, true, 1440.0f },
        { 4, 4, false, true, 0.0f },   { 3, 4, false, true, 0.0f },   { 6, 8, false, true, 0.0f },
        { 4, 4, true, false, 0.0f },   { 6, 8, true, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.numerator) + "/" + juce::String(c.denominator) +
                     (c.recording ? " recording" : " not recording") + (c.countIn ? " count-in" : ""));
        setTimeSignature(c.numerator, c.denominator);
        transport().setRecording(c.recording);
        panel->setCountIn(c.countIn);
        // A value no case expects. Without it, the zero cases could pass on a length left from
        // before; now play itself must write the zero.
        transport().setCountInLength(999.0f);
        panel->playToggle();
        EXPECT_TRUE(transport().isPlaying());
        EXPECT_FLOAT_EQ(transport().getCountInLength(), c.expected);
        panel->stop();
        EXPECT_FALSE(transport().isPlaying());
    }
}

TEST_F(TransportPanel, PlayToggleWhilePlayingStopsAndLeavesTheCountIn)
{
    setTimeSignature(4, 4);
    transport().setRecording(true);
    panel->setCountIn(true);
    panel->playToggle();
    ASSERT_TRUE(transport().isPlaying());
    // A new bar length would show if the toggle set the count-in again.
    setTimeSignature(3, 4);
    panel->playToggle();
    EXPECT_FALSE(transport().isPlaying());
    // The old 4/4 length. Had the stopping toggle worked the count-in out again, the 3/4 bar set
    // just before would have made it 1440.
    EXPECT_FLOAT_EQ(transport().getCountInLength(), 1920.0f);
}

TEST_F(TransportPanel, TheButtonsFollowTheCommands)
{
    platform::ui::Button play, record, loop, click;
    OnOffSlideButton loopWrite;
    // The order is play, record, loop, click, loop write. Other tests pass null for the views they
    // do not need, so the panel has to accept gaps here.
    panel->setBarViews({ &play, &record, &loop, &click, &loopWrite });
    panel->playToggle();
    EXPECT_TRUE(play.isSelected());
    panel->stop();
    EXPECT_FALSE(play.isSelected());
    // The starting value is read rather than assumed, so the check is that the toggle flips it,
    // whatever the transport's default is.
    const bool looping = transport().isLooping();
    panel->loopToggle();
    EXPECT_EQ(transport().isLooping(), !looping);
    EXPECT_EQ(loop.isSelected(), !looping);
    panel->clickToggle();
    EXPECT_TRUE(transport().isClickOn());
    EXPECT_TRUE(click.isSelected());
    const bool writing = transport().isLoopWrite();
    panel->loopWriteModeToggle();
    EXPECT_EQ(transport().isLoopWrite(), !writing);
    // The slide button shows the opposite of the flag: after the toggle the transport holds
    // !writing while the button holds writing. Keep the inversion when changing either side.
    EXPECT_EQ(loopWrite.isOn(), writing);
    panel->recordToggle();
    EXPECT_TRUE(record.isSelected());
    panel->playToggle();
    // Besides stopping, fakeStop ends the recording and turns the click off. The click was
    // switched on above, so its false value below is the work of this call.
    panel->fakeStop();
    EXPECT_FALSE(transport().isPlaying());
    EXPECT_FALSE(transport().isRecording());
    EXPECT_FALSE(transport().isClickOn());
    EXPECT_FALSE(play.isSelected());
    EXPECT_FALSE(record.isSelected());
}

TEST_F(TransportPanel, WhateverStopsATakeTheBarShowsTheStoppedTransportAndTheTakeIsKept)
{
    platform::ui::Button play, record, loop, click;
    OnOffSlideButton loopWrite;
    panel->setBarViews({ &play, &record, &loop, &click, &loopWrite });
    // Mimics a stop that did not start at the panel. The transport has already halted when the
    // message arrives, so the panel cannot rely on seeing it still playing; it must close the take
    // from the recording flag and its own memory of the run.
    const auto engineStop = [this]
    {
        // The engine stops the song itself (its end, a chain's end), then its message comes round.
        transport().stop();
        panel->handleMessagesFromProcessor(bufferOf(EngineMessage::stop()), *heard);
    };
    struct Case
    {
        const char* what;
        bool armedBeforePlay; ///< a count-in runs first
        std::function<void()> stop;
    };
    // The ways a take can end: by the bar, by the engine and by a peer. Two of them repeat with
    // recording armed before play, because closing the take must not depend on whether play or
    // record came first.
    const std::vector<Case> cases = {
        { "the bar's play button", false, [this] { panel->playToggle(); } },
        { "the engine", false, engineStop },
        { "the engine during the count-in", true, engineStop },
        { "a peer", false, [this] { panel->syncStartStopCommandReceived(0); } },
        { "a peer after the count-in", true, [this] { panel->syncStartStopCommandReceived(0); } },
    };
    int takes = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.armedBeforePlay)
        {
            panel->recordToggle();
            panel->playToggle();
        }
        else
        {
            panel->playToggle();
            panel->recordToggle();
        }
        ASSERT_TRUE(transport().isPlaying() && transport().isRecording());
        ASSERT_TRUE(play.isSelected() && record.isSelected());

        c.stop();
        EXPECT_FALSE(transport().isPlaying());
        EXPECT_FALSE(transport().isRecording());
        EXPECT_FALSE(play.isSelected());
        EXPECT_FALSE(record.isSelected());
        // Each case adds exactly one entry, so the count climbs 1, 2, 3, 4, 5 over the loop. A
        // missed take or a doubled one shows in the case that caused it.
        EXPECT_EQ(history.getItemCount(), ++takes) << "the take has its Record entry";

        // The stop's message may come round again later: it stops nothing more.
        panel->handleMessagesFromProcessor(bufferOf(EngineMessage::stop()), *heard);
        // The take was closed by the first stop, so the repeat must add no second entry. This
        // matters for the cases where the panel stops the transport itself and the engine's
        // message follows.
        EXPECT_EQ(history.getItemCount(), takes);
    }
}

TEST_F(TransportPanel, RecordingArmedWhileStoppedStaysArmedAndAStartFromElsewhereLightsPlay)
{
    platform::ui::Button play, record;
    panel->setBarViews({ &play, &record, nullptr, nullptr, nullptr });
    panel->recordToggle();
    // A stop message that arrives when nothing was playing must not disarm recording: the user may
    // arm first and press play later. There is no take yet, so the history stays empty.
    panel->handleMessagesFromProcessor(bufferOf(EngineMessage::stop()), *heard);
    EXPECT_TRUE(transport().isRecording());
    EXPECT_TRUE(record.isSelected());
    EXPECT_EQ(history.getItemCount(), 0);

    // A peer's transport (the inter-app host) starts the song: its message lights play.
    transport().play(0.0);
    panel->handleMessagesFromProcessor(bufferOf(EngineMessage::play()), *heard);
    EXPECT_TRUE(play.isSelected());
    transport().stop();
    panel->handleMessagesFromProcessor(bufferOf(EngineMessage::stop()), *heard);
    EXPECT_FALSE(play.isSelected());
    EXPECT_FALSE(record.isSelected());
    EXPECT_FALSE(transport().isRecording());
    EXPECT_EQ(history.getItemCount(), 1);
}

//==============================================================================
// Sequence navigation

TEST_F(TransportPanel, NavigationSendsOneStampedRequestToEveryMachineTheTransportIncluded)
{
    struct Case
    {
        int count, current;
        bool forward;
        int expected; // -1: nothing sent
    };
    // The index wraps at both ends: with 4 loops, forward from 3 gives 0 and backward from 0 gives
    // 3. With a single loop there is nowhere to go, and no request is sent.
    const Case cases[] = {
        { 4, 3, true, 0 },  { 4, 0, false, 3 }, { 4, 1, true, 2 },
        { 4, 2, false, 1 }, { 1, 0, true, -1 }, { 1, 0, false, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.count) + " loops, at " + juce::String(c.current) +
                     (c.forward ? " forward" : " backward"));
        std::vector<std::vector<MidiMessage>*> queues{ &heard->sent, &machineOf(*first).sent,
                                                       &machineOf(*second).sent };
        for (auto* queue : queues)
            queue->clear();
        transport().setNumSequences(c.count);
        transport().currentSequence = c.current;
        transport().setForceBeat(false);
        // Moves time on before each request, so a stamp left from an earlier case would differ by
        // at least 0.125 s from the time checked below. The step is a power of two and adds no
        // rounding error.
        clock.time().advance(0.125);
        c.forward ? panel->goForward() : panel->goBackward();

        // Checked before the queues, and so for the single loop too: the beat is forced even when
        // no request goes out.
        EXPECT_TRUE(transport().isForceBeat());
        for (auto* queue : queues)
        {
            if (c.expected < 0)
            {
                EXPECT_TRUE(queue->empty());
                continue;
            }
            ASSERT_EQ(queue->size(), 1u);
            const auto& request = queue->front();
            ASSERT_TRUE(isSequenceRequest(request));
            EXPECT_EQ(request.getSongPositionPointerMidiBeat(), c.expected);
            EXPECT_DOUBLE_EQ(request.getTimeStamp(), platform::absoluteTime());
        }
    }
}

//==============================================================================
// Engine messages

TEST_F(TransportPanel, ASongPositionReachesEveryPanelAsSequenceChanged)
{
    // Clearing first makes the later comparison hold just what this message causes, and not calls
    // a panel may have had while the machines were being added.
    first->sequences.clear();
    second->sequences.clear();
    const int before = panel->timeDisplayRefreshes();
    panel->handleMessagesFromProcessor(bufferOf(EngineMessage::sequencePosition(5)), *heard);
    EXPECT_EQ(first->sequences, std::vector<int>{ 5 });
    EXPECT_EQ(second->sequences, std::vector<int>{ 5 });
    EXPECT_EQ(panel->timeDisplayRefreshes(), before + 1);
}

TEST_F(TransportPanel, ATempoEventGivesEveryPanelTheTransportsTempo)
{
    // The transport is given the tempo first, since the panels are to hear the transport's value.
    // 133.5 is exact in float, so it equals the double in the lists without a tolerance.
    transport().setTempo(133.5f);
    panel->handleMessagesFromProcessor(bufferOf(EngineMessage::tempo(133.5f)), *heard);
    EXPECT_EQ(first->tempos, std::vector<double>{ 133.5 });
    EXPECT_EQ(second->tempos, std::vector<double>{ 133.5 });
}

TEST_F(TransportPanel, AClockReachesAnotherMachinesPanelThroughItsOwnQueue)
{
    // A first pass clears out whatever was waiting since the machines were added, so the clocks
    // counted later come from this tick.
    root.pump().pass();
    auto tick = EngineMessage::clock();
    tick.setTimeStamp(12.0);
    panel->handleMessagesFromProcessor(bufferOf(tick), *heard);
    EXPECT_EQ(first->clocks, 1);
    EXPECT_EQ(second->clocks, 1);
    // Two routes are told apart here. The midiClock hook runs at once, inside the panel's
    // handling; the clock in the machine's own queue is not seen until the next pump pass, and
    // then with that machine as sender rather than the transport.
    EXPECT_TRUE(first->clocksFromQueue.empty());

    clock.advance(0.01);
    root.pump().pass();
    EXPECT_EQ(first->clocksFromQueue, std::vector<MachineAudioProcessor*>{ &machineOf(*first) });
    EXPECT_EQ(second->clocksFromQueue, std::vector<MachineAudioProcessor*>{ &machineOf(*second) });
}

TEST_F(TransportPanel, AMachineControlStopTellsTheOtherPanelsAndRefreshesTheButtons)
{
    platform::ui::Button play;
    panel->setBarViews({ &play, nullptr, nullptr, nullptr, nullptr });
    // Lit by hand while the transport is not playing. The stop message must set the button from
    // the transport's real state, which turns it off.
    play.setSelected(true);
    panel->handleMessagesFromProcessor(bufferOf(EngineMessage::stop()), *heard);
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(second->stops, 1);
    EXPECT_FALSE(play.isSelected());

    const int before = panel->timeDisplayRefreshes();
    panel->handleMessagesFromProcessor(bufferOf(EngineMessage::play()), *heard);
    panel->handleMessagesFromProcessor(bufferOf(EngineMessage::loopPass()), *heard);
    EXPECT_EQ(first->stops, 1);
    // Play and loop pass each refresh the time display once, hence +2, and neither may count as a
    // stop.
    EXPECT_EQ(panel->timeDisplayRefreshes(), before + 2);
}

//==============================================================================
// Tempo

TEST_F(TransportPanel, TempoInWholeAndHundredthsSetsTheTransportAndEveryLoop)
{
    // The second argument counts hundredths: 120 + 50 / 100 = 120.5. The tempo is also written
    // into each loop, so a later change of loop does not bring back an old one.
    panel->setTempo(120, 50);
    EXPECT_FLOAT_EQ(transport().getTempo(), 120.5f);
    EXPECT_FLOAT_EQ(panel->getTempo(), 120.5f);
    for (int i = 0; i < numSequences; ++i)
        EXPECT_FLOAT_EQ(transport().getSequence(i).tempo, 120.5f) << "loop " << i;
}

//==============================================================================
// Session keys

TEST_F(TransportPanel, TheSessionKeysRoundTripThroughAnotherPlistReader)
{
    transport().setNumSequences(2);
    transport().getSequence(0).length = 3840.0f;
    // The fraction is there on purpose: lengths are stored as whole ticks, so 1920.7 is written as
    // 1920 and also comes back as 1920.
    transport().getSequence(1).length = 1920.7f;
    transport().currentSequence = 1;
    transport().setLooping(false);
    transport().setLoopWrite(false);
    panel->setTempo(97.25f);
    panel->setShuffle(0.25f);

    const auto dict = panel->getDict();
    juce::String text;
    ASSERT_TRUE(platform::PropertyList::toXmlText(dict, text).wasOk());

    // An independent parser checks the text, since a writer and reader that share a mistake would
    // still agree with each other. The types are tested as well as the values, so a tempo saved as
    // text or integer fails. Without python3 this part is skipped and the round trip below still
    // runs.
    if (std::system("python3 -c 'import plistlib' 2>/dev/null") == 0)
    {
        testsupport::ScratchFolder temp;
        const auto file = temp.file("transport.plist");
        ASSERT_TRUE(file.replaceWithText(text));
        const auto script = "import plistlib,sys\n"
                            "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                            "assert d['looping'] is False and d['loopWrite'] is False, d\n"
                            "assert d['currentSequence']==1 and d['sequenceCount']==2, d\n"
                            "assert type(d['tempo']) is float and d['tempo']==97.25, d\n"
                            "assert type(d['shuffle']) is float and d['shuffle']==0.25, d\n"
                            "assert d['sequenceLengths']==[3840,1920], d\n";
        const auto py = temp.file("check.py");
        ASSERT_TRUE(py.replaceWithText(script));
        const auto command =
            "python3 " + py.getFullPathName().quoted() + " " + file.getFullPathName().quoted();
        EXPECT_EQ(std::system(command.toRawUTF8()), 0);
    }
    else
    {
        std::cout << "python3 with plistlib is not installed: the other reader's check is left out\n";
    }

    juce::var read;
    ASSERT_TRUE(platform::PropertyList::parse(text, read).wasOk());
    // Restores into a separate root with a fresh transport, so the values can come only from the
    // dictionary.
    orvaneViewController other;
    auto& restored = TransportViewController::addTo(other);
    restored.setDict(read);
    auto& t = restored.transportProcessor();
    EXPECT_FALSE(t.isLooping());
    EXPECT_FALSE(t.isLoopWrite());
    EXPECT_EQ(t.currentSequence.load(), 1);
    EXPECT_EQ(t.getNumSequences(), 2);
    EXPECT_FLOAT_EQ(t.getTempo(), 97.25f);
    // The dictionary holds one tempo, and loading spreads it to the loops, even to one beyond the
    // two in use.
    EXPECT_FLOAT_EQ(t.getSequence(63).tempo, 97.25f);
    EXPECT_FLOAT_EQ(t.getShuffle(), 0.25f);
    EXPECT_FLOAT_EQ(t.getSequence(0).length, 3840.0f);
    EXPECT_FLOAT_EQ(t.getSequence(1).length, 1920.0f);
}

TEST_F(TransportPanel, AnEmptySessionSetsItsDefaultsAndLeavesTheRest)
{
    panel->setTempo(133.0f);
    panel->setShuffle(0.5f);
    transport().setLooping(false);
    transport().setLoopWrite(false);
    transport().currentSequence = 3;
    transport().setNumSequences(5);

    // Missing keys are not treated alike. Shuffle and the current loop fall back to 0, while
    // tempo, looping, loop write and the loop count keep what they had. Each was set to a telling
    // value above so that a reset would show.
    panel->setDict(juce::var(new juce::DynamicObject()));
    EXPECT_FLOAT_EQ(transport().getTempo(), 133.0f);
    EXPECT_FLOAT_EQ(transport().getShuffle(), 0.0f);
    EXPECT_FALSE(transport().isLooping());
    EXPECT_FALSE(transport().isLoopWrite());
    EXPECT_EQ(transport().currentSequence.load(), 0);
    EXPECT_EQ(transport().getNumSequences(), 5);
}

TEST_F(TransportPanel, ALoadedTempoIsKeptInRangeAndAnUnreadableOneKeepsTheTempo)
{
    struct Case
    {
        const char* what;
        juce::var stored;
        float expected;
    };
    // Numbers are brought into 40 to 320: 10 becomes 40 and 1000 becomes 320. Zero is still a
    // readable number, so it gives 40. NaN, infinity and text give no usable number, and the 133
    // set before each case stays.
    const Case cases[] = {
        { "in range", 90.5, 90.5f },
        { "too slow", 10.0, 40.0f },
        { "too fast", 1000.0, 320.0f },
        { "zero", 0, 40.0f },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 133.0f },
        { "infinite", std::numeric_limits<double>::infinity(), 133.0f },
        { "a text", "fast", 133.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        panel->setTempo(133.0f);
        auto* dict = new juce::DynamicObject();
        dict->setProperty("tempo", c.stored);
        panel->setDict(juce::var(dict));
        EXPECT_FLOAT_EQ(transport().getTempo(), c.expected);
        EXPECT_FLOAT_EQ(transport().getSequence(10).tempo, c.expected);
    }
}

TEST_F(TransportPanel, LoopLengthsBelowABarOrBeyondTheLoopsAreIgnored)
{
    for (int i = 0; i < numSequences; ++i)
        transport().getSequence(i).length = 3840.0f;
    transport().getSequence(2).numerator = 3.0f;

    // One bar is the least length taken. In 4/4 that is 1920, so 1919 is dropped and loop 1 keeps
    // 3840; loop 2 has three beats, so 1440 is just enough. Zero, a negative length and a text are
    // dropped as well.
    juce::Array<juce::var> lengths{ 1920, 1919, 1440, 0, -480, "long" };
    // Fills the list to six entries more than there are loops. The surplus must be passed over
    // without writing past the last loop, which takes its own 7680.
    while (lengths.size() < numSequences + 6)
        lengths.add(7680);
    auto* dict = new juce::DynamicObject();
    dict->setProperty("sequenceLengths", lengths);
    panel->setDict(juce::var(dict));

    EXPECT_FLOAT_EQ(transport().getSequence(0).length, 1920.0f);
    EXPECT_FLOAT_EQ(transport().getSequence(1).length, 3840.0f);
    EXPECT_FLOAT_EQ(transport().getSequence(2).length, 1440.0f);
    EXPECT_FLOAT_EQ(transport().getSequence(3).length, 3840.0f);
    EXPECT_FLOAT_EQ(transport().getSequence(4).length, 3840.0f);
    EXPECT_FLOAT_EQ(transport().getSequence(5).length, 3840.0f);
    EXPECT_FLOAT_EQ(transport().getSequence(63).length, 7680.0f);
}

TEST_F(TransportPanel, LoopLengthsBeyondThirtyTwoBarsAreBroughtBackToThirtyTwo)
{
    transport().getSequence(1).numerator = 3.0f;
    // The limit is 32 of the loop's own bars: 61440 ticks in 4/4 and 46080 in 3/4. Unlike lengths
    // that are too short, longer ones are cut, not dropped. The last entry, 61439, lies just under
    // the limit and is kept, so lengths are not rounded to whole bars.
    const juce::Array<juce::var> lengths{ 1e9, 1e9, 61440, 61441.5, 32 * 1920 - 1 };
    auto* dict = new juce::DynamicObject();
    dict->setProperty("sequenceLengths", lengths);
    panel->setDict(juce::var(dict));

    EXPECT_FLOAT_EQ(transport().getSequence(0).length, 32 * 1920.0f);
    EXPECT_FLOAT_EQ(transport().getSequence(1).length, 32 * 1440.0f) << "bars of three beats";
    EXPECT_FLOAT_EQ(transport().getSequence(2).length, 61440.0f);
    EXPECT_FLOAT_EQ(transport().getSequence(3).length, 61440.0f);
    EXPECT_FLOAT_EQ(transport().getSequence(4).length, 32 * 1920.0f - 1.0f);
}

//==============================================================================
// "Record" undo

TEST_F(TransportPanel, RecordUndoAndRedoRestoreEveryMachineByPositionAndSkipAnEmptyOne)
{
    auto& third = addMachine(9);
    // Gives a machine a known number of notes, one beat apart and 100 ticks long, so the note
    // count alone tells which state a loop is in. notesOf halves the event count because each note
    // is an on and an off.
    const auto fill = [](MachineViewController& p, int notes)
    {
        auto& loop = p.audioProcessor()->getSequence(0);
        loop.notes.clear();
        for (int i = 0; i < notes; ++i)
            loop.notes.addNotePair(MidiMessage(MidiMessage::noteOn(1, 60 + i, std::uint8_t(100)), i * 480.0),
                                   MidiMessage(MidiMessage::noteOff(1, 60 + i), i * 480.0 + 100.0));
    };
    const auto notesOf = [](MachineViewController& p)
    { return p.audioProcessor()->getSequence(0).notes.getNumEvents() / 2; };
    fill(*first, 1);
    fill(*second, 2);
    fill(third, 3);

    panel->recordToggle();
    ASSERT_TRUE(transport().isRecording());
    // Arming takes a snapshot of the machines, filed by surface position. The second toggle closes
    // the take, and the states before and after it become the two sides of the history entry.
    EXPECT_TRUE(panel->preRecordState().hasProperty("3"));
    EXPECT_TRUE(panel->preRecordState().hasProperty("7"));
    EXPECT_TRUE(panel->preRecordState().hasProperty("9"));
    fill(*first, 4);
    fill(*second, 5);
    fill(third, 6);
    panel->recordToggle();
    ASSERT_FALSE(transport().isRecording());
    ASSERT_EQ(history.getItemCount(), 1);
    const auto entry = history.getItem(0);
    EXPECT_EQ(entry->displayName(), "Record");
    EXPECT_TRUE(entry->visible());

    // The third machine moves away: nothing stands where it stood.
    third.machineView()->setSurfacePosition(11);
    ASSERT_TRUE(entry->performUndo());
    EXPECT_EQ(notesOf(*first), 1);
    EXPECT_EQ(notesOf(*second), 2);
    EXPECT_EQ(notesOf(third), 6);

    ASSERT_TRUE(entry->performRedo());
    EXPECT_EQ(notesOf(*first), 4);
    EXPECT_EQ(notesOf(*second), 5);
    EXPECT_EQ(notesOf(third), 6);
}

TEST_F(TransportPanel, APanelWithoutAMachineViewIsFiledUnderZero)
{
    // The key is "0" although surfacePosition() gives -1 for this panel, so the key is not simply
    // that number as text.
    EXPECT_EQ(TransportViewController::machineKey(*panel), "0");
    EXPECT_EQ(TransportViewController::machineKey(*first), "3");
}

//==============================================================================
// The sync-start link

/** A transport panel on a link that is as the test says. */
class LinkedPanel final : public TransportViewController
{
public:
    using TransportViewController::TransportViewController;

    bool connected = true;
    bool master = false;
    std::uint64_t latency = 0;
    std::vector<std::pair<std::uint64_t, float>> startsSent;
    std::vector<std::uint64_t> stopsSent;

protected:
    bool syncStartIsConnected() const override { return connected; }
    bool syncStartIsMaster() const override { return master; }
    void syncStartSendStart(std::uint64_t hostTime, float tempo) override
    {
        startsSent.emplace_back(hostTime, tempo);
    }
    void syncStartSendStop(std::uint64_t hostTime) override { stopsSent.push_back(hostTime); }
    // Returning the time unchanged makes the peer's clock and the local one the same, so the waits
    // in the tests follow from the host time and the latency alone.
    std::uint64_t syncStartEstimatedLocalHostTime(std::uint64_t hostTime) const override { return hostTime; }
    std::uint64_t syncStartLatency() const override { return latency; }
    void syncStartSetLatency(std::uint64_t nanoseconds) override { latency = nanoseconds; }
};

class LinkedTransportPanel : public ::testing::Test
{
protected:
    LinkedTransportPanel()
    {
        panel = static_cast<LinkedPanel*>(&TransportViewController::addTo(
            root,
            MachineClass{ TransportViewController::className, [](int bufferSize) {
                             return MachineClass::Parts{ std::make_unique<LinkedPanel>(bufferSize), {} };
                         } }));
        // Count-in is on for the whole fixture. Where a linked recording still starts with a zero
        // count-in, the link is the reason and not the setting.
        panel->setCountIn(true);
    }
    Transport& transport() { return panel->transportProcessor(); }
    // Host times are whole nanoseconds on the scale of platform::absoluteTime(). A negative
    // argument gives a moment already past.
    static std::uint64_t hostTimeIn(double seconds)
    {
        return static_cast<std::uint64_t>(std::llround((platform::absoluteTime() + seconds) * 1.0e9));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ManualClock clock{ 800000000.5 };
    platform::ScopedClock scopedClock{ clock };
    orvaneViewController root;
    LinkedPanel* panel = nullptr;
};

TEST_F(LinkedTransportPanel, WhileLinkedRecordingHasNoCountInAndAFollowerSendsNothing)
{
    transport().setRecording(true);
    panel->playToggle();
    EXPECT_TRUE(transport().isPlaying());
    EXPECT_FLOAT_EQ(transport().getCountInLength(), 0.0f);
    panel->stop();
    EXPECT_TRUE(panel->startsSent.empty());
    EXPECT_TRUE(panel->stopsSent.empty());
}

TEST_F(LinkedTransportPanel, TheLeaderSendsItsStartAndStopAndWaitsOutTheLatency)
{
    panel->master = true;
    panel->latency = TransportViewController::linkLatencyNanoseconds();
    panel->setTempo(120.0f);
    panel->playToggle();
    ASSERT_EQ(panel->startsSent.size(), 1u);
    EXPECT_EQ(panel->startsSent[0].first, hostTimeIn(0.0));
    EXPECT_FLOAT_EQ(panel->startsSent[0].second, 120.0f);
    // 23,219,954 ns at 960 ticks a second.
    EXPECT_NEAR(transport().getCountInLength(), 22.291156, 1e-4);
    panel->playToggle();
    EXPECT_EQ(panel->stopsSent, std::vector<std::uint64_t>{ 0 });
    EXPECT_FALSE(transport().isPlaying());
}

TEST_F(LinkedTransportPanel, APeersStartPlaysAtItsTempoAfterTheTimeLeftAndALateOneAtOnce)
{
    struct Case
    {
        const char* what;
        double secondsAhead;
        std::uint64_t latency;
        float expectedCountIn;
    };
    // At 90 beats a minute a second holds 1.5 * 480 = 720 ticks. The wait is the time left plus
    // the latency: 0.5 s gives 360, 0.5 + 0.25 gives 540, and -0.1 + 0.25 = 0.15 s gives 108. A
    // sum below zero, as -0.5 + 0.25, counts as zero and plays at once.
    const Case cases[] = {
        { "half a second ahead", 0.5, 0, 360.0f },
        { "half a second ahead with latency", 0.5, 250000000, 540.0f },
        { "already past", -2.0, 0, 0.0f },
        { "past by less than the latency", -0.1, 250000000, 108.0f },
        { "past by more than the latency", -0.5, 250000000, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        panel->latency = c.latency;
        panel->syncStartStartCommandReceived(hostTimeIn(c.secondsAhead), 90.0f);
        EXPECT_TRUE(transport().isPlaying());
        EXPECT_FLOAT_EQ(transport().getTempo(), 90.0f);
        // The peer's tempo goes to the transport alone; the loop keeps its own 120. This differs
        // from setTempo on the panel, which writes the loops too.
        EXPECT_FLOAT_EQ(transport().getSequence(0).tempo, 120.0f);
        EXPECT_NEAR(transport().getCountInLength(), c.expectedCountIn, 0.01f);
    }
    panel->syncStartStopCommandReceived(hostTimeIn(0.0));
    EXPECT_FALSE(transport().isPlaying());
}

TEST_F(LinkedTransportPanel, WithoutATakeALinkedStartSoundsItsFirstTickOnlyOnceItsWaitHasPassed)
{
    struct Case
    {
        const char* what;
        bool connected;
        bool master;
        std::function<void()> start;
        double ticksBeforeTheFirst;
    };
    const Case cases[] = {
        // 23,219,954 ns at 960 ticks a second.
        { "the leader's play", true, true, [this] { panel->playToggle(); }, 22.291156 },
        { "a peer's start half a second ahead", true, false,
          [this] { panel->syncStartStartCommandReceived(hostTimeIn(0.5), 120.0f); }, 480.0 + 22.291156 },
        { "a play without a link", false, false, [this] { panel->playToggle(); }, 0.0 },
    };
    constexpr int blockSize = 512;
    transport().prepareToPlay(engineSampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        panel->connected = c.connected;
        panel->master = c.master;
        // Set for the unlinked case as well, where the expected wait is 0: the latency must count
        // only while a link is connected.
        panel->latency = TransportViewController::linkLatencyNanoseconds();
        panel->setTempo(120.0f);
        c.start();
        transport().processBlock(buffer, midi);
        // The first block starts at minus the wait, so tick 0 is reached when the wait has run
        // out. For the peer's start that is 0.5 s * 960 = 480 ticks plus 22.291156 for the
        // latency.
        EXPECT_NEAR(transport().getCurrentBlockRange().start, -c.ticksBeforeTheFirst, 1e-3);
        transport().stop();
    }
}

TEST_F(LinkedTransportPanel, AFoundPeerSetsTheLatencyOfOneBlock)
{
    panel->syncStartConnectionEstablished();
    // The field starts at 0, so this value must have been set by the panel when the connection was
    // made.
    EXPECT_EQ(panel->latency, 23219954u);
}

} // namespace
} // namespace orvane
