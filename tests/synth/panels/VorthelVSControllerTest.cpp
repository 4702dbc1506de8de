/*
 * Tests a synth panel against a machine fixture that records what the panel posts and plays back
 * engine echoes. The tests drive controls, keys and incoming MIDI in one direction and compare the
 * posted messages; in the other direction they feed echoes and read what the controls and pages
 * show. Posted messages pile up in machine->posted, so a test clears it before a step whose output
 * it compares exactly. Controllers are named by number and channel, parameters by one number: a
 * controller n on channel 2 is parameter n + 128, so controller 63 there is parameter 191. The
 * last test joins both directions by rendering the real engine.
 */
#include "tests/synth/panels/SynthPanelFixture.h"

#include "engine/EngineConstants.h"
#include "engine/PluginAutomation.h"
#include "host/MidiLearnTarget.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Popover.h"
#include "synth/panels/VorthelVSEffectsPanel.h"
#include "synth/panels/VorthelVSEnvelopeEditViewController.h"
#include "synth/panels/VorthelVSMainPanel.h"
#include "synth/panels/VorthelVSMatrixPanel.h"
#include "synth/panels/VorthelVSPresetBrowser.h"
#include "synth/panels/VorthelVSVectorPanel.h"
#include "synth/panels/VorthelVSWaveSelectionPopover.h"
#include "ui/controls/CenteringRubControl.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/PianoKey.h"
#include "ui/controls/PianoKeyboard.h"
#include "ui/controls/RubControl.h"

#include <thread>

