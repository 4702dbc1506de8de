/*
 * Runs the root controller's editing steps (cabling, deleting, undo, redo and adding) on machine
 * views, an audio graph and a history working together. EditingRoot supplies a PatchMachine and a
 * StereoMachine for each class it knows, while PlacingSurface hands out positions and links jacks.
 * Tests then compare records that have to agree: the graph's connections as links() gives them,
 * the connectedTo of the jacks, and the history's entries. Machines are found by surface position,
 * because undoing a deletion makes a new object.
 */
#include "app/orvaneViewController.h"
#include "engine/MachineAudioProcessor.h"
#include "host/HistoryItem.h"
#include "host/HistoryManager.h"
#include "host/MachineViewController.h"
#include "host/MachineViewPictures.h"
#include "host/OVDeviceManager.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace orvane
{
namespace
{

using Port = OVMachinePortView;
using Keys = orvaneViewController::RecordKeys;

/** A panel with two stereo inputs and one output, a setting of its own and its class's catalogue name. */
class PatchMachine final : public MachineViewController
{
public:
    PatchMachine(int bufferSize, juce::String className)
        : MachineViewController(bufferSize), kind(std::move(className))
    {
    }

    juce::String machineClassName() const override { return kind; }
    // Makes the master output the one machine that others cable themselves to, which the test of a
    // dropped machine relies on.
    bool isAutoRouteDefault() const override { return kind == orvaneViewController::masterOutputClassName; }
    // Only inputs 0 and 1 exist, and the lookup is dereferenced unchecked.
    Port& in(int number) { return *machineView()->getPort(number, Port::input); }
    Port& out0() { return *machineView()->getPort(0, Port::output); }

    // Adds colour to the base class's dictionary, so a test can see whether a panel's own settings
    // survive a deletion and its undo.
    juce::var getDict() const override
    {
        auto dict = MachineViewController::getDict();
        dict.getDynamicObject()->setProperty("colour", colour);
        return dict;
    }
    void setDict(const juce::var& dict) override
    {
        MachineViewController::setDict(dict);
        // A dictionary without a colour leaves the present one as it is.
        colour = dict.getProperty("colour", colour);
    }

    int colour = 0;

protected:
    void loadView() override
    {
        auto machine = std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200));
        machine->addPort(Port::tagFor(Port::input, 0), { 0, 0, 30, 30 });
        machine->addPort(Port::tagFor(Port::input, 1), { 0, 40, 30, 30 });
        machine->addPort(Port::tagFor(Port::output, 0), { 170, 0, 30, 30 });
        setView(std::move(machine));
    }

private:
    juce::String kind;
};

struct StereoMachine final : MachineAudioProcessor
{
    // A stereo jack n uses channels 2n and 2n + 1. Four input channels therefore serve jacks 0 and
    // 1, while two serve jack 0 only.
    explicit StereoMachine(int inputs = 4) { setPlayConfigDetails(inputs, 2, 44100.0, 1024); }
};

/** A surface of a few positions that links jacks as the real one does. */
struct PlacingSurface final : MachineSurface
{
    void addRoute(Port& from, Port& to) override
    {
        from.setConnectedTo(&to);
        to.setConnectedTo(&from);
        // Counts up only, as removeRoute takes nothing off; a test with earlier cables has to
        // compare differences.
        ++cablesDrawn;
    }
    void removeRoute(Port& from, Port& to) override
    {
        from.setConnectedTo(nullptr);
        to.setConnectedTo(nullptr);
    }
    void willSleep() override {}

    bool placeMachine(OVMachineView& machine, int position) override
    {
        // Refuses a position out of range or held by a view that still exists.
        if (position < 0 || position >= capacity || occupant(position) != nullptr)
            return false;
        // occupant searches by the position stored in the view, so this line is what marks the
        // place as taken.
        machine.setSurfacePosition(position);
        placed.push_back(&machine);
        return true;
    }
    int placeMachine(OVMachineView& machine) override
    {
        // Tries positions from 0 upwards, so the lowest free one wins; with 0 and 1 taken the
        // result is 2. A full surface gives -1.
        for (int position = 0; position < capacity; ++position)
            if (placeMachine(machine, position))
                return position;
        return -1;
    }
    OVMachineView* occupant(int position)
    {
        // Views of removed machines are gone with their panels.
        for (const auto& machine : placed)
            if (machine != nullptr && machine->surfacePosition() == position)
                return machine.getComponent();
        return nullptr;
    }

