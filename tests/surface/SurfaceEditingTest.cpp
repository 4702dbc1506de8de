/*
 * Checks editing on the machine surface: pulling cables between jacks, carrying machines to
 * another place or to the trash, and getting around by zoom, swipe, tap and pinch. Table joins a
 * root controller, a surface and a history; tests feed touches to the surface or call its methods,
 * then compare the audio graph's connections, the drawn cables and the history records, which have
 * to agree. Undo and redo are done by setting the history's current item, where -1 lies before the
 * first record and i is the state after record i. Animations are run to their end before positions
 * that depend on them are read.
 */
#include "surface/OVSurfaceView.h"

#include "app/orvaneViewController.h"
#include "host/HistoryManager.h"
#include "host/MachineViewController.h"
#include "host/MachineViewPictures.h"
#include "host/OVDeviceManager.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "host/OVSurfaceViewDelegate.h"
#include "platform/Clock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/Touch.h"
#include "sequencer/TransportBarPictures.h"
#include "sequencer/TransportBarViewController.h"
#include "surface/SurfacePictures.h"
#include "surface/SurfacePlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::Animator;
using platform::ui::ImageLibrary;
using platform::ui::SwipeRecognizer;
using platform::ui::Touch;
using platform::ui::View;
using Port = OVMachinePortView;
using Rect = juce::Rectangle<float>;
using State = platform::ui::GestureRecognizer::State;

/** A panel of a named class whose view is a quarter machine: an input on its top edge, an output below. */
class QuarterPanel final : public MachineViewController
{
public:
    // view() is called from this constructor and not left to the base class, because loadView of
    // this class can be reached by virtual dispatch only once the base is built. classId is
    // already set by then.
    QuarterPanel(int bufferSize, juce::String className)
        : MachineViewController(bufferSize), classId(std::move(className))
    {
        view();
    }
    juce::String machineClassName() const override { return classId; }

protected:
    void loadView() override
    {
        auto machine = std::make_unique<OVMachineView>();
        machine->setType(3);
        // The input's rectangle runs from y = -25 to 25, so its centre (234, 0) lies exactly on
        // the top edge and half of the jack stands outside the machine. The output is centred at
        // (234, 310).
        machine->addPort(Port::tagFor(Port::input, 0), { 209, -25, 50, 50 });
        machine->addPort(Port::tagFor(Port::output, 0), { 209, 285, 50, 50 });
        setView(std::move(machine));
    }

private:
    juce::String classId;
};

/** A panel larger than a screen, as the synthesizer's is: shown shrunk into the screen it takes. */
class WidePanel final : public MachineViewController
{
public:
    explicit WidePanel(int bufferSize) : MachineViewController(bufferSize) { view(); }
    juce::String machineClassName() const override { return "Wide"; }

protected:
    void loadView() override
    {
        auto machine = std::make_unique<OVMachineView>();
        machine->setType(OVMachineView::synthesizerType);
        // This panel has one output and no input, so Table::in must not be used on it; the tests
        // with wide panels only place and carry them.
        machine->addPort(Port::tagFor(Port::output, 0), { 480, 700, 50, 50 });
        setView(std::move(machine));
    }
};

// The graph accepts a connection only between channels that exist, so the processor declares two
// inputs and two outputs. Without them a drop between two jacks could not lead to a connection.
struct StereoMachine final : MachineAudioProcessor
{
    StereoMachine() { setPlayConfigDetails(2, 2, 44100.0, 1024); }
};

/** Alpha, Beta and Gamma; the one named never leaves the table. */
juce::String catalogueText(const juce::String& neverDeleted = {})
{
    // The outer array holds one group, and the inner one holds a dictionary for each machine. Name
    // and class are the same text, which matches the class names that Table gives its panels.
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><array>";
    for (const auto* name : { "Alpha", "Beta", "Gamma" })
        text << "<dict><key>kDeviceNameKey</key><string>" << name
             << "</string><key>kDeviceClassKey</key><string>" << name
             << "</string><key>kDeviceTypeKey</key><integer>0</integer>"
             << (neverDeleted == name ? "<key>kDeviceIsNeverDeleteKey</key><true/>" : "") << "</dict>";
    return text + "</array></array></plist>";
}

// Sets up what the surface tests share: a running JUCE, time that moves only by hand, and the
// pictures for machines and surface. A test that shows the transport bar registers the bar's
// pictures itself.
struct SurfaceEditing : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    // Built on the toolkit clock's own time, so the platform's time and the toolkit's time advance
    // together. It must be declared after clock.
    platform::ScopedClock scopedTime{ clock.time() };

    // The members are built before this body runs, so JUCE is already up when the pictures are
    // registered.
    SurfaceEditing()
    {
        registerMachineViewPictures(ImageLibrary::shared());
        registerSurfacePictures(ImageLibrary::shared());
    }
    // Ends running animations before the scoped clocks and JUCE are taken down.
    ~SurfaceEditing() override { Animator::finishAll(); }
};

/** A root controller and its surface with three machines: Alpha at position 0, Beta at 1 (the same screen)
    and Gamma at 4 (the next screen), every move and cable recorded in a history of its own. */
struct Table
{
    // The declaration order is also the order of construction: root needs the catalogue and the
    // surface needs root. Destruction runs backwards, so the surface goes before the controller it
    // refers to.
    std::unique_ptr<OVDeviceManager> catalogue;
    orvaneViewController root{ *catalogue };
    HistoryManager history;
    OVSurfaceView surface{ root };
    // These three are borrowed: the controller's machine list holds the panels. After
    // removeMachine or a drop on the trash, the pointer may be compared but not followed.
    MachineViewController* alpha;
    MachineViewController* beta;
    MachineViewController* gamma;

    // The parameter hides the member of the same name, so fromText receives the text. The
    // initialiser of root above still sees the member, which is filled first.
    explicit Table(const juce::String& catalogue = catalogueText())
        : catalogue(OVDeviceManager::fromText(catalogue))
    {
        surface.setHistoryManager(history);
        alpha = &add("Alpha", 0);
        beta = &add("Beta", 1);
        gamma = &add("Gamma", 4);
    }
    // Clears the surface while the controller and its machine views still exist, since members are
    // destroyed only after this body.
    ~Table() { surface.clear(); }

    // Creates the panel and its processor through the controller, then puts the view at a fixed
    // position. Placing leaves no history record, so tests start counting from 0.
    MachineViewController& add(const juce::String& name, int position)
    {
        // The name is captured by value, so the factory does not depend on the caller's string
        // still being there when it is called.
        const MachineClass kind{ name, [name](int bufferSize)
                                 {
                                     return MachineClass::Parts{ std::make_unique<QuarterPanel>(bufferSize,
                                                                                                name),
                                                                 std::make_unique<StereoMachine>() };
                                 } };
        auto& panel = root.addMachineOfClass(kind);
        surface.placeMachine(*panel.machineView(), position);
        return panel;
    }

