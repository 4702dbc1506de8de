/*
 * Checks which jacks a MachineViewController chooses when it cables itself or takes in another
 * machine. JackMachine builds panels with a given number of jacks, and Router stands in for the
 * root controller by linking ports and logging each request as text. A test adds machines in a
 * chosen order, lays any cables it needs, calls doAutoRoute and compares its result and the log
 * with the expected steps. The order in the log counts as much as its content.
 */
#include "host/MachineRouter.h"
#include "host/MachineViewController.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/ImageLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

using Rect = juce::Rectangle<float>;
using Port = OVMachinePortView;

/** A machine panel with a machine view of so many jacks. */
class JackMachine : public MachineViewController
{
public:
    JackMachine(std::string label, int inputs, int outputs, bool takesCablesByDefault = false)
        : label(std::move(label)), inputs(inputs), outputs(outputs), byDefault(takesCablesByDefault)
    {
        // Loading the view runs loadView, which reads inputs and outputs, so this waits for the
        // constructor body, when both are set. The port getters need the machine view it makes.
        view();
    }
    bool isAutoRouteDefault() const override { return byDefault; }

    // The lookup is dereferenced unchecked, so n must be below the count given to the constructor.
    Port& in(int n) { return *machineView()->getPort(n, Port::input); }
    Port& out(int n) { return *machineView()->getPort(n, Port::output); }

    const std::string label;

protected:
    void loadView() override
    {
        auto machine = std::make_unique<OVMachineView>(Rect(0, 0, 200, 200));
        // Jacks are 30 high and start 40 apart, so input 2 sits at y = 80. Outputs start at x =
        // 170 and end at the machine's right edge, 200.
        for (int n = 0; n < inputs; ++n)
            machine->addPort(Port::tagFor(Port::input, n), Rect(0, float(n) * 40, 30, 30));
        for (int n = 0; n < outputs; ++n)
            machine->addPort(Port::tagFor(Port::output, n), Rect(170, float(n) * 40, 30, 30));
        setView(std::move(machine));
    }

private:
    int inputs;
    int outputs;
    bool byDefault;
};

// Walks from the port to its machine view and on to the panel, whose label starts the name: output
// 0 of "me" becomes "me.o0". A panel of another class shows as "?".
std::string nameOf(Port& port)
{
    auto* panel = dynamic_cast<JackMachine*>(port.machine()->controller());
    return (panel != nullptr ? panel->label : std::string("?")) +
           (port.type() == Port::output ? ".o" : ".i") + std::to_string(port.portNumber());
}

/** Keeps the cables as the root controller would, and a log of what was asked. */
struct Router : MachineRouter
{
    std::vector<MachineViewController*> routableMachines() const override { return machines; }
    void connectPorts(Port& output, Port& input) override
    {
        // Each port stores its own end of the link, so both are set; with one end missing, that
        // jack would still look free.
        output.setConnectedTo(&input);
        input.setConnectedTo(&output);
        log.push_back(nameOf(output) + ">" + nameOf(input));
    }
    void disconnectPorts(Port& output, Port& input) override
    {
        output.setConnectedTo(nullptr);
        input.setConnectedTo(nullptr);
        log.push_back(nameOf(output) + "x" + nameOf(input));
    }
    // Kept in order of adding, oldest first, which is what makes a machine the newest.
    std::vector<MachineViewController*> machines;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

struct AutoRoute : ::testing::Test
{
    // Declared first, so JUCE is up before the first view is built and goes down after the
    // machines in owned are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    Router router;

    AutoRoute() { registerMachineViewPictures(platform::ui::ImageLibrary::shared()); }

