/*
 * Checks the screens that show information and the rules for links they follow. Addresses are
 * first tested alone, then with the system opener, which runs small shell scripts on a narrowed
 * search path. The screen tests share a fixture in which taps pass through the touch dispatcher,
 * notes through a fake MIDI client and the main thread queue, and time moves only by a manual
 * clock. Opened links are recorded, and downloads are answered by hand, so a test picks the order
 * of events.
 */
#include "host/AboutViewController.h"
#include "host/AboutWithPushViewController.h"
#include "host/UseInOrvaneViewController.h"

#include "host/LinkOpener.h"
#include "host/MidiManager.h"
#include "host/OVDeviceManager.h"
#include "host/PageFetcher.h"
#include "platform/DesktopLauncher.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "tests/host/FakeMidiClient.h"
#include "tests/host/RecordingLinkOpener.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

namespace orvane
{
namespace
{

using platform::ui::View;
using platform::ui::ViewController;
using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using Texts = std::vector<juce::String>;

/** Answers downloads when the test says so. */
struct ManualFetcher final : PageFetcher
{
    // Keeps the callback instead of calling it, so a test can answer at any later moment, in any
    // order, or not at all.
    void fetch(const juce::URL& address, Done done) override
    {
        requests.push_back({ address.toString(true), std::move(done) });
    }
    // Only counts. The stored callbacks stay usable, which lets a test deliver an answer after the
    // cancel and see whether the screen ignores it.
    void cancel() override { ++cancels; }
    // In the order asked for: requests[0] is the first download begun. Each pair is the full
    // address and its callback.
    std::vector<std::pair<juce::String, Done>> requests;
    int cancels = 0;
};

/** A window with a root controller on show, a MIDI hub with one keyboard, a bundle folder of its own and an
    opener that only records. */
struct InformationScreens : ::testing::Test
{
    // The root controller completes its appearance before a test presents anything on it. The
    // keyboard is put in the fake's source list before the hub is built from it.
    InformationScreens()
    {
        window.setWindowRoot(true);
        root.view().setFrame(window.bounds());
        window.addSubview(root.view());
        root.beginAppearanceTransition(true, false);
        root.endAppearanceTransition();
        auto fake = std::make_unique<test::FakeMidiClient>();
        fake->sourceList.push_back({ "Keys", "Keys" });
        // The fake moves into the hub on the next line, so this plain pointer is how playNote
        // still reaches it.
        client = fake.get();
        hub = std::make_unique<MidiManager>(std::move(fake), mainThread, "iVorthelVS");
    }
    // The body runs before the members are destroyed, so animations are finished while the views
    // and the clock still exist. The folder is removed recursively because writePage fills it, and
    // deleting a directory as a plain file fails unless it is empty.
    ~InformationScreens() override
    {
        platform::ui::Animator::finishAll();
        tempRoot.getFile().deleteRecursively();
    }

    // Asks for the folder on each call; the scoped paths member points it into this test's own
    // temporary root.
    juce::File bundle() const { return juce::File(platform::StoragePaths::bundleFolder()); }
    // The assertions here leave only this helper when they fail. The test is marked as failed but
    // carries on.
    void writePage(const juce::String& folder, const juce::String& file, const juce::String& html)
    {
        const auto dir = bundle().getChildFile(folder);
        ASSERT_TRUE(dir.createDirectory());
        ASSERT_TRUE(dir.getChildFile(file).replaceWithText(html));
    }