    // Finds the jack by index 0 and kind, and follows the pointer unchecked. A test that changes a
    // jack's tag has to take its reference beforehand, as the lookup would no longer find it.
    static Port& in(MachineViewController& panel) { return *panel.machineView()->getPort(0, Port::input); }
    static Port& out(MachineViewController& panel) { return *panel.machineView()->getPort(0, Port::output); }

    // Converts from the jack itself, so the answer is right both while the jack sits in its
    // machine and while it hangs in the routing layer.
    juce::Point<float> centreOf(const Port& port) const
    {
        return port.convertPointTo(port.bounds().getCentre(), &surface);
    }

    // Goes straight to the controller instead of through a drag and leaves no history record.
    // Tests use it for cables that must be there before the action under test.
    void connect(MachineViewController& from, MachineViewController& to)
    {
        root.connectSource(from, out(from), to, in(to));
    }

    /** A finger lands near a jack, moves to each point in turn and lifts, as the surface relays it. */
    void drag(juce::Point<float> from, std::vector<juce::Point<float>> path)
    {
        // The touch set holds a pointer to this one finger, so a new phase or location is seen in
        // the next call without building the set again.
        Touch finger;
        finger.view = &surface;
        finger.location = from;
        const platform::ui::TouchSet touches{ &finger };
        surface.touchesBegan(touches);
        for (const auto point : path)
        {
            finger.phase = Touch::Phase::moved;
            finger.location = point;
            surface.touchesMoved(touches);
        }
        finger.phase = Touch::Phase::ended;
        surface.touchesEnded(touches);
    }
    // Both centres are worked out before the finger lands, so jacks that leave the routing layer
    // during the drag do not shift its path.
    void drag(const Port& from, const Port& to) { drag(centreOf(from), { centreOf(to) }); }

    /** The graph's connections as (sending machine, receiving machine) by class name. */
    std::set<std::pair<juce::String, juce::String>> links() const
    {
        std::set<std::pair<juce::String, juce::String>> found;
        // A node that belongs to no panel is shown as "?", so a stray connection makes a
        // comparison fail instead of being passed over.
        auto nameOf = [this](juce::AudioProcessorGraph::NodeID id)
        {
            for (const auto& panel : root.machines())
                if (panel->node() != nullptr && panel->node()->nodeID == id)
                    return panel->machineClassName();
            return juce::String("?");
        };
        // The const_cast is there because graph() is not const; the connections are only read.
        // Several channels between the same two machines fall together into one pair, as found is
        // a set.
        for (const auto& c : const_cast<orvaneViewController&>(root).graph().getConnections())
            found.insert({ nameOf(c.source.nodeID), nameOf(c.destination.nodeID) });
        return found;
    }

    // Lists the records from the oldest to the newest, so the order of names is the order in which
    // the edits were made.
    std::vector<juce::String> recordNames() const
    {
        std::vector<juce::String> names;
        for (int i = 0; i < history.getItemCount(); ++i)
            names.push_back(history.getItem(i)->displayName());
        return names;
    }
};

/** The table's surface and a transport bar on one root view, as the host lays them out. */
TransportBarViewController& underTheBar(Table& table, View& rootView)
{
    // addTo returns the base type. The downcast holds because the class asked for is the transport
    // bar's own.
    auto& bar = static_cast<TransportBarViewController&>(
        TransportViewController::addTo(table.root, TransportBarViewController::barClass()));
    rootView.setFrame({ 0, 0, 1024, 768 });
    rootView.addSubview(table.surface);
    rootView.addSubview(bar.view());
    return bar;
}

using Links = std::set<std::pair<juce::String, juce::String>>;

// Jacks ---------------------------------------------------------------------------------------------------