    int capacity = 8;
    int cablesDrawn = 0;
    // Entries are not removed when a machine goes. The SafePointer turns null with its view, which
    // frees the position again; a plain pointer would dangle.
    std::vector<juce::Component::SafePointer<OVMachineView>> placed;
};

// The Narrow class has no entry here and is known only to the registry in EditingRoot. The name
// "Tone Bank" has a space that its class name lacks, which the test of names needs.
const char* const catalogueText = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><array/>
<array>
<dict><key>kDeviceNameKey</key><string>Tone Bank</string><key>kDeviceClassKey</key><string>ToneBank</string>
<key>kDeviceTypeKey</key><integer>1</integer></dict>
<dict><key>kDeviceNameKey</key><string>Echo</string><key>kDeviceClassKey</key><string>Echo</string>
<key>kDeviceTypeKey</key><integer>1</integer></dict>
</array>
<array/><array/>
<array><dict><key>kDeviceNameKey</key><string>Main Out</string>
<key>kDeviceClassKey</key><string>MasterOutputController</string><key>kDeviceTypeKey</key><integer>4</integer></dict></array>
</array></plist>)";

/** A root controller whose registry makes patch machines of the listed classes only. */
class EditingRoot final : public orvaneViewController
{
public:
    static constexpr const char* narrowClassName = "Narrow";
    explicit EditingRoot(OVDeviceManager& catalogue) : orvaneViewController(catalogue) {}

    std::optional<MachineClass> machineClassNamed(const juce::String& className) override
    {
        static const juce::StringArray registry{ "ToneBank", "Echo", narrowClassName, masterOutputClassName };
        // An unknown name gives an empty optional, which is how the tests ask for a machine that
        // cannot be made.
        if (!registry.contains(className))
            return std::nullopt;
        // The narrow machine shows a second input jack its processor has no channels for.
        const int inputs = className == narrowClassName ? 2 : 4;
        // The maker is called after this function has returned, so it captures className and
        // inputs by value.
        return MachineClass{ className, [className, inputs](int bufferSize)
                             {
                                 return MachineClass::Parts{ std::make_unique<PatchMachine>(bufferSize,
                                                                                            className),
                                                             std::make_unique<StereoMachine>(inputs) };
                             } };
    }
};

class MachineEditing : public ::testing::Test
{
protected:
    MachineEditing()
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        root.setSurface(surface);
        root.setHistory(history);
    }
    // Runs before the members are destroyed, so animations end while the clock, the surface and
    // the root still exist.
    ~MachineEditing() override { platform::ui::Animator::finishAll(); }

    // Adds a machine without a history entry, so that the tests count only the steps they are
    // about. The class must be in the registry, as the optional is dereferenced unchecked, and the
    // view must be loaded before there is a machine view to place.
    PatchMachine& add(const juce::String& className, int position)
    {
        auto& panel = static_cast<PatchMachine&>(root.addMachineOfClass(*root.machineClassNamed(className)));
        panel.view();
        EXPECT_TRUE(surface.placeMachine(*panel.machineView(), position));
        return panel;
    }
    // Gives null when no machine has that position. The cast holds because the registry makes no
    // panels but PatchMachine.
    PatchMachine* at(int position)
    {
        return static_cast<PatchMachine*>(root.getMachineWithSurfacePosition(position));
    }

    /** The graph's own connections, with each node named by its machine's surface position. */
    using Link = std::tuple<int, int, int, int>;
    std::set<Link> links()
    {
        // The graph knows its nodes by uid, and a restored machine need not get its old one back.
        // Surface positions stay the same, so sets taken before and after an undo can be compared.
        std::map<juce::uint32, int> positions;
        for (const auto& panel : root.machines())
            if (panel->node() != nullptr)
                positions[panel->node()->nodeID.uid] = panel->surfacePosition();
        std::set<Link> result;
        for (const auto& c : root.graph().getConnections())
            result.insert({ positions[c.source.nodeID.uid], c.source.channelIndex,
                            positions[c.destination.nodeID.uid], c.destination.channelIndex });
        return result;
    }
    /** Both channels of a cable from one position's output 0 to another's input. */
    static std::set<Link> cable(int from, int to, int input = 0)
    {
        // cable(0, 3, 1) gives { 0, 0, 3, 2 } and { 0, 1, 3, 3 }: the left and right channels of
        // output 0 go to channels 2 and 3, which belong to input jack 1.
        return { { from, 0, to, 2 * input }, { from, 1, to, 2 * input + 1 } };
    }
    static std::set<Link> join(std::initializer_list<std::set<Link>> parts)
    {
        std::set<Link> all;
        for (const auto& part : parts)
            all.insert(part.begin(), part.end());
        return all;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    std::unique_ptr<OVDeviceManager> catalogue = OVDeviceManager::fromText(catalogueText);
    PlacingSurface surface;
    HistoryManager history;
    // Declared last, so it is built once the clocks, catalogue, surface and history exist, and
    // destroyed while they still do.
    EditingRoot root{ *catalogue };
};