namespace orvane
{
namespace
{

using testing::SynthPanelTest;

/** The one control mapped to (number, channel), or nullptr when there is none or more than one. */
platform::ui::Control* onlyControl(const VorthelVSController& panel, int number, int channel)
{
    platform::ui::Control* found = nullptr;
    // A number with no mapping gives a null list, and entries in a list can be null themselves, so
    // both are checked before use.
    if (const auto* list = panel.controlsForNumber(number))
        for (const auto& control : *list)
            if (control != nullptr && panel.channelForControl(*control) == channel)
            {
                // A second match gives up at once, so a control mapped twice fails the callers'
                // non-null checks just as a missing one does.
                if (found != nullptr)
                    return nullptr;
                found = control.getComponent();
            }
    return found;
}

// The order is channel, number, value, while the tables of controls below put the number before
// the channel. Braced values such as { 2, 9, 127 } mean channel 2, controller 9, value 127.
struct Sent
{
    int channel, number, value;
    bool operator==(const Sent& o) const
    {
        return channel == o.channel && number == o.number && value == o.value;
    }
};

// Lets the test framework print readable values when two lists differ. It has to stay in the
// namespace of Sent, because the framework finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << "(channel " << s.channel << ", controller " << s.number << ", value " << s.value << ")";
}

// Keeps the controllers in posting order and drops notes and other messages. An empty result
// therefore does not prove that nothing was posted; tests that need that check machine->posted
// itself.
std::vector<Sent> controllersPosted(const std::vector<MidiMessage>& posted)
{
    std::vector<Sent> sent;
    for (const auto& message : posted)
        if (message.isController())
            sent.push_back(
                { message.getChannel(), message.getControllerNumber(), message.getControllerValue() });
    return sent;
}

// The panel's own controls ------------------------------------------------------------------------------

enum class Kind
{
    knob,
    chickenhead,
    button,
    rub,
    centeringRub
};

// Number and channel together identify a control, since the same number on the other channel is
// another parameter.
struct OwnControl
{
    const char* name;
    int number, channel;
    Kind kind;
};

const OwnControl ownControls[] = {
    { "master volume", 106, 1, Kind::knob },
    { "unison detune", 8, 2, Kind::knob },
    { "bend range", 16, 2, Kind::knob },
    { "glide", 102, 1, Kind::knob },
    { "portamento", 11, 2, Kind::chickenhead },
    { "hold", 9, 2, Kind::button },
    { "legato", 12, 2, Kind::button },
    { "modulation wheel", 104, 1, Kind::rub },
    { "pitch bend wheel", 103, 1, Kind::centeringRub },
};

TEST_F(SynthPanelTest, EachOwnControlIsMappedOnceToItsControllerAndChannel)
{
    auto& synth = loaded();
    for (const auto& row : ownControls)
    {
        // onlyControl fails on a duplicate as well as on a missing mapping, which is what makes
        // this a check for "once".
        auto* control = onlyControl(synth, row.number, row.channel);
        // A fatal check leaves the test, so the rows after a failing one are not examined in that
        // run.
        ASSERT_NE(control, nullptr) << row.name;
        switch (row.kind)
        {
        // Both kinds are the same class; what sets the chickenhead apart is checked after the loop
        // by its three segments.
        case Kind::knob:
        case Kind::chickenhead:
            EXPECT_NE(dynamic_cast<IndicatorKnob*>(control), nullptr) << row.name;
            break;
        case Kind::button:
            EXPECT_NE(dynamic_cast<platform::ui::Button*>(control), nullptr) << row.name;
            break;
        case Kind::rub:
            EXPECT_NE(dynamic_cast<RubControl*>(control), nullptr) << row.name;
            // The first cast alone need not tell a plain wheel from a centring one, so the
            // modulation wheel is also checked not to be the centring kind.
            EXPECT_EQ(dynamic_cast<CenteringRubControl*>(control), nullptr) << row.name;
            break;
        case Kind::centeringRub:
            EXPECT_NE(dynamic_cast<CenteringRubControl*>(control), nullptr) << row.name;
            break;
        }
    }
    // The portamento knob has three positions and no precision editor.
    auto* portamento = dynamic_cast<IndicatorKnob*>(onlyControl(synth, 11, 2));
    ASSERT_NE(portamento, nullptr);
    EXPECT_EQ(portamento->segments(), 3);
    EXPECT_FALSE(portamento->precisionViewEnabled());
}

TEST_F(SynthPanelTest, ValueControlsSendRoundedValuesWithHalvesAwayFromZero)
{
    auto& synth = loaded();
    struct Case
    {
        int number, channel;
        float value;
        int sent;
    };
    // The value sent is the control's 0 to 1 value times 127, rounded to nearest: 0.25 gives 31.75
    // and sends 32, 0.75 gives 95.25 and sends 95.
    const Case cases[] = {
        { 106, 1, 0.5f, 64 },                                              // 63.5 rounds up
        { 106, 1, 1.0f, 127 }, { 106, 1, 0.0f, 0 },   { 8, 2, 0.25f, 32 }, // 31.75
        { 16, 2, 0.1f, 13 },                                               // 12.7
        { 104, 1, 0.5f, 64 },  { 103, 1, 0.75f, 95 },                      // 95.25
    };
    for (const auto& c : cases)
    {
        // Cleared for each case because the comparison below wants exactly one controller message.
        machine->posted.clear();
        // Knobs and wheels are both driven through this common type, so one loop covers them.
        auto* control = dynamic_cast<KUIControl*>(onlyControl(synth, c.number, c.channel));
        ASSERT_NE(control, nullptr) << c.number;
        control->setValue(c.value);
        EXPECT_EQ(controllersPosted(machine->posted), (std::vector<Sent>{ { c.channel, c.number, c.sent } }))
            << "value " << c.value;
    }
}

TEST_F(SynthPanelTest, ButtonsSend127WhenSelectedAnd0WhenNotAndFollowTheirEcho)
{
    auto& synth = loaded();
    auto* hold = onlyControl(synth, 9, 2);
    ASSERT_NE(hold, nullptr);
    // Starts from a known state, since a touch toggles the button: the first touch must select it
    // and the second release it. The two-entry list below also requires that this direct call
    // posts no controller.
    hold->setSelected(false);
    synth.controlTouched(*hold); // buttons act as the finger lands
    EXPECT_TRUE(hold->isSelected());
    synth.controlTouched(*hold);
    EXPECT_FALSE(hold->isSelected());
    EXPECT_EQ(controllersPosted(machine->posted), (std::vector<Sent>{ { 2, 9, 127 }, { 2, 9, 0 } }));

    machine->posted.clear();
    // A value of 1 is enough for an echo to select the button, unlike setLegato(), which needs a
    // value above 64.
    echo(MidiMessage::controllerEvent(2, 12, 1));
    EXPECT_TRUE(onlyControl(synth, 12, 2)->isSelected());
    echo(MidiMessage::controllerEvent(2, 12, 0));
    EXPECT_FALSE(onlyControl(synth, 12, 2)->isSelected());
    EXPECT_TRUE(machine->posted.empty()); // an echo sends nothing back
}

TEST_F(SynthPanelTest, KnobsShowTheirEchoOverValue127)
{
    auto& synth = loaded();
    auto* volume = dynamic_cast<KUIControl*>(onlyControl(synth, 106, 1));
    ASSERT_NE(volume, nullptr);
    echo(MidiMessage::controllerEvent(1, 106, 127));
    EXPECT_FLOAT_EQ(volume->value(), 1.0f);
    // A value well away from the end shows the scaling: 32 / 127 is about 0.252, not 0.25.
    echo(MidiMessage::controllerEvent(1, 106, 32));
    EXPECT_FLOAT_EQ(volume->value(), 32.0f / 127.0f);
    // The same controller on the other channel is another parameter.
    echo(MidiMessage::controllerEvent(2, 106 - 128 + 128, 0));
    // The number in the echo above works out to 106. On channel 2 that is parameter 234, so its
    // value 0 must not pull the volume down from 32 / 127.
    EXPECT_FLOAT_EQ(volume->value(), 32.0f / 127.0f);
}

TEST_F(SynthPanelTest, HoldAndLegatoAreSelectedAbove64)
{
    auto& synth = loaded();
    auto* hold = onlyControl(synth, 9, 2);
    auto* legato = onlyControl(synth, 12, 2);
    // The limit is strict: 65 selects and 64 does not. The expected states alternate, so each step
    // after the first has to change both buttons and a setter that did nothing would be caught.
    for (const auto& [value, selected] :
         std::vector<std::pair<int, bool>>{ { 65, true }, { 64, false }, { 127, true }, { 0, false } })
    {
        synth.setHold(value);
        synth.setLegato(value);
        EXPECT_EQ(hold->isSelected(), selected) << value;
        EXPECT_EQ(legato->isSelected(), selected) << value;
    }
}

TEST_F(SynthPanelTest, LfoWavesTravelAsTheirRawSelector)
{
    auto& synth = loaded();
    auto* main = synth.mainPanel();
    // The knob has five positions a quarter apart, and the message carries the position's index
    // instead of a 0 to 127 value: 0.75 sends 3.
    for (auto [knob, number] :
         { std::pair{ main->lfo1WaveKnob(), 60 }, std::pair{ main->lfo2WaveKnob(), 61 } })
    {
        ASSERT_NE(knob, nullptr);
        for (int wave = 0; wave <= 4; ++wave)
        {
            machine->posted.clear();
            knob->setValue(float(wave) * 0.25f);
            EXPECT_EQ(controllersPosted(machine->posted), (std::vector<Sent>{ { 2, number, wave } }));
            // setValue() has already put the knob where the next echo would, so it is first sent
            // back to position 0. Without this the last check would pass even if echoes were
            // ignored.
            echo(MidiMessage::controllerEvent(2, number, 0));
            echo(MidiMessage::controllerEvent(2, number, wave)); // parameters 188 and 189, raw
            EXPECT_FLOAT_EQ(knob->value(), float(wave) * 0.25f);
        }
        machine->posted.clear();
        knob->setValue(0.625f); // between two positions: 2.5 rounds away from zero
        EXPECT_EQ(controllersPosted(machine->posted), (std::vector<Sent>{ { 2, number, 3 } }));
    }
}

TEST_F(SynthPanelTest, TheMainPageShowsTheEchoesItReceives)
{
    auto& synth = loaded();
    auto* main = synth.mainPanel();
    echoParameter(5, 0);
    // Both titles here are the wave number plus 32 in three digits: wave 0 reads 032 and wave 3
    // reads 035.
    EXPECT_EQ(main->oscAWaveSelectButton()->currentTitle(), "032"); // the cosine wave, wave 0
    echoParameter(8, 4);
    EXPECT_EQ(main->oscBWaveSelectButton()->currentTitle(), "035"); // snapped onto wave 3
    echoParameter(57, 20);
    echoParameter(58, 100);
    EXPECT_EQ(main->joystickX(), 20);
    EXPECT_EQ(main->joystickY(), 100);
    // Parameter 130 is shown in two places, by the button on the main page and by the effects
    // page, and the one echo has to reach both.
    echoParameter(130, 127);
    EXPECT_TRUE(main->chorusOnButton()->isSelected());
    EXPECT_EQ(synth.effectsPanel()->received("setEffects", 130).count, 1);
    echoParameter(185, 127);
    EXPECT_TRUE(main->mixerEnvButton()->isSelected());
    for (int filter = 0; filter <= 3; ++filter)
    {
        echoParameter(190, filter); // raw, never scaled
        EXPECT_EQ(main->filter(), filter);
    }
    // The test asks just for a change in the curve, so it relies on the loaded sound not already
    // drawing the same points as value 0 of parameter 34.
    const auto before = main->filterPoints();
    echoParameter(34, 0);
    EXPECT_NE(main->filterPoints(), before);
}

// Pictures ----------------------------------------------------------------------------------------------

TEST(SynthPanelPictures, DialChickenheadAndWheelPicturesFollowTheValue)
{
    // The names come from static functions, so no panel is built and this test runs without the
    // fixture.
    struct Case
    {
        juce::String got, expected;
    };
    // A dial cuts value times 127 and starts at 1, so 0.5 shows 063 although the controller sent
    // for 0.5 is 64. A chickenhead's range depends on its number of positions: five run from 11 to
    // 117, three from 84 to 118, so the middle of three is 84 + 17 = 101. A wheel runs from 0 to
    // 94.
    const Case cases[] = {
        { VorthelVSController::dialPictureName(0.0f), "vrtx-dial-001.png" }, // held at 1
        { VorthelVSController::dialPictureName(0.5f), "vrtx-dial-063.png" }, // 63.5 cut
        { VorthelVSController::dialPictureName(1.0f), "vrtx-dial-127.png" },
        { VorthelVSController::chickenheadPictureName(5, 0.0f), "vrtx-dial-011.png" },
        { VorthelVSController::chickenheadPictureName(5, 0.25f), "vrtx-dial-038.png" }, // 11 + 26.5 rounded
        { VorthelVSController::chickenheadPictureName(5, 1.0f), "vrtx-dial-117.png" },
        { VorthelVSController::chickenheadPictureName(3, 0.0f), "vrtx-dial-084.png" },
        { VorthelVSController::chickenheadPictureName(3, 0.5f), "vrtx-dial-101.png" },
        { VorthelVSController::chickenheadPictureName(3, 1.0f), "vrtx-dial-118.png" },
        { VorthelVSController::chickenheadPictureName(4, 1.0f), "vrtx-dial-000.png" },
        { VorthelVSController::wheelPictureName(0.0f), "vrtx-wheel-00.png" },
        { VorthelVSController::wheelPictureName(0.5f), "vrtx-wheel-47.png" },
        { VorthelVSController::wheelPictureName(1.0f), "vrtx-wheel-94.png" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST_F(SynthPanelTest, AKnobShowsTheDialPictureOfItsEcho)
{
    auto& synth = loaded();
    auto* volume = dynamic_cast<IndicatorKnob*>(onlyControl(synth, 106, 1));
    auto* portamento = dynamic_cast<IndicatorKnob*>(onlyControl(synth, 11, 2));
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(portamento, nullptr);
    auto& pictures = platform::ui::ImageLibrary::shared();
    // The echo is stored as 100 / 127 and multiplied by 127 again for the picture. As the picture
    // number is cut and not rounded, this also shows that the float round trip does not slip to
    // 99.
    echo(MidiMessage::controllerEvent(1, 106, 100));
    EXPECT_TRUE(volume->contentView().image() == pictures.image("vrtx-dial-100.png"));
    // The top echo gives the value 1, which on a three-position knob is picture 118, not 127 as on
    // a plain dial.
    echo(MidiMessage::controllerEvent(2, 11, 127));
    EXPECT_TRUE(portamento->contentView().image() == pictures.image("vrtx-dial-118.png"));
}

// Notes -------------------------------------------------------------------------------------------------

TEST_F(SynthPanelTest, KeysPlayOnThePanelsChannelWithFullVelocity)
{
    auto& synth = loaded();
    auto* keyboard = synth.keyboard();
    ASSERT_NE(keyboard, nullptr);
    // front() on an empty list is undefined, so the test stops here if the keyboard has no keys.
    ASSERT_FALSE(keyboard->keys().empty());
    auto& key = *keyboard->keys().front();

    // Panel channel 0 names no single channel, and notes then go out on channel 1; the other
    // choices are used as they are, up to 16.
    for (const auto& [chosen, expected] : std::vector<std::pair<int, int>>{ { 0, 1 }, { 4, 4 }, { 16, 16 } })
    {
        synth.midiChannelChangedTo(chosen);
        machine->posted.clear();
        // The key object and the note number are passed separately, and the note posted is the 62
        // given here.
        synth.keyPress(key, 62);
        synth.keyUp(key, 62);
        ASSERT_EQ(machine->posted.size(), 2u);
        EXPECT_TRUE(machine->posted[0].isNoteOn());
        EXPECT_EQ(machine->posted[0].getChannel(), expected);
        EXPECT_EQ(machine->posted[0].getNoteNumber(), 62);
        EXPECT_EQ(machine->posted[0].getVelocity(), 127);
        EXPECT_TRUE(machine->posted[1].isNoteOff());
        EXPECT_EQ(machine->posted[1].getChannel(), expected);
        EXPECT_EQ(machine->posted[1].getVelocity(), 0);
        // The stamp must equal the fixture's clock exactly, which works because the test does not
        // advance that clock between the key press and this check.
        EXPECT_EQ(machine->posted[0].getTimeStamp(), clock.time().now());
    }
}

TEST_F(SynthPanelTest, ExternalNotesAreCentredOnTheVisibleKeys)
{
    auto& synth = loaded();
    // Keys from 36, 37 of them: centre 54, so middle C plays the C of that octave, 48.
    synth.keyboard()->setupWithWhiteKeyImageName("WhiteKeyOn", "", "BlackKeyOn", "BlackKeyOff", {}, 55, 36,
                                                 37, 0, -10);
    struct Case
    {
        int incoming;
        int played; // -1: dropped
    };
    // Middle C, 60, lands on 48, so notes move down by 12. They are kept from 36 up to and
    // including 73, which is 36 + 37: 85 becomes 73 and plays, 86 becomes 74 and is dropped, 47
    // becomes 35 and is dropped.
    const Case cases[] = {
        { 60, 48 }, { 96, -1 }, { 72, 60 }, { 85, 73 }, { 86, -1 }, { 48, 36 }, { 47, -1 }
    };
    for (const auto& c : cases)
    {
        machine->posted.clear();
        // The cast matters: noteOn() also has an overload taking a float velocity from 0 to 1, and
        // the byte type selects the 0 to 127 one.
        synth.noteMidiReceived(MidiMessage::noteOn(5, c.incoming, std::uint8_t(99)));
        synth.noteMidiReceived(MidiMessage::noteOn(5, c.incoming, std::uint8_t(0))); // a note-off
        if (c.played < 0)
        {
            // Both halves of a dropped note must vanish; a lone note-off would show here too.
            EXPECT_TRUE(machine->posted.empty()) << c.incoming;
            continue;
        }
        ASSERT_EQ(machine->posted.size(), 2u) << c.incoming;
        EXPECT_TRUE(machine->posted[0].isNoteOn());
        EXPECT_EQ(machine->posted[0].getNoteNumber(), c.played);
        EXPECT_EQ(machine->posted[0].getChannel(), 5); // the message's own channel and velocity
        EXPECT_EQ(machine->posted[0].getVelocity(), 99);
        // isNoteOff() also accepts a note-on with velocity 0, so this does not tell the two forms
        // of a release apart.
        EXPECT_TRUE(machine->posted[1].isNoteOff());
        EXPECT_EQ(machine->posted[1].getNoteNumber(), c.played);
        EXPECT_EQ(machine->posted[1].getVelocity(), 0);
    }
}

TEST_F(SynthPanelTest, ExternalWheelsBecomeThePanelsWheelControllersOnListenedChannels)
{
    auto& synth = loaded();
    struct Case
    {
        int panelChannel;
        MidiMessage incoming;
        std::vector<Sent> sent;
    };
    // Panel channel 0 listens to all the channels tried here, while channel 3 takes just its own.
    // Whatever channel a wheel arrives on, it leaves on channel 1 as controller 103 or 104. The
    // 14-bit bend is scaled by 127 / 16383 and cut, so 8192 gives 63; taking its top seven bits
    // would give 64. Modulation passes unchanged.
    const Case cases[] = {
        { 0, MidiMessage::pitchWheel(7, 16383), { { 1, 103, 127 } } },
        { 0, MidiMessage::pitchWheel(1, 8192), { { 1, 103, 63 } } }, // 63.5 cut
        { 0, MidiMessage::pitchWheel(1, 0), { { 1, 103, 0 } } },
        { 3, MidiMessage::pitchWheel(5, 16383), {} },
        { 3, MidiMessage::pitchWheel(3, 16383), { { 1, 103, 127 } } },
        { 0, MidiMessage::controllerEvent(9, 1, 90), { { 1, 104, 90 } } },
        { 3, MidiMessage::controllerEvent(5, 1, 90), {} },
        { 3, MidiMessage::controllerEvent(3, 1, 90), { { 1, 104, 90 } } },
    };
    for (const auto& c : cases)
    {
        synth.midiChannelChangedTo(c.panelChannel);
        machine->posted.clear();
        synth.noteMidiReceived(c.incoming);
        EXPECT_EQ(controllersPosted(machine->posted), c.sent)
            << "panel channel " << c.panelChannel << ", " << c.incoming.getDescription();
    }
}

// The audio thread plays an inter-app host's notes and wheels by the panel's published rules: what it posts
// for a message is what the panel posts for the same message.
TEST_F(SynthPanelTest, TheCycleRouteOfThePanelPlaysWhatThePanelPlays)
{
    auto& synth = loaded();
    // The same 37 keys from 36 as in the external note test, so the note cases below include ones
    // inside the range and ones that are dropped.
    synth.keyboard()->setupWithWhiteKeyImageName("WhiteKeyOn", "", "BlackKeyOn", "BlackKeyOff", {}, 55, 36,
                                                 37, 0, -10);
    struct Case
    {
        int panelChannel;
        MidiMessage incoming;
    };
    // No expected output is listed: the panel's own result is the reference, including an empty
    // one for messages it ignores.
    const Case cases[] = {
        { 0, MidiMessage::noteOn(5, 60, std::uint8_t(99)) },
        { 0, MidiMessage::noteOn(5, 60, std::uint8_t(0)) },
        { 0, MidiMessage::noteOff(2, 85, std::uint8_t(40)) },
        { 0, MidiMessage::noteOn(1, 86, std::uint8_t(99)) },
        { 0, MidiMessage::noteOn(1, 47, std::uint8_t(99)) },
        { 3, MidiMessage::noteOn(9, 72, std::uint8_t(1)) },
        { 0, MidiMessage::pitchWheel(7, 16383) },
        { 0, MidiMessage::pitchWheel(1, 8192) },
        { 3, MidiMessage::pitchWheel(5, 16383) },
        { 3, MidiMessage::pitchWheel(3, 100) },
        { 0, MidiMessage::controllerEvent(9, 1, 90) },
        { 3, MidiMessage::controllerEvent(5, 1, 90) },
        { 3, MidiMessage::controllerEvent(3, 1, 90) },
    };
    CycleMidiRoute route;
    for (const auto& c : cases)
    {
        synth.midiChannelChangedTo(c.panelChannel);
        // Empties the queue of anything left from loading, the last case or the channel change, so
        // the next drain holds this message's output alone.
        machine->drainEngineQueue();
        synth.noteMidiReceived(c.incoming);
        const auto byThePanel = machine->drainEngineQueue();

        CycleMidiRoute::Routing routing;
        // Taken after midiChannelChangedTo(), so the published rules carry the channel of this
        // case. Reading it once before the loop would test every case with the first channel.
        routing.panel = synth.cycleMidiPanel();
        route.publish(routing);
        // Three bytes are enough for the note, wheel and controller messages in the table. The
        // copy below has no bounds check, so a longer message added as a case would need a larger
        // buffer.
        std::uint8_t bytes[3] = {};
        std::copy(c.incoming.getRawData(), c.incoming.getRawData() + c.incoming.getRawDataSize(), bytes);
        // True is expected for dropped messages too, such as note 86: it does not say that
        // something was queued, which the comparison below decides.
        EXPECT_TRUE(route.play(bytes, platform::absoluteTime()));
        EXPECT_EQ(machine->drainEngineQueue(), byThePanel)
            << "panel channel " << c.panelChannel << ", " << c.incoming.getDescription();
    }
    route.clear();
}

// Engine messages -------------------------------------------------------------------------------------------

TEST_F(SynthPanelTest, NoteEchoesPressAndReleaseTheKeys)
{
    auto& synth = loaded();
    auto* keyboard = synth.keyboard();
    // Scale 0: key i plays the first note + i.
    const auto pressed = [keyboard](int note)
    { return keyboard->keys()[size_t(note - keyboard->noteStart())]->isSelected(); };
    // Two keys are held so that releasing 60 can be seen to leave 64 down. The helper indexes by
    // note minus first note without a bounds check, so the notes used must lie on the keyboard:
    // with a first note of 24, note 60 is key 36.
    echo(MidiMessage::noteOn(1, 60, std::uint8_t(100)));
    echo(MidiMessage::noteOn(1, 64, std::uint8_t(100)));
    EXPECT_TRUE(pressed(60));
    echo(MidiMessage::noteOn(1, 60, std::uint8_t(0)));
    EXPECT_FALSE(pressed(60));
    EXPECT_TRUE(pressed(64));
    // Releases what is still held without naming a note, so 64 must come up though it got no
    // note-off.
    echo(MidiMessage::allNotesOff(1));
    EXPECT_FALSE(pressed(64));
}

/** The receivers of the stub pages, named as they keep what they were given. */
struct PageReceiver
{
    enum Page
    {
        vector,
        matrix,
        effects,
        envelopeEditor
    } page;
    // A plain character pointer: two of these have to be compared as strings, since equal literals
    // need not share an address.
    const char* receiver;
};

// Parameters that share the same receivers. An empty receiver list is a check of its own: no page
// may take those parameters.
struct Route
{
    std::vector<int> parameters;
    std::vector<PageReceiver> receivers;
};

// The whole set is questioned for each parameter, so an echo that strays to a wrong receiver is
// noticed. A new receiver has to be added here as well as to its route. The vector entries are
// skipped in that loop, because that page is compared by what it shows.
const std::vector<PageReceiver> allPageReceivers = {
    { PageReceiver::vector, "setOsc" },
    { PageReceiver::vector, "setJoystick" },
    { PageReceiver::vector, "setMixerNodeParams" },
    { PageReceiver::vector, "setMixerEnvTime" },
    { PageReceiver::vector, "setLoop" },
    { PageReceiver::matrix, "setLabelAmounts" },
    { PageReceiver::matrix, "setMatrixSelections" },
    { PageReceiver::effects, "setEffects" },
    { PageReceiver::envelopeEditor, "setEnvelopeEditorParams" },
    { PageReceiver::envelopeEditor, "setMode" },
};

/** What the editor shows it was given (it keeps values, not counts): a value other than 0 was received. */
TitledSubPanel::Received envelopeEditorReceived(const VorthelVSEnvelopeEditViewController& editor,
                                                const juce::String& receiver, int parameter)
{
    int value = 0;
    if (receiver == "setEnvelopeEditorParams")
        value = editor.signalValue(parameter);
    else if (receiver == "setMode")
    {
        // Built from the editor's current values at each call. A parameter outside 166 to 169 is
        // not found and counts as not received.
        const std::map<int, int> rows{ { 166, editor.filterLoop() },
                                       { 167, editor.filterRepeat() },
                                       { 168, editor.ampLoop() },
                                       { 169, editor.ampRepeat() } };
        const auto found = rows.find(parameter);
        value = found != rows.end() ? found->second : 0;
    }
    // The count is derived from the value, so here it can be just 0 or 1, and the echoes sent must
    // not be 0.
    return { value, value != 0 ? 1 : 0 };
}

TEST_F(SynthPanelTest, EachEchoReachesEachOfItsPageReceiversExactlyOnce)
{
    auto& synth = loaded();
    const auto range = [](int first, int last)
    {
        std::vector<int> parameters;
        for (int p = first; p <= last; ++p)
            parameters.push_back(p);
        return parameters;
    };
    // A parameter may stand in one route and once in it, because the counts add up over the test
    // and a second echo would make 2. The last row includes the neighbours of the ranges, such as
    // 41, 50, 144, 153 and 184, to catch a range that is one too wide.
    const std::vector<Route> routes = {
        { { 5, 8, 11, 14 }, { { PageReceiver::vector, "setOsc" } } },
        { range(32, 40), { { PageReceiver::envelopeEditor, "setEnvelopeEditorParams" } } },
        { range(42, 49), { { PageReceiver::envelopeEditor, "setEnvelopeEditorParams" } } },
        { { 57, 58 }, { { PageReceiver::vector, "setJoystick" } } },
        { { 130, 135, 131, 134, 141 }, { { PageReceiver::effects, "setEffects" } } },
        { range(145, 152), { { PageReceiver::matrix, "setLabelAmounts" } } },
        { range(166, 169), { { PageReceiver::envelopeEditor, "setMode" } } },
        { range(170, 179), { { PageReceiver::vector, "setMixerNodeParams" } } },
        { range(180, 183), { { PageReceiver::vector, "setMixerEnvTime" } } },
        { { 186, 187 }, { { PageReceiver::vector, "setLoop" } } },
        // Parameters only mapped controls show.
        { { 22, 41, 50, 106, 144, 153, 184, 206, 213 }, {} },
    };
    const auto received = [&](const PageReceiver& r, int parameter)
    {
        switch (r.page)
        {
        case PageReceiver::vector:
            break; // the vector page is read from what it shows, below
        case PageReceiver::matrix:
            return synth.matrixPanel()->received(r.receiver, parameter);
        case PageReceiver::effects:
            return synth.effectsPanel()->received(r.receiver, parameter);
        case PageReceiver::envelopeEditor:
            return envelopeEditorReceived(*synth.envelopeEditor(), r.receiver, parameter);
        }
        // Reached for the vector page, and gives an empty record.
        return TitledSubPanel::Received{};
    };

    // The vector page keeps no record of its calls: what it shows is compared before and after each echo.
    auto& vector = *synth.vectorPanel();
    // Gathers everything the checks on this page look at into one string, so a change anywhere in
    // it shows as a difference.
    const auto vectorState = [&]
    {
        juce::String shown;
        for (int i = 0; i < 4; ++i)
            shown << vector.oscWaveSelectButton(i)->currentTitle() << "|";
        shown << vector.joystickX() << "," << vector.joystickY() << "|";
        for (int k = 0; k < VorthelVSVectorPanel::nodeCount; ++k)
            shown << vector.node(k)->center().toString() << "|";
        for (int k = 0; k < 4; ++k)
            shown << vector.envTimeLabel(k)->text() << "|";
        // The stream operator yields a reference to the local string, but the lambda's deduced
        // return type is a plain value, so the caller gets its own copy.
        return shown << vector.loop() << "," << vector.repeat();
    };
    const auto vectorShows = [&](const juce::String& receiver, int parameter, int value)
    {
        // The four oscillators are three parameters apart: 5, 8, 11 and 14 give buttons 0 to 3.
        if (receiver == "setOsc")
            return vector.oscWaveSelectButton((parameter - 5) / 3)->currentTitle() ==
                   synth.oscNameList()[synth.oscFromMidi(value)];
        if (receiver == "setJoystick")
            return (parameter == 57 ? vector.joystickX() : vector.joystickY()) == value;
        if (receiver == "setMixerNodeParams")
        {
            // Parameters come in pairs per node, even for x and odd for y: 170 and 171 are node 0,
            // 178 and 179 are node 4.
            const auto& node = *vector.node((parameter - 170) / 2);
            const bool x = parameter % 2 == 0;
            const float size = x ? node.frame().getWidth() : node.frame().getHeight();
            const float side = x ? vector.squareWidth() : vector.squareHeight();
            const float at = x ? node.center().x : node.center().y;
            // Undoes the placing of the node. Its centre travels from half its size to the side
            // less half its size, so with a side of 264 and a size of 10, a centre at 11 gives 6 /
            // 254 * 127 = 3.
            return juce::roundToInt((at - size / 2) / (side - size) * 127.0f) == value;
        }
        if (receiver == "setMixerEnvTime")
            return vector.envTimeLabel(parameter - 180)->text() == VorthelVSVectorPanel::timeLabelText(value);
        if (receiver == "setLoop")
            return (parameter == 186 ? vector.loop() : vector.repeat()) == value;
        return false;
    };

    for (const auto& route : routes)
        for (int parameter : route.parameters)
        {
            // The value must not be 0, which the envelope editor's record cannot tell from nothing
            // received, and on the vector page it must differ from what is already shown, or no
            // change would be seen.
            const int value = parameter == 5 ? 7 : 3; // 7 is a wave's value
            const auto vectorBefore = vectorState();
            echoParameter(parameter, value);
            // Finds the first vector receiver of the route, which is enough as long as a route
            // lists no more than one.
            const auto vectorRoute =
                std::find_if(route.receivers.begin(), route.receivers.end(),
                             [](const PageReceiver& l) { return l.page == PageReceiver::vector; });
            const bool vectorListed = vectorRoute != route.receivers.end();
            // Works both ways: a listed parameter must change the page, and an unlisted one must
            // leave all of it alone.
            EXPECT_EQ(vectorState() != vectorBefore, vectorListed)
                << "vector page for parameter " << parameter;
            if (vectorListed)
            {
                EXPECT_TRUE(vectorShows(vectorRoute->receiver, parameter, value))
                    << vectorRoute->receiver << " for parameter " << parameter;
            }
            for (const auto& r : allPageReceivers)
            {
                if (r.page == PageReceiver::vector)
                    continue;
                // Page and name must both match. One side is made a String so that the texts are
                // compared and not the pointers.
                const bool listed =
                    std::any_of(route.receivers.begin(), route.receivers.end(),
                                [&](const PageReceiver& l)
                                { return l.page == r.page && juce::String(l.receiver) == r.receiver; });
                const auto got = received(r, parameter);
                EXPECT_EQ(got.count, listed ? 1 : 0) << r.receiver << " for parameter " << parameter;
                if (listed)
                {
                    EXPECT_EQ(got.value, value) << r.receiver << " for parameter " << parameter;
                }
            }
        }
}

TEST_F(SynthPanelTest, MatrixRoutingEchoesArriveWithTheirWholeMask)
{
    auto& synth = loaded();
    // Controllers 70 to 77 on channel 2 are parameters 198 to 205. The value 0x4001 is 16385, too
    // large for 7 or even 14 bits, so it survives only if the mask is carried whole. Adding the
    // line number makes the eight values distinct.
    for (int line = 0; line < 8; ++line)
        echo(MidiMessage::extendedControllerEvent(2, 70 + line, 0x4001u + std::uint32_t(line)));
    // Read after all eight are sent, so a line that overwrote another's mask would show.
    for (int line = 0; line < 8; ++line)
    {
        const auto got = synth.matrixPanel()->received("setMatrixSelections", 198 + line);
        EXPECT_EQ(got.count, 1) << line;
        EXPECT_EQ(got.value, 0x4001 + line) << line;
    }
}

TEST_F(SynthPanelTest, AWaveValueNoWaveHasShowsTheNextWaveAndWaveZeroStays)
{
    auto& synth = loaded();
    struct Case
    {
        int parameter, echoed, shownValue, shownWave;
        const char* name;
    };
    // Value 4 is shown as 5, which is wave 3, and 124 as 125, which is wave 93; 0 and 127 are
    // waves' own values and stay.
    const Case cases[] = {
        { 5, 4, 5, 3, "vs1" },    // 4 belongs to no wave
        { 8, 0, 0, 0, "cosine" }, // wave 0 is no multiple-of-four case
        { 11, 127, 127, 95, "noise" },
        { 14, 124, 125, 93, "bell partials 2" },
    };
    for (const auto& c : cases)
    {
        echoParameter(c.parameter, c.echoed);
        // The picker and the vector page's button are separate views of the same echo, and both
        // have to show the corrected wave.
        auto* picker = synth.getOscForSignal(c.parameter);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->currentWave(), c.shownWave) << c.parameter;
        EXPECT_EQ(picker->currentWaveName(), c.name) << c.parameter;
        EXPECT_EQ(synth.vectorPanel()->oscWaveSelectButton((c.parameter - 5) / 3)->currentTitle(),
                  synth.oscNameList()[synth.oscFromMidi(c.shownValue)])
            << c.parameter;
    }
}

TEST_F(SynthPanelTest, SelectorEchoesAreShownRaw)
{
    auto& synth = loaded();
    // Controller 63 on channel 2 is parameter 191. Its value is the mode's index and is not scaled
    // by 127.
    for (int mode = 0; mode < 5; ++mode)
    {
        echo(MidiMessage::controllerEvent(2, 191 - 128, mode));
        EXPECT_EQ(synth.currentPolyphonyOption(), mode);
    }
    echo(MidiMessage::controllerEvent(2, 191 - 128, 127)); // no such mode: the last one stays
    EXPECT_EQ(synth.currentPolyphonyOption(), 4);

    echoParameter(166, 6);
    EXPECT_EQ(synth.envelopeEditor()->filterLoop(), 6);
    echoParameter(169, 7);
    EXPECT_EQ(synth.envelopeEditor()->ampRepeat(), 7);
    echoParameter(187, 7);
    EXPECT_EQ(synth.vectorPanel()->repeat(), 7);
    EXPECT_EQ(synth.vectorPanel()->repeatMenuButton()->currentTitle(), "7");
}

// The MIDI light and the motion sensor ---------------------------------------------------------------------

TEST_F(SynthPanelTest, TheMidiLightGoesOutAFifthOfASecondAfterTheLastMessage)
{
    auto& synth = loaded();
    synth.flashMidiLED();
    EXPECT_TRUE(synth.isMidiLEDLit());
    clock.advance(0.15);
    synth.flashMidiLED(); // the turn-off waits again
    // 0.30 s after the first flash but 0.15 s after the second, so the light is still on because
    // the second flash restarted the wait. The next step makes it 0.21 s, past the 0.2 s limit.
    clock.advance(0.15);
    EXPECT_TRUE(synth.isMidiLEDLit());
    clock.advance(0.06);
    EXPECT_FALSE(synth.isMidiLEDLit());
    // The flag and the status view are checked separately, as the view is what the user sees.
    ASSERT_NE(synth.midiStatus(), nullptr);
    EXPECT_FALSE(synth.midiStatus()->isHighlighted());
}

TEST_F(SynthPanelTest, WithoutAMotionSensorBothMotionParametersRestInTheMiddleSetOnce)
{
    auto& synth = loaded();
    // Ten steps of 0.02 s give a poll that kept running many chances to set the parameters again.
    for (int poll = 0; poll < 10; ++poll)
        clock.advance(0.02);
    // Said once, the poll has nothing more to tell: no timer keeps waking the program for it.
    EXPECT_FALSE(synth.isMotionPollRunning());
    std::vector<std::pair<int, float>> motion;
    // Loading may set other parameters as well, so just the two motion ones are compared.
    for (const auto& set : machine->parametersSet)
        if (set.first == 196 || set.first == 197)
            motion.push_back(set);
    // The comparison fixes the order, 196 before 197, and allows each of them once.
    EXPECT_EQ(motion, (std::vector<std::pair<int, float>>{ { 196, 0.5f }, { 197, 0.5f } }));
}

TEST_F(SynthPanelTest, LearnedBindingsTurnTheirControlAndPlayTheirNotes)
{
    auto& synth = loaded();
    auto* volume = dynamic_cast<KUIControl*>(onlyControl(synth, 106, 1));
    MidiLearnTarget knobBinding;
    knobBinding.controlType = MidiTarget::controllerType;
    knobBinding.control = volume;
    synth.learnDelegate().midiLearnTargetDidReceiveMidi(knobBinding, MidiMessage::controllerEvent(1, 20, 127),
                                                        "Keys");
    EXPECT_FLOAT_EQ(volume->value(), 1.0f);
    // The incoming controller 20 is just the trigger: what goes out is the knob's own controller
    // 106 with the new value.
    EXPECT_EQ(controllersPosted(machine->posted), (std::vector<Sent>{ { 1, 106, 127 } }));

    machine->posted.clear();
    MidiLearnTarget keyBinding;
    keyBinding.controlType = MidiTarget::noteOnType;
    // A note binding points at the whole keyboard, and the key is found from the note in the
    // message.
    keyBinding.control = synth.keyboard();
    synth.learnDelegate().midiLearnTargetDidReceiveMidi(keyBinding,
                                                        MidiMessage::noteOn(2, 60, std::uint8_t(90)), "Keys");
    ASSERT_EQ(machine->posted.size(), 1u);
    EXPECT_TRUE(machine->posted[0].isNoteOn());
    // With 73 keys from 24 the centre is 24 + 36 = 60, so the shift that moved 60 to 48 on the
    // smaller keyboard is 0 here.
    EXPECT_EQ(machine->posted[0].getNoteNumber(), 60); // keys 24 to 96: middle C stays middle C
    EXPECT_EQ(machine->posted[0].getChannel(), 2);
}

TEST_F(SynthPanelTest, TheLoadButtonOpensAndClosesThePresetBrowser)
{
    auto& synth = loaded();
    auto* browser = synth.presetBrowserPopover();
    ASSERT_NE(browser, nullptr);
    // The same call opens and closes the browser, depending on whether it is showing.
    synth.loadPresetPressed();
    EXPECT_TRUE(browser->isVisible());
    synth.loadPresetPressed();
    EXPECT_FALSE(browser->isVisible());
}

// Engine and panel together ---------------------------------------------------------------------------------

TEST_F(SynthPanelTest, WhatThePanelPostsReachesTheInstrumentAndItsEchoComesBackToTheControls)
{
    auto& synth = loaded();

    startRendering();
    // A fatal check inside a helper ends just the helper, so the test has to ask for it here
    // before going on without a running engine.
    ASSERT_FALSE(HasFatalFailure());

    auto* glide = dynamic_cast<KUIControl*>(onlyControl(synth, 102, 1));
    ASSERT_NE(glide, nullptr);
    glide->setValue(0.5f); // sends 64; the knob shows 64 / 127 once the engine has taken it
    // Still exactly 0.5, because the rounded value comes back only with the render below; then it
    // becomes 64 / 127, about 0.504.
    EXPECT_FLOAT_EQ(glide->value(), 0.5f);
    render();
    EXPECT_NEAR(machine->getParameter(102), 64.0f / 127.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ(glide->value(), 64.0f / 127.0f);

    // The play-mode menu's choice comes back as the raw mode.
    synth.mainPanel()->postController(63, 2, 2);
    render();
    EXPECT_EQ(synth.currentPolyphonyOption(), 2);

    // An LFO wave comes back raw too and sets its knob's position.
    auto* lfo = synth.mainPanel()->lfo1WaveKnob();
    lfo->setValue(0.75f);
    // Moves the knob away without posting anything. If it then stands at 0.75 after the render,
    // that can come from the echo of the earlier message alone.
    lfo->setValueNoEvent(0.0f);
    render();
    EXPECT_FLOAT_EQ(lfo->value(), 0.75f);
}

} // namespace
} // namespace orvane