TEST_F(SurfaceEditing, PortDragRulesDecideWhatADropConnects)
{
    // The values serve as indices into the jacks vector further down, so both must keep the same
    // order.
    enum Jack
    {
        alphaIn,
        alphaOut,
        betaIn,
        betaOut,
        gammaIn,
        gammaOut
    };
    // A case names the drag and what must be left of it: the links in the graph, the number of
    // history records and the number of cables drawn.
    struct Case
    {
        const char* what;
        bool alphaRoutesToSelf;
        bool gammaFeedsBeta; // a cable there before the drag
        Jack from;
        Jack to;
        Links after;
        int records;
        size_t cables;
    };
    const Links gammaBeta{ { "Gamma", "Beta" } };
    // The drag may start at either end: from Beta's input to Alpha's output it still makes Alpha
    // feed Beta. Two jacks of one kind do not connect, and a drop on a jack that already has a
    // cable leaves the old cable in place and records nothing.
    const std::vector<Case> cases{
        { "output onto input", false, false, alphaOut, betaIn, { { "Alpha", "Beta" } }, 1, 1 },
        { "input onto output", false, false, betaIn, alphaOut, { { "Alpha", "Beta" } }, 1, 1 },
        { "output onto output", false, false, alphaOut, betaOut, {}, 0, 0 },
        { "input onto input", false, false, alphaIn, betaIn, {}, 0, 0 },
        { "own input, not allowed", false, false, alphaOut, alphaIn, {}, 0, 0 },
        // The panel allows it, but the graph takes no node feeding itself: no cable, nothing to undo.
        { "own input, allowed by the panel, refused by the graph", true, false, alphaOut, alphaIn, {}, 0, 0 },
        { "input that has a cable", false, true, alphaOut, betaIn, gammaBeta, 0, 1 },
        { "output that has a cable", false, true, alphaIn, gammaOut, gammaBeta, 0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a table of its own, so neither cables nor records carry over.
        Table table;
        table.alpha->setCanRouteToSelf(c.alphaRoutesToSelf);
        if (c.gammaFeedsBeta)
            table.connect(*table.gamma, *table.beta);
        table.surface.toggleRoute();
        // Listed in the order of the Jack enum.
        const std::vector<Port*> jacks{ &Table::in(*table.alpha), &Table::out(*table.alpha),
                                        &Table::in(*table.beta),  &Table::out(*table.beta),
                                        &Table::in(*table.gamma), &Table::out(*table.gamma) };
        table.drag(*jacks[size_t(c.from)], *jacks[size_t(c.to)]);
        EXPECT_EQ(table.links(), c.after);
        EXPECT_EQ(table.history.getItemCount(), c.records);
        EXPECT_EQ(table.surface.cables().size(), c.cables);
        // Both must be empty after a refused drop as well as after a successful one, or the next
        // touch would still be taken for this drag.
        EXPECT_EQ(table.surface.dropTarget(), nullptr);
        EXPECT_EQ(table.surface.relayedPort(), nullptr);
        // Every jack is back in the routing layer and none is lit.
        for (auto* jack : jacks)
            EXPECT_EQ(jack->superview(), &table.surface.routingLayerView());
    }
}

TEST_F(SurfaceEditing, APullOfAHundredPointsKeepsTheCableAndOneMoreRemovesIt)
{
    struct Case
    {
        float pull;
        Links after;
        size_t records;
    };
    // The values lie half a point past 100 and 101, so float rounding cannot decide a case. Both
    // signs are tried because the length of the pull counts and not its direction.
    for (const auto& c :
         { Case{ 100.5f, { { "Alpha", "Beta" } }, 0 }, Case{ -100.5f, { { "Alpha", "Beta" } }, 0 },
           Case{ 101.5f, {}, 1 }, Case{ -101.5f, {}, 1 } })
    {
        SCOPED_TRACE(c.pull);
        Table table;
        table.connect(*table.alpha, *table.beta);
        table.surface.toggleRoute();
        // The finger lands on the jack's middle, but the pull is measured from the jack's real
        // centre, so the two points are kept apart.
        auto& jack = Table::out(*table.alpha);
        const auto grip = table.centreOf(jack);
        // The wire leaves the jack's inner point towards the finger, one plug radius long on screen; the
        // pull is what lies beyond, along the longer axis.
        const auto from = jack.superview()->convertPointTo(jack.getRealCenter(), &table.surface);
        // The plug has a fixed size on screen while the finger moves in surface points, so its
        // radius is divided by the zoom scale. At a scale of 0.25, for instance, a radius of 10 on
        // screen covers 40 points on the surface.
        const float plug = OVSurfaceView::dragWireImageRadius / table.surface.minZoomScale();
        // The plug's length is added in the direction of the pull: for 100.5 the finger ends at
        // plug + 100.5 below the jack, for -100.5 at the same distance above it.
        table.drag(grip, { from.translated(0.0f, c.pull > 0 ? plug + c.pull : c.pull - plug) });
        EXPECT_EQ(table.links(), c.after);
        // Stops here when the count is wrong, because the first record is read next.
        ASSERT_EQ(size_t(table.history.getItemCount()), c.records);
        if (c.records > 0)
        {
            EXPECT_EQ(table.recordNames().front(), "DISCONNECT ALPHA FROM BETA");
        }
    }
}

// Taking hold of Beta's input picks up the cable that ends there, and dropping it on Gamma's
// output gives Beta a new source. This makes two records, the removal first, so that undoing them
// backwards takes off the new cable before the old one returns.
TEST_F(SurfaceEditing, MovingACableRecordsItsRemovalThenTheNewConnection)
{
    Table table;
    table.connect(*table.alpha, *table.beta);
    table.surface.toggleRoute();
    table.drag(Table::in(*table.beta), Table::out(*table.gamma));
    EXPECT_EQ(table.links(), (Links{ { "Gamma", "Beta" } }));
    EXPECT_EQ(table.recordNames(),
              (std::vector<juce::String>{ "DISCONNECT ALPHA FROM BETA", "CONNECT GAMMA TO BETA" }));
    // The second record keeps surface positions and not pointers: from is the sender, Gamma at 4,
    // and to is the receiver, Beta at 1, although the drag began at Beta. The port key holds the
    // jack's index, here 0.
    const auto& info = table.history.getItem(1)->userInfo();
    EXPECT_EQ(int(info[OVSurfaceView::fromPositionKey]), 4);
    EXPECT_EQ(int(info[OVSurfaceView::toPositionKey]), 1);
    EXPECT_EQ(int(info[OVSurfaceView::fromPortKey]), 0);

    // Undoing both brings the old cable back.
    table.history.setCurrentItem(-1);
    EXPECT_EQ(table.links(), (Links{ { "Alpha", "Beta" } }));
    ASSERT_EQ(table.surface.cables().size(), 1u);
    // The restored cable must hang on the very jack that Alpha still has, not merely connect the
    // same machines.
    EXPECT_EQ(table.surface.cables().front()->src(), &Table::out(*table.alpha));
}

TEST_F(SurfaceEditing, TheJackInHandKeepsItsPicturesWhileTheJacksThatCannotTakeItLeaveRouting)
{
    // A mouse holds the picture it pressed: were it remade as the drag starts, the drag would go nowhere.
    struct Case
    {
        const char* what;
        bool connected;
        bool fromInput;
    };
    for (const auto& c :
         { Case{ "a free output", false, false }, Case{ "an output with a cable", true, false },
           Case{ "an input with a cable", true, true } })
    {
        SCOPED_TRACE(c.what);
        Table table;
        if (c.connected)
            table.connect(*table.alpha, *table.beta);
        table.surface.toggleRoute();
        auto& jack = c.fromInput ? Table::in(*table.beta) : Table::out(*table.alpha);
        // A SafePointer turns null when its component is deleted, so the checks below notice a
        // picture that was destroyed and made again, even if the new one happened to get the same
        // address.
        const juce::Component::SafePointer<View> picture{ jack.viewWithTag(Port::routingJackTag) };
        const juce::Component::SafePointer<View> hover{ jack.viewWithTag(Port::routingJackHoverTag) };
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(hover, nullptr);

        // The touch is made by hand because drag() also lifts the finger, and here the state has
        // to be looked at while the jack is still held.
        Touch finger;
        finger.view = &table.surface;
        finger.location = table.centreOf(jack);
        const platform::ui::TouchSet touches{ &finger };
        table.surface.touchesBegan(touches);
        finger.phase = Touch::Phase::moved;
        // Moves the finger 40 points each way from the jack, so the checks see a drag under way
        // and not just a landed touch.
        finger.location = finger.location.translated(40.0f, 40.0f);
        table.surface.touchesMoved(touches);

        EXPECT_NE(picture, nullptr);
        EXPECT_NE(hover, nullptr);
        EXPECT_EQ(jack.superview(), &table.surface.routingLayerView());
        EXPECT_EQ(jack.viewWithTag(Port::routingJackTag), picture.getComponent());
        EXPECT_FALSE(hover->isHidden()) << "the jack in hand is lit";
        // Jacks of its own kind and its machine's own jacks are out of reach.
        auto& sameKind = c.fromInput ? Table::in(*table.gamma) : Table::out(*table.gamma);
        EXPECT_NE(sameKind.superview(), &table.surface.routingLayerView());
        auto& ownOther = c.fromInput ? Table::out(*table.beta) : Table::in(*table.alpha);
        EXPECT_NE(ownOther.superview(), &table.surface.routingLayerView());

        // Lifts the finger so that the table is not taken down in the middle of a drag.
        finger.phase = Touch::Phase::ended;
        table.surface.touchesEnded(touches);
    }
}

// Compares a cancelled drag with the same drag completed: the first must leave cable, history and
// jacks as they were, and the second must then connect as if the first had not happened.
TEST_F(SurfaceEditing, ADragWhoseTouchIsCancelledEndsWithNothingChangedAndTheNextDragWorks)
{
    Table table;
    table.connect(*table.alpha, *table.beta);
    table.surface.toggleRoute();
    auto& gammaOut = Table::out(*table.gamma);
    auto& alphaIn = Table::in(*table.alpha);

    Touch finger;
    finger.view = &table.surface;
    finger.location = table.centreOf(gammaOut);
    const platform::ui::TouchSet touches{ &finger };
    table.surface.touchesBegan(touches);
    finger.phase = Touch::Phase::moved;
    finger.location = table.centreOf(alphaIn);
    table.surface.touchesMoved(touches);
    // Makes sure that the drag had found a target and was showing its wire. Without that, the
    // checks after the cancellation could succeed although there was nothing to undo.
    ASSERT_EQ(table.surface.dropTarget(), &alphaIn);
    ASSERT_FALSE(table.surface.dragWire().isHidden());
    finger.phase = Touch::Phase::cancelled;
    table.surface.touchesCancelled(touches);

    EXPECT_EQ(table.links(), (Links{ { "Alpha", "Beta" } }));
    EXPECT_EQ(table.history.getItemCount(), 0);
    EXPECT_EQ(table.surface.dropTarget(), nullptr);
    EXPECT_EQ(table.surface.relayedPort(), nullptr);
    EXPECT_TRUE(table.surface.dragWire().isHidden());
    // Goes through the jacks of all three machines, since the ones that were out of reach during
    // the drag must be back too, and not just the two that took part.
    for (auto* panel : { table.alpha, table.beta, table.gamma })
        for (auto* jack : panel->machineView()->ports())
        {
            EXPECT_EQ(jack->superview(), &table.surface.routingLayerView());
            const auto* hover = jack->viewWithTag(Port::routingJackHoverTag);
            ASSERT_NE(hover, nullptr);
            EXPECT_TRUE(hover->isHidden()) << "no jack stays lit";
        }

    table.drag(gammaOut, alphaIn);
    EXPECT_EQ(table.links(), (Links{ { "Alpha", "Beta" }, { "Gamma", "Alpha" } }));
    // A single record shows that the cancelled attempt did not add one of its own.
    EXPECT_EQ(table.recordNames(), std::vector<juce::String>{ "CONNECT GAMMA TO ALPHA" });
}

// Compares the graph's raw connection lists, channels and order included, which is stricter than
// comparing pairs of machines as links() does.
TEST_F(SurfaceEditing, UndoAndRedoRestoreTheGraphsConnectionsExactly)
{
    Table table;
    table.surface.toggleRoute();
    std::vector<std::vector<juce::AudioProcessorGraph::Connection>> states{
        table.root.graph().getConnections()
    };
    // Makes a drag and keeps the graph's list after it, so states starts with the untouched graph
    // and ends with the result of the last drag.
    auto step = [&table, &states](const Port& from, const Port& to)
    {
        table.drag(from, to);
        states.push_back(table.root.graph().getConnections());
    };
    step(Table::out(*table.alpha), Table::in(*table.beta));
    step(Table::out(*table.gamma), Table::in(*table.alpha));
    step(Table::in(*table.beta), Table::out(*table.beta)); // moves Alpha -> Beta to Beta -> Beta: refused
    // The count is read from the history and not fixed, because the refused last drag need not add
    // as many records as an accepted one.
    const int done = table.history.getItemCount();
    ASSERT_GE(done, 2);

    // History index i - 1 is the state after the i-th record; the graph's own list must match each time.
    std::vector<std::vector<juce::AudioProcessorGraph::Connection>> byRecord{ states.front() };
    // Setting item 0 first undoes everything after it, and the following steps redo one record at
    // a time. With the untouched state in front, byRecord[i + 1] belongs to item i.
    for (int i = 0; i < done; ++i)
    {
        table.history.setCurrentItem(i);
        byRecord.push_back(table.root.graph().getConnections());
    }
    // Walks the same way back. With two records it compares item 1 with byRecord[2], item 0 with
    // byRecord[1] and item -1 with byRecord[0], the untouched graph.
    for (int i = done - 1; i >= -1; --i)
    {
        table.history.setCurrentItem(i);
        EXPECT_EQ(table.root.graph().getConnections(), byRecord[size_t(i + 1)]) << "undone to " << i;
    }
    EXPECT_EQ(table.root.graph().getConnections(), states.front());
    EXPECT_TRUE(table.surface.cables().empty());
    // Redoes everything in one jump, which must lead to the same list as the single steps did.
    table.history.setCurrentItem(done - 1);
    EXPECT_EQ(table.root.graph().getConnections(), states.back());
    EXPECT_EQ(table.surface.cables().size(), table.links().size());
}

// Redo has to cope with machines and jacks that are no longer there: it passes over the record,
// makes no cable, and the following undo finds nothing to take away.
TEST_F(SurfaceEditing, ConnectionRecordsOfAMissingMachineOrJackAreSkipped)
{
    Table table;
    table.surface.toggleRoute();
    table.drag(Table::out(*table.alpha), Table::in(*table.gamma));
    table.drag(Table::out(*table.beta), Table::in(*table.alpha));
    ASSERT_EQ(table.history.getItemCount(), 2);
    table.history.setCurrentItem(-1);
    EXPECT_TRUE(table.links().empty());

    // Gamma leaves the table; Beta loses its output jack.
    table.root.removeMachine(*table.gamma, false);
    // The reference is taken before the tag changes, because Table::out looks for output 0 and
    // would not find this jack afterwards. The jack stays on the panel; just its index no longer
    // matches the record.
    auto& betaOut = Table::out(*table.beta);
    betaOut.setTag(Port::tagFor(Port::output, 5));
    // Redoes both records at once: the first needs Gamma, which has left, and the second needs
    // Beta's output 0, which now has another index.
    table.history.setCurrentItem(1);
    EXPECT_TRUE(table.links().empty());
    table.history.setCurrentItem(-1);
    EXPECT_TRUE(table.links().empty());
}

TEST_F(SurfaceEditing, RoutingModeLiftsEveryJackAndTheRelayNeedsIt)
{
    Table table;
    auto& jack = Table::out(*table.alpha);
    // Routing off: a touch near a jack is nobody's.
    table.drag(table.centreOf(jack), { table.centreOf(Table::in(*table.beta)) });
    EXPECT_TRUE(table.links().empty());
    // Outside routing mode a jack belongs to its own machine's view, so the drag above had nothing
    // to pick up.
    EXPECT_EQ(jack.superview(), table.alpha->machineView());

    // Switched through the controller this time, to show that its call reaches the surface.
    table.root.toggleRoute();
    EXPECT_TRUE(table.surface.isRouting());
    EXPECT_FALSE(table.surface.routingLayerView().isHidden());
    EXPECT_EQ(jack.superview(), &table.surface.routingLayerView());
    // Anywhere within 125 surface points of the jack picks it up.
    EXPECT_EQ(table.surface.closestPortView(table.centreOf(jack).translated(120, 0), 125, 3), &jack);
    // One point beyond the radius of 125 finds nothing, while 120 points still found the jack.
    EXPECT_EQ(table.surface.closestPortView(table.centreOf(jack).translated(126, 0), 125, 3), nullptr);
    // Asked for inputs alone, the search must not return the output right under the point, and no
    // input lies within reach.
    EXPECT_EQ(table.surface.closestPortView(table.centreOf(jack), 125, Port::input), nullptr);

    table.root.toggleRoute();
    EXPECT_TRUE(table.surface.routingLayerView().isHidden());
    EXPECT_EQ(jack.superview(), table.alpha->machineView());
}

// Moving machines -----------------------------------------------------------------------------------------

TEST_F(SurfaceEditing, AMoveRecordsOneEntryOnlyWhenThePositionChanges)
{
    // Says over which position the machine is let go, and whether that counts as a move. Landing
    // where it came from must leave no record.
    struct Case
    {
        const char* what;
        int dropAt; // the position whose quarter the machine is dropped over
        int records;
        int landsAt;
    };
    for (const auto& c : { Case{ "back onto its own place", 0, 0, 0 }, Case{ "onto a free quarter", 2, 1, 2 },
                           Case{ "onto another screen", 13, 1, 13 } })
    {
        SCOPED_TRACE(c.what);
        Table table;
        // The cable from Alpha to Gamma is there so that the test also shows it surviving the
        // move.
        table.connect(*table.alpha, *table.gamma);
        auto& machine = *table.alpha->machineView();
        table.surface.showSurface(false);
        // Dragging is asked about with the surface zoomed out. Once Alpha is in hand, Beta must be
        // refused, since one machine is carried at a time.
        ASSERT_TRUE(table.surface.canDragMachine(machine));
        table.surface.machineWillBeginDragging(machine);
        EXPECT_FALSE(table.surface.canDragMachine(*table.beta->machineView()));
        // The held machine leaves its screen and hangs on the surface itself, so its frame below
        // is given in surface coordinates.
        EXPECT_EQ(machine.superview(), &table.surface);
        // A position splits into a screen and a quarter, four quarters to a screen: 13 is screen
        // 3, quarter 1. The extra 12 and 9 points put the machine slightly off, so the drop has to
        // find the quarter by itself.
        machine.setFrame(table.surface.getScreenAtSurfacePosition(c.dropAt)
                             .deviceContainer()
                             .convertRectTo(SurfaceGeometry::subscreenRect(c.dropAt % 4), &table.surface)
                             .translated(12, 9));
        EXPECT_EQ(table.surface.dropMachine(machine), OVSurfaceView::dropPlaced);
        EXPECT_EQ(machine.surfacePosition(), c.landsAt);
        EXPECT_EQ(table.history.getItemCount(), c.records);
        EXPECT_EQ(table.surface.cables().size(), 1u);
        EXPECT_FALSE(table.surface.cables().front()->isHidden());
        if (c.records == 0)
            continue;
        EXPECT_EQ(table.recordNames().front(), "Move ALPHA");
        // Undo returns the machine to position 0, where the controller must find it again, and
        // redo carries it back to its landing place.
        table.history.setCurrentItem(-1);
        EXPECT_EQ(machine.surfacePosition(), 0);
        EXPECT_EQ(table.root.getMachineWithSurfacePosition(0), table.alpha);
        table.history.setCurrentItem(0);
        EXPECT_EQ(machine.surfacePosition(), c.landsAt);
    }
}

// Screens 0 (Alpha and Beta) and 1 (Gamma) hold machines: a machine as large as a screen goes to an empty
// one, whether tapped in, dropped in where a quarter machine stood in for it, or carried over another.
TEST_F(SurfaceEditing, AMachineAsLargeAsAScreenNeverLandsOnAnother)
{
    // Collects the screens of the other machines, repeats included: with the standard table this
    // gives 0, 0 and 1. The checks count how often the landing screen occurs in the list and
    // expect 0.
    const auto occupiedScreensOf = [](Table& table, const MachineViewController& wide)
    {
        std::vector<int> others;
        for (const auto& panel : table.root.machines())
            if (panel.get() != &wide)
                others.push_back(SurfaceGeometry::screenOfPosition(panel->surfacePosition()));
        return others;
    };
    // Only adds the panel to the controller. The caller places it, because the way of placing is
    // what the sections below vary.
    const auto addWide = [](Table& table) -> MachineViewController&
    {
        const MachineClass kind{ "Wide", [](int bufferSize)
                                 {
                                     return MachineClass::Parts{ std::make_unique<WidePanel>(bufferSize),
                                                                 std::make_unique<StereoMachine>() };
                                 } };
        return table.root.addMachineOfClass(kind);
    };

    {
        SCOPED_TRACE("tapped in: the first free position");
        Table table;
        auto& wide = addWide(table);
        // Screens 0 and 1 are taken, so the first free place for a whole screen is the first
        // quarter of screen 2, which is 2 * 4 = 8.
        EXPECT_EQ(table.surface.placeMachine(*wide.machineView()), 8);
    }
    // Position 1 is Beta's own place, while 5 and 6 are free quarters beside Gamma. Those must be
    // refused too, because a wide machine would cover the whole screen.
    for (const int fellAt : { 1, 5, 6 })
    {
        SCOPED_TRACE("dropped over position " + std::to_string(fellAt));
        Table table;
        auto& wide = addWide(table);
        const int landed = placeMachineNear(table.surface, *wide.machineView(), fellAt);
        // A negative answer would mean that no place was found, though the empty screens leave
        // room.
        ASSERT_GE(landed, 0);
        const auto taken = occupiedScreensOf(table, wide);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), SurfaceGeometry::screenOfPosition(landed)), 0)
            << "landed at " << landed;
        EXPECT_EQ(wide.surfacePosition(), landed);
    }
    {
        SCOPED_TRACE("carried over Gamma and dropped");
        Table table;
        auto& wide = addWide(table);
        ASSERT_EQ(table.surface.placeMachine(*wide.machineView()), 8);
        auto& machine = *wide.machineView();
        table.surface.showSurface(false);
        table.surface.machineWillBeginDragging(machine);
        // Centres the machine over quarter 0 of screen 1, where Gamma sits. The drop still counts
        // as placed, but it must end on a screen without another machine.
        machine.setFrame(machine.frame().withCentre(
            table.surface.getScreenAtSurfacePosition(4).deviceContainer().convertPointTo(
                SurfaceGeometry::subscreenRect(0).getCentre(), &table.surface)));
        EXPECT_EQ(table.surface.dropMachine(machine), OVSurfaceView::dropPlaced);
        const auto taken = occupiedScreensOf(table, wide);
        EXPECT_EQ(
            std::count(taken.begin(), taken.end(), SurfaceGeometry::screenOfPosition(wide.surfacePosition())),
            0)
            << "landed at " << wide.surfacePosition();
    }
}