//==============================================================================
// Wiring

TEST_F(MachineEditing, AConnectionTheGraphRefusesDrawsNoCableAndMarksNothing)
{
    auto& a = add("ToneBank", 0);
    auto& narrow = add(EditingRoot::narrowClassName, 1);

    // Jack 1 needs input channels 2 and 3, but this processor has only 0 and 1, so the graph turns
    // the connection down.
    root.connectPorts(a.out0(), narrow.in(1));

    EXPECT_EQ(links(), std::set<Link>());
    EXPECT_EQ(surface.cablesDrawn, 0);
    EXPECT_EQ(a.out0().connectedTo(), nullptr);
    EXPECT_EQ(narrow.in(1).connectedTo(), nullptr);
    // The sending side must be unmarked as well; marking it before the graph has agreed would
    // leave the output looking connected with no cable on it.
    for (int channel : { 0, 1 })
        EXPECT_FALSE(a.audioProcessor()->isChannelConnected(orvaneViewController::sendingSide, channel));

    // The jack the processor has is wired as usual.
    root.connectPorts(a.out0(), narrow.in(0));
    EXPECT_EQ(links(), cable(0, 1));
    EXPECT_EQ(surface.cablesDrawn, 1);
    EXPECT_EQ(narrow.in(0).connectedTo(), &a.out0());
}

//==============================================================================
// Deleting closes the chain

TEST_F(MachineEditing, DeletingTheMiddleMachineJoinsItsNeighbours)
{
    auto& a = add("ToneBank", 0);
    auto& x = add("Echo", 1);
    auto& b = add("Echo", 2);
    root.connectPorts(a.out0(), x.in(0));
    root.connectPorts(x.out0(), b.in(0));

    root.removeMachine(x, true);

    // The output that fed x now goes to the input that x fed.
    EXPECT_EQ(links(), cable(0, 2));
    EXPECT_EQ(a.out0().connectedTo(), &b.in(0));
    EXPECT_EQ(root.machines().size(), 2u);
    ASSERT_EQ(history.getItemCount(), 1);
    EXPECT_EQ(history.getItem(0)->displayName(), "Delete ECHO");
}

TEST_F(MachineEditing, ClosingTheChainMakesNoLoopAndNoSecondCable)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> cables; // from position's output 0 to position's input (pos, input)
        // inputs[i] is the jack number at the receiving end of cables[i], so both lists have the
        // same length.
        std::vector<int> inputs;
        std::set<Link> after;
    };
    // Position 1 is always the machine that goes.
    const std::vector<Case> cases{
        { "a machine feeding and fed by the one going is not wired to itself",
          { { 0, 1 }, { 1, 0 } },
          { 0, 1 },
          {} },
        { "a machine going with only an output closes nothing", { { 1, 2 } }, { 0 }, {} },
        { "the last of two feeds closes the chain",
          { { 0, 1 }, { 2, 1 }, { 1, 3 } },
          { 0, 1, 0 },
          cable(2, 3) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        history.clear();
        // The cases share one fixture, so the machines of the case before are removed to free
        // positions 0 to 3.
        while (!root.machines().empty())
            root.removeMachine(*root.machines().back(), false);
        for (int position = 0; position < 4; ++position)
            add("Echo", position);
        for (size_t i = 0; i < c.cables.size(); ++i)
            root.connectPorts(at(c.cables[i].first)->out0(), at(c.cables[i].second)->in(c.inputs[i]));

        // The cables laid for the case are already in the count, so only its growth from here on
        // is checked. A cable is two links: the last case expects 2 links and thus 1 new cable,
        // the others none.
        const int drawn = surface.cablesDrawn;
        root.removeMachine(*at(1), true);

        // In the first case position 0 is on both sides of the machine that goes, and closing the
        // chain would wire it to itself. In the last, positions 0 and 2 both feed position 1,
        // which feeds one input of position 3; that jack takes one cable, so only position 2 is
        // joined to it.
        EXPECT_EQ(links(), c.after);
        EXPECT_EQ(surface.cablesDrawn - drawn, int(c.after.size() / 2));
        for (int position : { 0, 2, 3 })
            for (auto* port : at(position)->machineView()->ports())
            {
                if (port->connectedTo() != nullptr)
                {
                    EXPECT_NE(port->connectedTo()->machine(), port->machine());
                }
            }
    }
}