    // The router gets a plain pointer while owned keeps the machine alive. The returned reference
    // survives later additions, because growing the vector moves the pointers and not the
    // machines.
    JackMachine& add(std::unique_ptr<JackMachine> machine)
    {
        router.machines.push_back(machine.get());
        owned.push_back(std::move(machine));
        return *owned.back();
    }
    JackMachine& add(const char* label, int inputs, int outputs, bool byDefault = false)
    {
        return add(std::make_unique<JackMachine>(label, inputs, outputs, byDefault));
    }
    std::vector<std::unique_ptr<JackMachine>> owned;
};

TEST_F(AutoRoute, TwoMachinesCanBeCabledWhenOneHasAnOutputForTheOthersInput)
{
    struct Case
    {
        int myInputs, myOutputs, theirInputs, theirOutputs;
        bool can;
    };
    // The first two cases pair an output on one side with an input on the other. The rest have
    // outputs only, inputs only, or a machine without jacks, so no cable is possible.
    const Case cases[] = {
        { 1, 0, 0, 1, true },  { 0, 1, 1, 0, true },  { 0, 1, 0, 1, false },
        { 1, 0, 1, 0, false }, { 0, 0, 2, 2, false }, { 2, 2, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        JackMachine mine("me", c.myInputs, c.myOutputs);
        JackMachine theirs("them", c.theirInputs, c.theirOutputs);
        EXPECT_EQ(mine.canAutoRouteMachine(theirs), c.can)
            << c.myInputs << c.myOutputs << c.theirInputs << c.theirOutputs;
    }
}

TEST_F(AutoRoute, AMachineFeedsTheNewestDefaultMachineWithAFreeInputThatDoesNotFeedIt)
{
    add("older", 1, 0, true);
    auto& feeder = add("feeder", 1, 1, true);
    add("plain", 1, 0, false);
    auto& full = add("full", 1, 0, true);
    auto& other = add("other", 0, 1);
    auto& me = add("me", 1, 1);
    router.connectPorts(feeder.out(0), me.in(0));
    router.connectPorts(other.out(0), full.in(0));
    // Cables laid by the test are logged as well, so the log is emptied to show only what
    // doAutoRoute asks for.
    router.log.clear();

    // Only older qualifies: other has no input, full has its input taken, plain is no default
    // machine, and feeder already feeds me, so a cable back would close a loop.
    EXPECT_TRUE(me.doAutoRoute(router));
    EXPECT_EQ(router.log, (Log{ "me.o0>older.i0" }));

    // Nothing left that qualifies.
    router.log.clear();
    // The cable just made took the only output of me and the only input of older.
    EXPECT_FALSE(me.doAutoRoute(router));
    EXPECT_TRUE(router.log.empty());
}

TEST_F(AutoRoute, AMachineWithoutOutputsRoutesNothing)
{
    add("sink", 1, 0, true);
    auto& me = add("me", 1, 0);
    // The sink is a default machine with a free input, so the missing output alone stops the
    // route.
    EXPECT_FALSE(me.doAutoRoute(router));
    EXPECT_TRUE(router.log.empty());
}

TEST_F(AutoRoute, AnInsertGoesIntoTheCableAfterTheMachine)
{
    auto& next = add("next", 1, 0);
    auto& me = add("me", 1, 1);
    auto& insert = add("insert", 1, 1);
    router.connectPorts(me.out(0), next.in(0));
    router.log.clear();
    EXPECT_TRUE(me.doAutoRoute(router, insert));
    // me > next becomes me > insert > next. The old cable must go first: disconnectPorts clears
    // both of its jacks, and run last it would wipe the new links.
    EXPECT_EQ(router.log, (Log{ "me.o0xnext.i0", "me.o0>insert.i0", "insert.o0>next.i0" }));
}

TEST_F(AutoRoute, AnInsertAfterAFreeOutputRoutesItself)
{
    auto& sink = add("sink", 1, 0, true);
    auto& me = add("me", 1, 1);
    auto& insert = add("insert", 1, 1);
    EXPECT_TRUE(me.doAutoRoute(router, insert));
    // With no cable to break, insert looks for a default machine by itself, and me stays
    // unconnected.
    EXPECT_EQ(router.log, (Log{ "insert.o0>sink.i0" }));
    EXPECT_EQ(sink.in(0).connectedTo(), &insert.out(0));
}

TEST_F(AutoRoute, AnInsertGoesBeforeAMachineWithoutOutputs)
{
    auto& previous = add("previous", 0, 1);
    auto& me = add("me", 1, 0);
    auto& insert = add("insert", 1, 1);
    auto& second = add("second", 1, 1);
    EXPECT_TRUE(me.doAutoRoute(router, insert)); // a free input: the insert feeds it
    EXPECT_EQ(router.log, (Log{ "insert.o0>me.i0" }));

    // Hands the input of me over to previous, so that the next insert finds a cable to break.
    router.disconnectPorts(insert.out(0), me.in(0));
    router.connectPorts(previous.out(0), me.in(0));
    router.log.clear();
    EXPECT_TRUE(me.doAutoRoute(router, second));
    // previous > me becomes previous > second > me, again with the old cable removed first.
    EXPECT_EQ(router.log, (Log{ "previous.o0xme.i0", "second.o0>me.i0", "previous.o0>second.i0" }));
}

TEST_F(AutoRoute, ASourceGoesIntoTheFirstFreeInput)
{
    auto& me = add("me", 2, 1);
    auto& first = add("first", 0, 1);
    auto& second = add("second", 0, 1);
    auto& third = add("third", 0, 1);
    EXPECT_TRUE(me.doAutoRoute(router, first));
    EXPECT_TRUE(me.doAutoRoute(router, second));
    // Both inputs of me are taken by now, so third finds no place.
    EXPECT_FALSE(me.doAutoRoute(router, third));
    EXPECT_EQ(router.log, (Log{ "first.o0>me.i0", "second.o0>me.i1" }));

    // A machine with inputs only, or a machine without inputs to take a source, gets nothing.
    auto& sink = add("sink", 1, 0);
    auto& source = add("source", 0, 1);
    EXPECT_FALSE(me.doAutoRoute(router, sink));
    EXPECT_FALSE(source.doAutoRoute(router, third));
    EXPECT_EQ(router.log.size(), 2u);
}

TEST_F(AutoRoute, ThePanelsMachineViewKnowsItsControllerAndGivesItsSurfacePosition)
{
    auto& me = add("me", 1, 1);
    EXPECT_EQ(me.machineView()->controller(), &me);
    EXPECT_EQ(me.surfacePosition(), -1);
    me.machineView()->setSurfacePosition(3);
    EXPECT_EQ(me.surfacePosition(), 3);

    // The base class loads a view that is no machine view, so machineView stays null after loading
    // too and the position falls back to -1.
    MachineViewController plain;
    EXPECT_EQ(plain.machineView(), nullptr);
    plain.view();
    EXPECT_EQ(plain.machineView(), nullptr);
    EXPECT_EQ(plain.surfacePosition(), -1);
    EXPECT_TRUE(plain.isDoneLoading());
}

} // namespace
} // namespace orvane