// Beta moves from position 1 to 3 and then leaves. Undo and redo of that move must pass over the
// missing machine and leave both positions empty.
TEST_F(SurfaceEditing, MoveRecordsOfAMachineThatLeftAreSkipped)
{
    Table table;
    table.surface.showSurface(false);
    auto& machine = *table.beta->machineView();
    table.surface.machineWillBeginDragging(machine);
    machine.setFrame(table.surface.getScreenAtSurfacePosition(3).deviceContainer().convertRectTo(
        SurfaceGeometry::subscreenRect(3), &table.surface));
    ASSERT_EQ(table.surface.dropMachine(machine), OVSurfaceView::dropPlaced);
    ASSERT_EQ(table.history.getItemCount(), 1);
    table.root.removeMachine(*table.beta, false);
    table.history.setCurrentItem(-1);
    table.history.setCurrentItem(0);
    EXPECT_EQ(table.root.getMachineWithSurfacePosition(1), nullptr);
    EXPECT_EQ(table.root.getMachineWithSurfacePosition(3), nullptr);
}

// The trash ---------------------------------------------------------------------------------------------

TEST_F(SurfaceEditing, AMachineDroppedOnTheTrashLeavesWithAnEntryAndANeverDeleteOneIsNotOfferedIt)
{
    // The fixture registers the machine and surface pictures, but the bar brings pictures of its
    // own.
    registerTransportBarPictures(ImageLibrary::shared());
    // What the catalogue says about deletion decides the case: whether the trash appears, how the
    // drop ends, and which records remain.
    struct Case
    {
        const char* neverDeleted;
        bool trashShown;
        OVSurfaceView::DropResult dropped;
        std::vector<juce::String> records;
    };
    for (const auto& c : { Case{ "", true, OVSurfaceView::dropDeleted, { "Delete ALPHA" } },
                           Case{ "Alpha", false, OVSurfaceView::dropPlaced, {} } })
    {
        SCOPED_TRACE(c.neverDeleted);
        Table table{ catalogueText(c.neverDeleted) };
        // Table hands its history to the surface only. The controller needs it as well, so that
        // the deletion is written to the same history that the test reads.
        table.root.setHistory(table.history);
        View rootView;
        auto& bar = underTheBar(table, rootView);
        table.surface.showSurface(false);
        Animator::finishAll();

        auto& machine = *table.alpha->machineView();
        table.surface.machineWillBeginDragging(machine);
        // The trash comes up as the drag begins, and only for a machine that may be deleted.
        EXPECT_EQ(bar.isTrashShowing(), c.trashShown);
        // Over the trash icon, wherever it stands on the bar.
        auto& icon = bar.trashIconImage();
        // The icon may hang on a view other than the bar's, so its frame is converted from the
        // parent it has at that moment, or from the bar's view if it has none.
        const auto iconCentre = (icon.superview() != nullptr ? icon.superview() : &bar.view())
                                    ->convertPointTo(icon.frame().getCentre(), &table.surface);
        machine.setCenter(iconCentre);
        // Setting the centre merely moves the view. This call tells the surface about the new
        // place, after which the icon's highlight is checked.
        table.surface.machineDidDrag(machine);
        EXPECT_EQ(icon.isHighlighted(), c.trashShown);

        EXPECT_EQ(table.surface.dropMachine(machine), c.dropped);
        // Runs the animations started by the drop to their end before the machines are counted.
        Animator::finishAll();

        const bool stays = c.dropped != OVSurfaceView::dropDeleted;
        const auto& machines = table.root.machines();
        // Compares addresses and nothing more, since the panel may be gone after a drop on the
        // trash.
        EXPECT_EQ(std::any_of(machines.begin(), machines.end(),
                              [&](const auto& panel) { return panel.get() == table.alpha; }),
                  stays);
        // The transport bar is one of the controller's machines too, so there are 3 + 1 = 4, and 3
        // once Alpha is deleted.
        EXPECT_EQ(machines.size(), stays ? 4u : 3u);
        EXPECT_FALSE(bar.isTrashShowing());
        if (stays)
        {
            // Put back wherever it landed: at most a move.
            for (const auto& name : table.recordNames())
                EXPECT_TRUE(name.startsWith("Move ")) << name;
            continue;
        }
        EXPECT_EQ(table.recordNames(), c.records);
    }
}