//==============================================================================
// Undo and redo of a deletion

TEST_F(MachineEditing, UndoingADeletionBringsBackSettingsSequencesAndCables)
{
    auto& a = add("ToneBank", 0);
    // Position 5 is deliberately not the first free one. Once x is gone that would be 1, so a
    // restore that ignored the recorded position would be noticed.
    auto& x = add("Echo", 5);
    auto& b = add("Echo", 2);
    root.connectPorts(a.out0(), x.in(0));
    root.connectPorts(x.out0(), b.in(0));
    x.colour = 7;
    auto& loop = x.audioProcessor()->getSequence(0);
    loop.notes.addNotePair(MidiMessage::noteOn(1, 64, std::uint8_t(100)).withTimeStamp(0),
                           MidiMessage::noteOff(1, 64).withTimeStamp(240));
    const auto wired = links();
    const auto notes = x.getDataForAllSequences();

    root.removeMachine(x, true);
    // The state with the chain closed, which the redo further down has to reach again.
    const auto closed = links();
    // -1 stands before the first entry, so the deletion is undone; going to 0 redoes it.
    history.setCurrentItem(-1);

    // x refers to a panel destroyed by the deletion, so the restored machine has to be fetched by
    // its position.
    auto* back = at(5);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->machineClassName(), "Echo");
    EXPECT_EQ(back->colour, 7);
    // The note pair counts as two events, its note on and its note off.
    EXPECT_EQ(back->audioProcessor()->getSequence(0).notes.getNumEvents(), 2);
    EXPECT_EQ(links(), wired);
    EXPECT_EQ(a.out0().connectedTo(), &back->in(0));
    EXPECT_EQ(b.in(0).connectedTo(), &back->out0());

    // Undo and redo alternate as often as the user likes.
    history.setCurrentItem(0);
    EXPECT_EQ(at(5), nullptr);
    // Redoing must join the neighbours again, not just take the machine away.
    EXPECT_EQ(links(), closed);
    history.setCurrentItem(-1);
    EXPECT_EQ(links(), wired);
    EXPECT_EQ(history.getItemCount(), 1);
}

/** An entry as a deletion records it, with what the test puts in. */
std::shared_ptr<HistoryItem> deletionEntry(orvaneViewController& root, const juce::String& className,
                                           int position, juce::Array<juce::var> routes)
{
    // Undoing a deletion means adding the machine, so redoMachineAdd takes the undo place and
    // undoMachineAdd the redo place.
    auto entry =
        HistoryItem::itemWithName("Delete", &root, &historyAction<&orvaneViewController::redoMachineAdd>,
                                  &historyAction<&orvaneViewController::undoMachineAdd>, true);
    // A DynamicObject is reference counted; the var made from it below keeps it alive, so it is
    // not deleted here.
    auto* record = new juce::DynamicObject();
    record->setProperty(Keys::machineClass, className);
    record->setProperty(Keys::surfacePosition, position);
    record->setProperty(Keys::routes, routes);
    entry->setUserInfo(juce::var(record));
    return entry;
}

// Describes one cable by positions and jack numbers: route(0, 0, 3, 1) runs from output 0 of the
// machine at 0 to input 1 of the machine at 3.
juce::var route(int from, int fromPort, int to, int toPort)
{
    auto* record = new juce::DynamicObject();
    record->setProperty(Keys::fromSurfacePosition, from);
    record->setProperty(Keys::fromPortNumber, fromPort);
    record->setProperty(Keys::toSurfacePosition, to);
    record->setProperty(Keys::toPortNumber, toPort);
    return juce::var(record);
}

TEST_F(MachineEditing, ARecordNamingAClassOutsideTheRegistryRestoresNothing)
{
    add("ToneBank", 0);
    // The last name is a real panel class, yet it is refused too, since only the registry decides
    // what a record may create.
    for (const char* className : { "NoSuchMachine", "", "MachineViewController" })
    {
        SCOPED_TRACE(className);
        auto entry = deletionEntry(root, className, 3, {});
        entry->performUndo();
        EXPECT_EQ(root.machines().size(), 1u);
        EXPECT_EQ(at(3), nullptr);
    }
}