    // With no target view given, the result is in the coordinates that tapAt hands to the window's
    // dispatcher.
    static Point centreOf(const View& view)
    {
        return view.convertPointTo(view.bounds().getCentre(), nullptr);
    }
    void tapAt(Point at)
    {
        platform::ui::TouchScript().tap(at).play(dispatcher, clock);
        // The manual clock stands still unless told to move, so whatever the tap started gets time
        // to run before the test looks.
        clock.advance(1.0);
    }
    void tap(const View& view) { tapAt(centreOf(view)); }
    /** Taps the first word of the page drawn with that text. */
    void tapWord(platform::ui::PageView& page, const juce::String& word)
    {
        // Compares whole fragments, so the argument must be a single word as drawn, and the first
        // match is the one tapped. Words used as links should therefore occur once on the page.
        for (const auto& fragment : page.fragments())
            if (fragment.text == word)
                return tapAt(page.convertPointTo(fragment.area.getCentre(), nullptr));
        // Reached only when no fragment matched, so a missing word fails the test instead of
        // passing as a tap without effect.
        ADD_FAILURE() << "no word " << word;
    }
    // Sends a note-on message. The status byte is 0x90 plus the channel counted from zero: channel
    // 1 gives 0x90 and channel 16 gives 0x9F. The velocity must not be zero, since a note-on with
    // velocity 0 means note-off.
    void playNote(int channel, int note)
    {
        client->delegate->midiSourceReceived(
            { "Keys", "Keys" }, { { 1.0, { std::uint8_t(0x90 | (channel - 1)), std::uint8_t(note), 100 } } });
        // What the hub passes on waits in the manual queue; without this call the screen would not
        // hear of the note.
        mainThread.runPending();
        clock.advance(1.0);
    }
    // Presents without animation and then moves the clock, so the screen has settled before
    // anything is tapped.
    void show(ViewController& screen)
    {
        root.present(screen, ViewController::PresentationStyle::sheet, false);
        clock.advance(1.0);
    }