// Carried up over the bar (to its trash, say), a machine is drawn whole there, not cut off at the surface's
// top edge: a quarter machine, with the trash shown and without, and one as large as a screen.
TEST_F(SurfaceEditing, AMachineCarriedOverTheBarIsDrawnWhole)
{
    registerTransportBarPictures(ImageLibrary::shared());
    // The centre is given in the root view, where the bar is, and converted to the surface later.
    struct Case
    {
        const char* name;
        const char* neverDeleted;
        bool wide;
        juce::Point<float> centre; // in the root view
    };
    // A quarter machine is held right on the bar at y = 30. The large one is taller, so its centre
    // can be lower, at y = 100, and its top still reaches over the bar.
    for (const auto& c : { Case{ "trash shown", "", false, { 300, 30 } },
                           Case{ "never deleted", "Alpha", false, { 300, 30 } },
                           Case{ "as large as a screen", "", true, { 300, 100 } } })
    {
        SCOPED_TRACE(c.name);
        Table table{ catalogueText(c.neverDeleted) };
        View rootView;
        underTheBar(table, rootView);
        MachineViewController* panel = table.alpha;
        if (c.wide)
        {
            const MachineClass kind{ "Wide", [](int bufferSize)
                                     {
                                         return MachineClass::Parts{ std::make_unique<WidePanel>(bufferSize),
                                                                     std::make_unique<StereoMachine>() };
                                     } };
            panel = &table.root.addMachineOfClass(kind);
            ASSERT_GE(table.surface.placeMachine(*panel->machineView()), 0);
        }
        table.surface.showSurface(false);
        Animator::finishAll();

        auto& machine = *panel->machineView();
        // An opaque colour that is compared exactly, so a pixel cut off, covered or blended with
        // something else is noticed.
        const auto paint = juce::Colour(0xffff00ff);
        machine.setBackgroundColour(paint);
        table.surface.machineWillBeginDragging(machine);
        machine.setCenter(rootView.convertPointTo(c.centre, &table.surface));
        table.surface.machineDidDrag(machine);
        const auto shown = machine.convertRectTo(machine.bounds(), &rootView);
        // The screens begin at y = 60, below the bar. A machine that did not reach above that line
        // would not test the drawing over the bar.
        ASSERT_LT(shown.getY(), 60.0f) << "over the bar";

        const auto picture = rootView.snapshot();
        int seen = 0;
        // Six points are sampled, two across and three down, given as fractions of the shown size
        // so that they suit quarter and large machines alike.
        for (const float fx : { 0.1f, 0.9f })
            for (const float fy : { 0.1f, 0.5f, 0.9f })
            {
                const auto at =
                    (shown.getPosition() + juce::Point<float>(fx * shown.getWidth(), fy * shown.getHeight()))
                        .roundToInt();
                // A point outside the window has no pixel to read and is passed over. The count
                // after the loops asks for at least four of the six, so the test cannot succeed by
                // skipping.
                if (!picture.getBounds().contains(at))
                    continue;
                ++seen;
                EXPECT_EQ(picture.getPixelAt(at.x, at.y), paint) << "at " << at.x << ", " << at.y;
            }
        EXPECT_GE(seen, 4);
        // Lets the machine go so that no drag is left open when the table is destroyed.
        table.surface.dropMachine(machine);
        Animator::finishAll();
    }
}