TEST_F(MachineEditing, RestoredCablesToMissingMachinesOrJacksAreLeftOut)
{
    auto& a = add("ToneBank", 0);
    auto& b = add("Echo", 2);
    juce::Array<juce::var> routes{
        route(6, 0, 3, 0), // no machine at 6
        route(0, 4, 3, 0), // no output 4 on the machine at 0
        route(3, 0, 2, 9), // no input 9 on the machine at 2
        route(0, 0, 3, 1), // whole
        route(3, 0, 2, 0), // whole
        route(3, 0, 3, 1), // the machine onto itself, which would take both jacks from the others
    };
    // Position 3 is empty until the undo adds the machine, so routes that name it can be resolved
    // only after it has been placed.
    auto entry = deletionEntry(root, "Echo", 3, routes);
    entry->performUndo();

    ASSERT_NE(at(3), nullptr);
    // Two of the six routes remain. Each broken one is skipped by itself and does not stop those
    // after it.
    EXPECT_EQ(links(), join({ cable(0, 3, 1), cable(3, 2) }));
    EXPECT_EQ(a.out0().connectedTo(), &at(3)->in(1));
    EXPECT_EQ(b.in(0).connectedTo(), &at(3)->out0());
}

//==============================================================================
// Adding from the picker

TEST_F(MachineEditing, ATapPutsTheMachineAtTheFirstFreePositionAndUndoTakesItAway)
{
    add("ToneBank", 0);
    add("ToneBank", 1);
    auto* added = root.addMachineFromStoreOfClass("Echo");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->surfacePosition(), 2);
    ASSERT_EQ(history.getItemCount(), 1);
    EXPECT_EQ(history.getItem(0)->displayName(), "Add ECHO");

    // The undo takes the new machine away through the same root that records deletions, so it has
    // to do so without adding an entry of its own.
    history.setCurrentItem(-1);
    EXPECT_EQ(at(2), nullptr);
    EXPECT_EQ(history.getItemCount(), 1) << "undoing an addition records no deletion";
    history.setCurrentItem(0);
    ASSERT_NE(at(2), nullptr);
    EXPECT_EQ(at(2)->machineClassName(), "Echo");
}

TEST_F(MachineEditing, ATapWithEveryPositionTakenAddsNothing)
{
    surface.capacity = 2;
    add("ToneBank", 0);
    add("ToneBank", 1);
    // Both refusals, no free place and an unknown class, must leave neither a panel nor a history
    // entry behind.
    EXPECT_EQ(root.addMachineFromStoreOfClass("Echo"), nullptr);
    EXPECT_EQ(root.addMachineFromStoreOfClass("NoSuchMachine"), nullptr);
    EXPECT_EQ(root.machines().size(), 2u);
    EXPECT_EQ(history.getItemCount(), 0);
}

TEST_F(MachineEditing, ADroppedMachineIsCabledAndItsRedoBringsTheCablesBack)
{
    // The master is a default machine with a free input, so the drop cables the new machine to it
    // without the test calling connectPorts.
    auto& master = add(orvaneViewController::masterOutputClassName, 0);
    auto* dropped = root.addDroppedMachine("ToneBank", 4, nullptr);
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(root.isLoading(*dropped));
    const auto wired = links();
    ASSERT_EQ(master.in(0).connectedTo(), &static_cast<PatchMachine*>(dropped)->out0());

    history.setCurrentItem(-1);
    EXPECT_EQ(at(4), nullptr);
    // The far end has to be cleared too, or the master's jack would keep pointing at a port that
    // was destroyed.
    EXPECT_EQ(master.in(0).connectedTo(), nullptr);
    history.setCurrentItem(0);
    // The cables return with the redo, matched by position and channel, although the machine at 4
    // is a new object.
    EXPECT_EQ(links(), wired);
}

//==============================================================================
// Names

TEST_F(MachineEditing, InterestingNamesLeaveOutTheMasterAndLoseTheirSpaces)
{
    add(orvaneViewController::masterOutputClassName, 0);
    add("ToneBank", 1);
    add("Echo", 2);
    EXPECT_EQ(root.interestingDeviceNames(), juce::StringArray({ "TONEBANK", "ECHO" }));
}

} // namespace
} // namespace orvane