    // The order of the members matters: each one is declared after those it is built from, such as
    // the clock before its scope, the temporary root before the paths and the queue before the
    // hub. Destruction runs the other way.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    juce::TemporaryFile tempRoot;
    platform::ScopedStoragePaths paths{ tempRoot.getFile().getFullPathName().toStdString() };
    juce::TemporaryFile defaultsFile{ ".plist" };
    platform::UserDefaults defaults{ defaultsFile.getFile() };
    platform::ManualMainThreadQueue mainThread;
    // Does not own the fake; valid only while the hub keeps it.
    test::FakeMidiClient* client = nullptr;
    std::unique_ptr<MidiManager> hub;
    test::RecordingLinkOpener opener;
    View window{ Rect(0, 0, 1024, 768) };
    platform::ui::TouchDispatcher dispatcher{ window };
    ViewController root;
};

//==================================================================================================
// Which addresses are followed

TEST(LinkAddresses, OnlyWebAddressesWithAHostAreFollowedAndOnlyHttpsOnesDownloaded)
{
    // The field web says whether a link may be followed, and secure whether a page may be
    // downloaded. No address here is secure without being web.
    struct Case
    {
        const char* address;
        bool web;
        bool secure;
    };
    const Case cases[] = {
        { "https://example.org/news", true, true }, { "  HTTPS://example.org/", true, true },
        { "http://example.org/news", true, false }, { "file:///etc/passwd", false, false },
        { "javascript:alert(1)", false, false },    { "java\tscript:alert(1)", false, false },
        { "data:text/html,hi", false, false },      { "https:example.org", false, false },
        { "https:///nohost", false, false },        { "veskorvane://", false, false },
        { "news/today.html", false, false },        { "", false, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(LinkOpener::isWebAddress(c.address), c.web) << c.address;
        EXPECT_EQ(LinkOpener::isSecureWebAddress(c.address), c.secure) << c.address;
    }
}

/** Puts only one folder on the search path for a scope. */
struct ScopedSearchPath
{
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // need not stay valid once the environment changes. The last argument of setenv makes it
    // overwrite.
    explicit ScopedSearchPath(const juce::File& folder)
    {
        if (const char* path = std::getenv("PATH"))
            old = path;
        ::setenv("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedSearchPath() { ::setenv("PATH", old.c_str(), 1); }
    // Used when PATH was not set at all; the destructor then sets this value.
    std::string old = "/usr/bin:/bin";
};

// Runs the opener against scripts that stand in for the desktop's tools, so what really arrives at
// the program can be read back from a file.
TEST(SystemLinkOpener, AnOutsideAddressReachesTheBrowserAsOneArgumentAndNothingInItRuns)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    // The temporary file object only picks an unused name; the directory has to be made there. The
    // test removes it with its contents at the end.
    ASSERT_TRUE(folder.createDirectory());
    // Stand-ins for the desktop's programs: the opener notes its arguments, the scheme query knows one
    // program.
    const auto log = folder.getChildFile("opened.txt");
    const auto opener = folder.getChildFile("xdg-open");
    // Writes the number of arguments and then the first one, each on its own line. The file is
    // saved without a byte order mark and with plain line feeds, since "#!" must be its very first
    // bytes and a carriage return would become part of the interpreter's name.
    ASSERT_TRUE(opener.replaceWithText(
        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> '" + log.getFullPathName() + "'\n", false, false, "\n"));
    const auto mime = folder.getChildFile("xdg-mime");
    // Prints a program name only for the one scheme. For others it prints nothing but still exits
    // with 0, so the exit code alone does not tell whether a handler exists.
    ASSERT_TRUE(mime.replaceWithText(
        "#!/bin/sh\nif [ \"$3\" = x-scheme-handler/veskorvane ]; then echo orvane.desktop; fi\nexit 0\n",
        false, false, "\n"));
    ASSERT_TRUE(opener.setExecutePermission(true) && mime.setExecutePermission(true));
    // From here on only the scratch folder is searched. The scripts still run, as they name
    // /bin/sh in full and otherwise use commands built into the shell.
    const ScopedSearchPath path(folder);

    const auto planted = folder.getChildFile("planted");
    // A shell reading this text would create the planted file, through the semicolon or through
    // the backquotes. ${IFS} stands for a blank there, so the address itself contains none.
    const juce::String hostile = "https://example.org/a;echo${IFS}x>" + planted.getFullPathName() +
                                 "`echo${IFS}y>" + planted.getFullPathName() + "`";
    platform::DesktopLauncher desktop;
    SystemLinkOpener system(desktop);
    EXPECT_TRUE(system.canOpen(juce::URL("veskorvane://")));
    EXPECT_FALSE(system.canOpen(juce::URL("javascript:alert(1)")));
    EXPECT_FALSE(system.open(juce::URL("file:///etc/passwd")));
    ASSERT_TRUE(system.open(juce::URL(hostile)));
    // The program runs as a process of its own, so its output file may be read only after it has
    // finished.
    ASSERT_TRUE(desktop.waitForLaunched(10000));

    EXPECT_EQ(log.loadFileAsString(), "1\n" + hostile + "\n") << "one argument, the address as given";
    EXPECT_FALSE(planted.exists()) << "a shell read the address";
    folder.deleteRecursively();
}

// Follows one program file through three states: absent, present but not executable, and
// executable. Only the last makes the scheme openable.
TEST(SystemLinkOpener, TheHostProgramInstalledBesideIsStartedForItsSchemeAndOnlyWhenItIsThere)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    // No desktop programs at all: only what stands beside can open the scheme.
    const ScopedSearchPath path(folder);
    const auto host = folder.getChildFile("orvane");
    const auto started = folder.getChildFile("started.txt");
    platform::DesktopLauncher desktop;
    // Maps a scheme to the program file that serves it. The file need not exist yet: the answers
    // below change as it appears and gains its permission, with the same opener object.
    SystemLinkOpener system(desktop, { { "veskorvane", host } });

    EXPECT_FALSE(system.canOpen(juce::URL("veskorvane://"))) << "nothing installed";
    EXPECT_FALSE(system.open(juce::URL("veskorvane://")));

    ASSERT_TRUE(host.replaceWithText("#!/bin/sh\necho \"$#\" > '" + started.getFullPathName() + "'\n", false,
                                     false, "\n"));
    EXPECT_FALSE(system.canOpen(juce::URL("veskorvane://"))) << "a file that cannot run is no program";
    ASSERT_TRUE(host.setExecutePermission(true));
    EXPECT_TRUE(system.canOpen(juce::URL("veskorvane://")));
    // Schemes are compared without regard to case.
    EXPECT_TRUE(system.canOpen(juce::URL("VESKORVANE://")));
    EXPECT_FALSE(system.canOpen(juce::URL("otherscheme://")));
    ASSERT_TRUE(system.open(juce::URL("veskorvane://open?x=1")));
    ASSERT_TRUE(desktop.waitForLaunched(10000));
    // The script writes its argument count. The address had a path and a query, and 0 shows that
    // none of it was passed on.
    EXPECT_EQ(started.loadFileAsString(), "0\n") << "started with no arguments from the address";
    folder.deleteRecursively();
}

// With a hand-over set, opening our scheme calls it with the program file and starts nothing
// itself.
TEST(SystemLinkOpener, WithAHandOverOurProgramTakesThisOnesPlaceInsteadOfStartingBesideIt)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const ScopedSearchPath path(folder);
    const auto host = folder.getChildFile("orvane");
    const auto started = folder.getChildFile("started.txt");
    ASSERT_TRUE(host.replaceWithText("#!/bin/sh\necho started > '" + started.getFullPathName() + "'\n", false,
                                     false, "\n"));
    ASSERT_TRUE(host.setExecutePermission(true));
    platform::DesktopLauncher desktop;
    SystemLinkOpener system(desktop, { { "veskorvane", host } });

    // Runs with both answers of the hand-over. open() returns that answer, and a refusal does not
    // fall back to starting the program.
    for (const bool underWay : { false, true })
    {
        SCOPED_TRACE(underWay);
        juce::Array<juce::File> handedOver;
        // The callback refers to this pass's local variables, so it is set again in each pass
        // before the opener is used.
        system.setHandOver(
            [&](const juce::File& program)
            {
                handedOver.add(program);
                return underWay;
            });
        EXPECT_EQ(system.open(juce::URL("veskorvane://")), underWay);
        EXPECT_EQ(handedOver, juce::Array<juce::File>{ host });
        // Only our own programs are handed over to.
        EXPECT_FALSE(system.open(juce::URL("otherscheme://")));
        // Still 1 after the other scheme, so that address never reached the callback.
        EXPECT_EQ(handedOver.size(), 1);
    }
    // Waits first, so that a program started by mistake would have had time to write its file
    // before the check.
    ASSERT_TRUE(desktop.waitForLaunched(10000));
    EXPECT_FALSE(started.exists()) << "a second copy was started beside this one";
    folder.deleteRecursively();
}

//==================================================================================================
// The about screen

TEST_F(InformationScreens, TheToolbarHoldsTheTitleCentredBetweenTheFixedSpaceAndDone)
{
    AboutViewController about(hub.get(), opener);
    about.setTitle("About iVorthel - Build 1.0");
    show(about);

    auto& title = *about.titleLabel();
    EXPECT_EQ(title.text(), "About iVorthel - Build 1.0");
    EXPECT_TRUE(title.font().isBold());
    EXPECT_FLOAT_EQ(title.font().getHeight(), platform::ui::Fonts::boldSystem(20.0f).getHeight());
    EXPECT_EQ(title.textColour(), juce::Colour(113, 120, 127));
    EXPECT_EQ(title.shadowOffset(), Point(0.0f, 1.0f));
    EXPECT_EQ(title.shadowColour(), juce::Colours::white.withAlpha(0.5f));
    EXPECT_EQ(title.alignment(), platform::ui::TextAlignment::centre);
    EXPECT_EQ(title.frame().getWidth(), 400.0f);

    const auto bar = about.toolbar()->bounds();
    EXPECT_EQ(bar.getHeight(), 44.0f);
    EXPECT_EQ(bar.getWidth(), about.view().bounds().getWidth());
    auto& done = *about.doneButton();
    EXPECT_EQ(done.currentTitle(), "Done");
    EXPECT_GE(title.frame().getX(), 56.0f) << "the fixed space comes first";
    EXPECT_LE(title.frame().getRight(), done.frame().getX());
    // The title starts after a fixed 56 points, so its left gap is measured from there and not
    // from the bar's edge. It must equal the gap between the title and Done, give or take half a
    // point of rounding.
    EXPECT_NEAR(title.frame().getX() - 56.0f, done.frame().getX() - title.frame().getRight(), 0.5f)
        << "equal flexible spaces either side";
    EXPECT_GT(done.frame().getRight(), bar.getWidth() - 16.0f) << "Done at the right end";
    EXPECT_EQ(about.webView()->frame().getY(), bar.getBottom());
}

// A page called "guide" is guide/guide.html in the bundle folder. The second folder holds a file
// of the same name with other text, so finding the right file name in the wrong folder would show.
TEST_F(InformationScreens, ABundlePageIsReadFromTheFolderOfItsNameAndAnyOtherShowsEmpty)
{
    writePage("guide", "guide.html", "<h1>Guide</h1><p>Play it.</p>");
    writePage("other", "guide.html", "<p>Not this one.</p>");
    AboutViewController about(hub.get(), opener);

    about.startLoadingFromBundle("guide");
    ASSERT_EQ(about.webView()->document().size(), 2u);
    EXPECT_EQ(about.webView()->document()[0].plainText(), "Guide");

    // The good page is loaded again before each bad name, so an empty document proves that the bad
    // name cleared it. Names with path steps count as missing pages, even where the path leads
    // back to the guide's folder.
    for (const char* name : { "missing", "", "..", "other/../guide", "../Bundle/guide" })
    {
        about.startLoadingFromBundle("guide");
        about.startLoadingFromBundle(name);
        EXPECT_TRUE(about.webView()->document().empty()) << name;
    }
}

// The screen listens for its note only while it is up: the hub has one target while it shows and
// none after Done.
TEST_F(InformationScreens, DoneClosesTheScreenAndGivesUpItsNote)
{
    AboutViewController about(hub.get(), opener);
    show(about);
    EXPECT_TRUE(about.isListeningForDoneNote());
    EXPECT_EQ(hub->targetCount(), 1);

    tap(*about.doneButton());
    EXPECT_EQ(root.presentedController(), nullptr);
    EXPECT_FALSE(about.isListeningForDoneNote());
    EXPECT_EQ(hub->targetCount(), 0);
}

TEST_F(InformationScreens, OnlyTheNoteC3OnChannelOneClosesTheScreen)
{
    struct Case
    {
        int channel;
        int note;
        bool closes;
    };
    // Each refused case differs from the accepted one in a single value: the channel is 2 or 16
    // instead of 1, or the note is 49 instead of 48. The closing case comes last.
    for (const auto& c :
         { Case{ 2, 48, false }, Case{ 1, 49, false }, Case{ 16, 48, false }, Case{ 1, 48, true } })
    {
        AboutViewController about(hub.get(), opener);
        show(about);
        playNote(c.channel, c.note);
        EXPECT_EQ(root.presentedController() == nullptr, c.closes) << c.channel << " " << c.note;
        EXPECT_EQ(about.isListeningForDoneNote(), !c.closes);
        // Clears a screen that stayed open before its controller goes out of scope at the end of
        // the pass, so the next one is presented on an empty root.
        root.dismiss(false);
    }
    EXPECT_EQ(hub->targetCount(), 0) << "each screen gave up its note when it went";
}

TEST_F(InformationScreens, APageFollowsWebLinksInTheBrowserAndNoOtherLink)
{
    // The last link spells the j of its scheme as a character reference, so it looks harmless
    // until the HTML is decoded. The address has to be judged after decoding.
    writePage("links", "links.html",
              "<h1>Links</h1><p><a href=\"https://example.org/a\">secure</a> "
              "<a href=\"http://example.org/b\">plain</a> <a href=\"file:///etc/passwd\">local</a> "
              "<a href=\"javascript:alert(1)\">script</a> <a href=\"other.html\">relative</a> "
              "<a href=\"&#106;avascript:alert(2)\">coded</a></p>");
    AboutViewController about(hub.get(), opener);
    show(about);
    about.startLoadingFromBundle("links");
    // Kept from before the taps, to compare with the page afterwards.
    const auto shown = about.webView()->document()[1].plainText();

    for (const char* word : { "secure", "plain", "local", "script", "relative", "coded" })
        tapWord(*about.webView(), word);

    // Both web links open, in the order tapped. Plain http is enough for the browser, though it is
    // refused for downloads.
    EXPECT_EQ(opener.opened, (Texts{ "https://example.org/a", "http://example.org/b" }));
    ASSERT_EQ(about.webView()->document().size(), 2u) << "nothing followed inside the screen";
    EXPECT_EQ(about.webView()->document()[1].plainText(), shown);
    EXPECT_EQ(root.presentedController(), &about);
}

TEST_F(InformationScreens, AWebPageIsDownloadedOnlyOverHttpsWithTheSpinnerWhileItComes)
{
    auto fetcher = std::make_unique<ManualFetcher>();
    // Refers into the fetcher object, which stays where it is when its owning pointer moves into
    // the screen. It is valid for as long as the screen keeps the fetcher.
    auto& requests = fetcher->requests;
    AboutViewController about(hub.get(), opener, std::move(fetcher));
    show(about);

    // A refused address returns false before anything begins: no request is made and the spinner
    // does not start.
    for (const char* refused : { "http://example.org/news", "file:///etc/passwd", "javascript:alert(1)", "" })
    {
        EXPECT_FALSE(about.startLoadingFromWeb(refused)) << refused;
        EXPECT_FALSE(about.spinner()->isAnimating());
    }
    EXPECT_TRUE(requests.empty());

    ASSERT_TRUE(about.startLoadingFromWeb("https://example.org/news"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, "https://example.org/news");
    EXPECT_TRUE(about.spinner()->isAnimating());
    EXPECT_TRUE(about.isLoading());

    // Plays the network's answer. The spinner stops and the text replaces the document within this
    // call.
    requests[0].second(true, "<p>Fresh news</p>");
    EXPECT_FALSE(about.spinner()->isAnimating());
    ASSERT_EQ(about.webView()->document().size(), 1u);
    EXPECT_EQ(about.webView()->document()[0].plainText(), "Fresh news");
}

// Requests are numbered across the whole test: 0 is gone, 1 is first, 2 is second and 3 is third.
TEST_F(InformationScreens, AFailedDownloadChangesNothingAndOnlyTheLatestLoadIsShown)
{
    writePage("home", "home.html", "<p>Home</p>");
    auto fetcher = std::make_unique<ManualFetcher>();
    auto& requests = fetcher->requests;
    AboutViewController about(hub.get(), opener, std::move(fetcher));
    about.startLoadingFromBundle("home");

    ASSERT_TRUE(about.startLoadingFromWeb("https://example.org/gone"));
    // A failed answer leaves the page that was there and only stops the spinner.
    requests[0].second(false, {});
    EXPECT_EQ(about.webView()->document()[0].plainText(), "Home");
    EXPECT_FALSE(about.spinner()->isAnimating());

    ASSERT_TRUE(about.startLoadingFromWeb("https://example.org/first"));
    ASSERT_TRUE(about.startLoadingFromWeb("https://example.org/second"));
    // Answered in reverse order. The older answer comes last but belongs to a load that has been
    // replaced, so it must not overwrite the newer page.
    requests[2].second(true, "<p>Second</p>");
    requests[1].second(true, "<p>First</p>");
    EXPECT_EQ(about.webView()->document()[0].plainText(), "Second");

    // A bundle page asked for after a download began wins over it too.
    ASSERT_TRUE(about.startLoadingFromWeb("https://example.org/third"));
    about.startLoadingFromBundle("home");
    EXPECT_FALSE(about.spinner()->isAnimating());
    // The download succeeds, but too late: the bundle page was asked for after it.
    requests[3].second(true, "<p>Third</p>");
    EXPECT_EQ(about.webView()->document()[0].plainText(), "Home");
}

TEST_F(InformationScreens, DoneStopsADownloadUnderWay)
{
    writePage("home", "home.html", "<p>Home</p>");
    auto fetcher = std::make_unique<ManualFetcher>();
    // The screen takes ownership of the fetcher, so this pointer is kept for looking at its counts
    // and requests.
    auto* made = fetcher.get();
    AboutViewController about(hub.get(), opener, std::move(fetcher));
    about.startLoadingFromBundle("home");
    ASSERT_TRUE(about.startLoadingFromWeb("https://example.org/slow"));
    // Called directly, because this screen is never presented and has no button on the window to
    // tap.
    about.doneTapped();
    EXPECT_EQ(made->cancels, 1);
    EXPECT_FALSE(about.isLoading());
    EXPECT_FALSE(about.spinner()->isAnimating());
    // The fake's cancel does not drop the callback, so it is the screen that has to ignore this
    // answer.
    made->requests[0].second(true, "<p>Late</p>");
    EXPECT_EQ(about.webView()->document()[0].plainText(), "Home") << "an answer after Done is not shown";
}

//==================================================================================================
// The about screen with the last headline

TEST_F(InformationScreens, TheBannerShowsTheLastHeadlineAndATapOpensItsLink)
{
    // The link and the message are stored before the screen is made, which is given the same
    // defaults.
    ASSERT_TRUE(
        defaults.setString(AboutWithPushViewController::lastPushURLKey, "https://example.org/story").wasOk());
    ASSERT_TRUE(
        defaults.setString(AboutWithPushViewController::lastPushMessageKey, "New sounds are out").wasOk());
    AboutWithPushViewController about(hub.get(), opener, defaults);
    show(about);

    auto& banner = *about.headlineView();
    EXPECT_FALSE(banner.isHidden());
    // The parts are stacked without gaps: toolbar, banner, then the page, which fills the rest
    // down to the bottom of the view.
    EXPECT_EQ(banner.frame().getY(), about.toolbar()->frame().getBottom());
    EXPECT_EQ(about.latestHeadline()->text(), "New sounds are out");
    EXPECT_EQ(about.webView()->frame().getY(), banner.frame().getBottom());
    EXPECT_EQ(about.webView()->frame().getBottom(), about.view().bounds().getBottom());
    auto& instruction = *about.instructionLabel();
    EXPECT_EQ(instruction.borderWidth(), 1.0f);
    EXPECT_EQ(instruction.borderColour(), juce::Colours::white);
    EXPECT_EQ(instruction.cornerRadius(), 4.0f);
    EXPECT_TRUE(instruction.clipsToBounds());

    tap(*about.latestHeadline());
    EXPECT_EQ(opener.opened, Texts{ "https://example.org/story" });
    EXPECT_EQ(root.presentedController(), &about) << "the story opens in the browser, the screen stays";
}

TEST_F(InformationScreens, AHeadlineWithoutAWebLinkGetsNoBannerAndOpensNothing)
{
    // The null entry has to come first. The defaults are shared by all passes, so once a later
    // pass has stored a link there is no longer a case without one.
    const char* const links[] = { nullptr, "", "javascript:alert(1)", "file:///etc/passwd", "story.html" };
    for (const auto* link : links)
    {
        if (link != nullptr)
        {
            ASSERT_TRUE(defaults.setString(AboutWithPushViewController::lastPushURLKey, link).wasOk());
        }
        ASSERT_TRUE(defaults.setString(AboutWithPushViewController::lastPushMessageKey, "Click me").wasOk());
        AboutWithPushViewController about(hub.get(), opener, defaults);
        show(about);
        const juce::String name = link != nullptr ? link : "(none)";
        EXPECT_TRUE(about.headlineView()->isHidden()) << name;
        EXPECT_EQ(about.webView()->frame().getY(), about.toolbar()->frame().getBottom()) << name;
        // The handler is called directly as well as through a touch at the banner's place, so it
        // must check the link itself and not rely on the banner being hidden.
        about.latestHeadlineTapped();
        tapAt(centreOf(*about.headlineView()));
        EXPECT_TRUE(opener.opened.empty()) << name;
        root.dismiss(false);
    }
}

//==================================================================================================
// Using the program inside the host

TEST_F(InformationScreens, TheHostPopoverNamesTheProgramAndSaysWhatThisComputerAllows)
{
    // The two names are set separately and either may be empty. The field says is a part of the
    // explaining text, not the whole of it.
    struct Case
    {
        const char* titleName;
        const char* buttonName;
        bool installed;
        const char* title;
        const char* button;
        const char* says;
    };
    // An empty title name gives "Orvane-Ready", and "Vorthel" gives "Vorthel is Orvane-Ready". The
    // last case uses two different names, so a mix-up between title and button would show.
    const Case cases[] = {
        { "", "", false, "Orvane-Ready", "Use in Orvane", "not installed on this computer" },
        { "", "iVorthel", false, "Orvane-Ready", "Use iVorthel in Orvane", "here iVorthel plays on its own" },
        { "iVorthel", "", true, "iVorthel is Orvane-Ready", "Use in Orvane",
          "the button closes iVorthel and opens Orvane in its place" },
        { "Vorthel", "iVorthel", true, "Vorthel is Orvane-Ready", "Use iVorthel in Orvane",
          "installed on this" },
    };
    for (const auto& c : cases)
    {
        test::RecordingLinkOpener here;
        if (c.installed)
            here.installedSchemes.insert("veskorvane");
        UseInOrvaneViewController screen(here);
        screen.setAppNameInTitle(c.titleName);
        screen.setAppNameInButton(c.buttonName);
        // Asks for the view once the names are set and before the labels are read.
        screen.view();
        EXPECT_EQ(screen.titleLabel()->text(), c.title);
        EXPECT_EQ(screen.useInOrvaneButton()->titleForState(platform::ui::Control::normal), c.button);
        EXPECT_TRUE(screen.blurbLabel()->text().contains(c.says)) << screen.blurbLabel()->text();
        // The words "not installed" must appear exactly when the scheme has no program, whatever
        // names were set.
        EXPECT_EQ(screen.blurbLabel()->text().contains("not installed"), !c.installed);
    }
}

TEST_F(InformationScreens, TheHostButtonOpensTheHostWhenInstalledAndOtherwiseItsPage)
{
    for (const bool installed : { false, true })
    {
        test::RecordingLinkOpener here;
        if (installed)
            here.installedSchemes.insert("veskorvane");
        auto made = UseInOrvaneViewController::useInOrvaneInPopover(here);
        made.controller->setAppNameInButton("iVorthel");
        made.popover->presentFromRect({ 900, 10, 40, 40 }, window, platform::ui::ArrowDirection::up, false);
        clock.advance(1.0);
        ASSERT_TRUE(made.popover->isVisible());
        tap(*made.controller->useInOrvaneButton());
        // One button, two targets: the host's own address when its scheme can be opened, and its
        // store page when it cannot.
        EXPECT_EQ(here.opened,
                  Texts{ installed ? OVDeviceManager::orvaneURL : OVDeviceManager::orvaneStorePage });
        // Closes the popover while the controller and the opener of this pass still exist.
        made.popover->dismiss(false);
    }
}

// The link goes both ways: the controller knows its popover and the popover holds the controller.
// The popover's size is taken from the frame of the controller's view.
TEST_F(InformationScreens, TheHostPopoverKnowsItsPopoverAndIsSizedToItsView)
{
    auto made = UseInOrvaneViewController::useInOrvaneInPopover(opener);
    EXPECT_EQ(made.controller->containingPopover(), made.popover.get());
    const auto frame = made.controller->view().frame();
    EXPECT_EQ(made.popover->popoverContentSize(),
              (platform::ui::ContentSize{ frame.getWidth(), frame.getHeight() }));
    EXPECT_EQ(made.popover->contentController(), made.controller.get());
}

} // namespace
} // namespace orvane