// Zoom and swipes -----------------------------------------------------------------------------------------

struct DelegateLog final : OVSurfaceViewDelegate
{
    // Each callback adds one entry, with the screen number where it gets one, so a single
    // comparison covers the order, the number and the arguments of the calls.
    std::vector<juce::String> calls;
    void surfaceWillZoomOut(OVSurfaceView&) override { calls.push_back("out"); }
    void surfaceWillZoomIntoScreen(OVSurfaceView&, int screen) override
    {
        calls.push_back("in " + juce::String(screen));
    }
    void surfaceWillSwipeToScreen(OVSurfaceView&, int screen) override
    {
        calls.push_back("swipe " + juce::String(screen));
    }
    void surfaceDidUpdateRoutingMode(OVSurfaceView&) override { calls.push_back("routing"); }
    void surfaceDidUpdateSwipeMode(OVSurfaceView&) override { calls.push_back("swipe mode"); }
};

// No machines are needed here: a surface without a controller, on a root view of 1024 by 768, is
// enough to check the geometry.
TEST_F(SurfaceEditing, ZoomingIntoAScreenCentresItBelowTheBar)
{
    struct Case
    {
        int screen;
        juce::Point<float> centre;
    };
    // Screen 4 is the middle of the three by three grid and is centred at (512, 414), where 414 =
    // 60 + (768 - 60) / 2. A column is 1104 wide and a row 788 high, and the surface moves against
    // the wanted screen: for screen 0 the centre is (512 + 1104, 414 + 788) = (1616, 1202).
    for (const auto& c : { Case{ 4, { 512, 414 } }, Case{ 0, { 1616, 1202 } }, Case{ 8, { -592, -374 } },
                           Case{ 5, { -592, 414 } }, Case{ 6, { 1616, -374 } } })
    {
        SCOPED_TRACE(c.screen);
        View rootView{ Rect(0, 0, 1024, 768) };
        OVSurfaceView surface;
        rootView.addSubview(surface);
        DelegateLog log;
        surface.setDelegate(&log);
        // Zooms out first, so that showing a screen is a zoom into it; the log below expects
        // exactly this pair of calls.
        surface.showSurface(true);
        surface.showScreenAtIndex(c.screen, true);
        Animator::finishAll();
        EXPECT_EQ(surface.center(), c.centre);
        // Zoomed in, the surface is drawn at full size, with no scale left over from the overview.
        EXPECT_TRUE(surface.transform().isIdentity());
        EXPECT_FALSE(surface.isZoomedOut());
        EXPECT_EQ(surface.showingIndex(), c.screen);
        // The screen's corner sits at the top left of the root view, under the bar.
        EXPECT_EQ(surface.getScreenAtIndex(c.screen).convertPointTo({ 0, 0 }, &rootView),
                  juce::Point<float>(0, 60));
        EXPECT_EQ(log.calls, (std::vector<juce::String>{ "out", "in " + juce::String(c.screen) }));
    }
}

TEST_F(SurfaceEditing, ZoomingOutFitsEverySurfaceOnceAndTellsTheMachinesOnce)
{
    Table table;
    View rootView{ Rect(0, 0, 1024, 768) };
    rootView.addSubview(table.surface);
    DelegateLog log;
    table.surface.setDelegate(&log);
    table.surface.showSurface(true);
    // Asked again before the first animation has ended, the surface must not announce a second
    // zoom: the log holds "out" once.
    table.surface.showSurface(true);
    Animator::finishAll();
    EXPECT_EQ(log.calls, (std::vector<juce::String>{ "out" }));
    EXPECT_TRUE(table.surface.isZoomedOut());
    EXPECT_TRUE(table.alpha->lowRes());
    EXPECT_TRUE(table.surface.pinchRecognizer().cancelsTouchesInView);
    EXPECT_EQ(table.surface.center(), juce::Point<float>(512, 414));
    const auto shown = table.surface.convertRectTo(table.surface.bounds(), &rootView);
    // The surface fills the height between the bar and the bottom edge, 60 to 768, and is centred
    // across, which leaves 16 points at the left. One point of tolerance allows for rounding in
    // the scaling.
    EXPECT_NEAR(shown.getX(), 16.0f, 1.0f);
    EXPECT_NEAR(shown.getY(), 60.0f, 1.0f);
    EXPECT_NEAR(shown.getBottom(), 768.0f, 1.0f);

    // Zoomed out, swipe mode cannot change.
    table.surface.toggleSwipeMode();
    EXPECT_TRUE(table.surface.isSwipeModeEnabled());
    // Once a screen is shown, the same toggle works and the delegate hears of it.
    table.surface.showScreenAtIndex(4, true);
    table.surface.toggleSwipeMode();
    EXPECT_FALSE(table.surface.isSwipeModeEnabled());
    EXPECT_EQ(log.calls.back(), "swipe mode");
}

TEST_F(SurfaceEditing, SwipesStepThroughTheGridAndStopAtItsEdges)
{
    struct Case
    {
        int from;
        int direction;
        int to;
    };
    // The screens follow the finger: a swipe to the right shows the one on the left (4 to 3), and
    // a swipe up shows the one below (4 to 7). Screens 2 and 3 have neighbouring numbers but lie
    // in different rows, so a swipe left from 2 or right from 3 goes nowhere.
    const std::vector<Case> cases{
        { 4, SwipeRecognizer::right, 3 }, { 4, SwipeRecognizer::left, 5 },  { 4, SwipeRecognizer::up, 7 },
        { 4, SwipeRecognizer::down, 1 },  { 2, SwipeRecognizer::left, 2 },  { 6, SwipeRecognizer::up, 6 },
        { 0, SwipeRecognizer::down, 0 },  { 3, SwipeRecognizer::right, 3 }, { 8, SwipeRecognizer::up, 8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.from) + " " + juce::String(c.direction));
        Table table;
        DelegateLog log;
        table.surface.setDelegate(&log);
        // Starts on the wanted screen and lets its animation end, so that the swipe alone decides
        // the final position.
        table.surface.showScreenAtIndex(c.from, false);
        Animator::finishAll();
        table.surface.swipeToward(c.direction);
        Animator::finishAll();
        EXPECT_EQ(table.surface.showingIndex(), c.to);
        EXPECT_EQ(table.surface.center(), OVSurfaceView::centreForScreen(c.to));
        // Even at an edge the panels and the delegate hear of it.
        EXPECT_EQ(log.calls.back(), "swipe " + juce::String(c.to));
    }

    // Zoomed out, a swipe does nothing.
    Table table;
    // The overview is shown and screen 0 was the last one showing; a swipe that took effect would
    // make it 1.
    table.surface.showSurface(false);
    table.surface.swipeToward(SwipeRecognizer::left);
    EXPECT_EQ(table.surface.showingIndex(), 0);
}

TEST_F(SurfaceEditing, SwipeFilterKeepsSwipesOffControlsAndOutOfSwipeMode)
{
    OVSurfaceView surface;
    // Registers buttons as a class whose touches keep swipes from starting. Plain views are not
    // affected, and a single view can be excluded by its tag instead.
    surface.addGestureCancelClass<platform::ui::Button>();
    View plain;
    View noSwipe;
    noSwipe.setTag(OVSurfaceView::noSwipeTag);
    platform::ui::Button button;
    struct Case
    {
        const char* what;
        bool swipeMode;
        View* view;
        Touch::Phase phase;
        bool receives;
    };
    // The control is refused as the touch begins, but a later phase on the same button is let
    // through. With swipe mode off even a plain view gets no swipe.
    const std::vector<Case> cases{
        { "plain view", true, &plain, Touch::Phase::began, true },
        { "tagged view", true, &noSwipe, Touch::Phase::began, false },
        { "control", true, &button, Touch::Phase::began, false },
        { "control, later phase", true, &button, Touch::Phase::moved, true },
        { "swipe mode off", false, &plain, Touch::Phase::began, false },
    };
    auto& swipe = *surface.swipeRecognizers().front();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The mode can only be toggled, so it is compared first; a toggle for each case would turn
        // it the wrong way whenever two cases in a row want the same mode.
        if (surface.isSwipeModeEnabled() != c.swipeMode)
            surface.toggleSwipeMode();
        Touch touch;
        touch.view = c.view;
        touch.phase = c.phase;
        EXPECT_EQ(surface.gestureShouldReceiveTouch(swipe, touch), c.receives);
    }
    // The cases above use the first recogniser. Here the four are shown to ask the surface as
    // their delegate and to leave touches to the views beneath them.
    ASSERT_EQ(surface.swipeRecognizers().size(), 4u);
    for (auto* each : surface.swipeRecognizers())
    {
        EXPECT_EQ(each->getDelegate(), &surface);
        EXPECT_FALSE(each->cancelsTouchesInView);
    }
}

TEST_F(SurfaceEditing, TapsZoomIntoAMachineOrLeaveRoutingAndLongPressesLightRoutes)
{
    Table table;
    table.connect(*table.alpha, *table.gamma);
    table.surface.showSurface(false);
    Animator::finishAll();
    // A machine's frame is relative to its screen's container, so its centre is converted from
    // there: screen 0 for Beta and screen 1 for Gamma.
    const auto onBeta = table.surface.getScreenAtIndex(0).deviceContainer().convertPointTo(
        table.beta->machineView()->frame().getCentre(), &table.surface);
    const auto onGamma = table.surface.getScreenAtIndex(1).deviceContainer().convertPointTo(
        table.gamma->machineView()->frame().getCentre(), &table.surface);

    // A long press lights the machine's cables while it lasts; zoomed in it does nothing.
    table.surface.longPressAt(onGamma, State::began);
    // The cable runs from Alpha to Gamma, so a press on the receiving end is enough to light it.
    EXPECT_TRUE(table.surface.cables().front()->highlight());
    table.surface.longPressAt(onGamma, State::ended);
    EXPECT_FALSE(table.surface.cables().front()->highlight());

    table.surface.toggleRoute();
    table.surface.singleTapAt({ 5, 5 }); // a gap: routing ends
    EXPECT_FALSE(table.surface.isRouting());
    // With routing off, a tap on a machine opens the screen it stands on, which is screen 1 for
    // Gamma's position 4.
    table.surface.singleTapAt(onGamma);
    EXPECT_FALSE(table.surface.isZoomedOut());
    EXPECT_EQ(table.surface.showingIndex(), 1);
    table.surface.longPressAt(onBeta, State::began);
    EXPECT_FALSE(table.surface.cables().front()->highlight());
}

TEST_F(SurfaceEditing, PinchesOpenAScreenOrCloseBackToEveryScreen)
{
    Table table;
    table.surface.showSurface(false);
    // The point under the pinch chooses the screen to open, so the middle of screen 5 is used for
    // each attempt.
    const auto inScreenFive = SurfaceGeometry::screenRect(5).getCentre();
    table.surface.pinchWith(2, 700, 5, inScreenFive, State::changed); // not wide enough
    EXPECT_TRUE(table.surface.isZoomedOut());
    table.surface.pinchWith(2, 900, 2, inScreenFive, State::changed); // not fast enough
    EXPECT_TRUE(table.surface.isZoomedOut());
    // Width and speed must both suffice: 700 at speed 5 and 900 at speed 2 did nothing, and 900 at
    // speed 5 opens the screen.
    table.surface.pinchWith(2, 900, 5, inScreenFive, State::changed);
    EXPECT_FALSE(table.surface.isZoomedOut());
    EXPECT_EQ(table.surface.showingIndex(), 5);

    // Closing zooms out only after a wide start.
    table.surface.pinchWith(2, 150, -5, {}, State::changed);
    EXPECT_FALSE(table.surface.isZoomedOut());
    // A pinch that begins with the fingers 450 apart is remembered as one that may close the
    // screen. The same narrow, fast movement did nothing before this start.
    table.surface.pinchWith(2, 450, 0, {}, State::began);
    EXPECT_TRUE(table.surface.isPinchingOut());
    table.surface.pinchWith(3, 150, -5, {}, State::changed); // three fingers are no pinch
    EXPECT_FALSE(table.surface.isZoomedOut());
    // The refused three-finger call has not spoiled the remembered start, so two fingers closing
    // to 150 at speed -5 now lead back to the overview.
    table.surface.pinchWith(2, 150, -5, {}, State::changed);
    EXPECT_TRUE(table.surface.isZoomedOut());
}

} // namespace
} // namespace orvane
