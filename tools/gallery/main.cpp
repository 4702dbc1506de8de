// ivs-gallery: one window showing every common view of the toolkit working, for looking at and for
// screenshots. Usage: ivs-gallery [--screenshot FILE] [--show
// popover|alert|menu|pushed|controls|widgets|surface|settings|tempo|pianoroll] It reports what it does on
// stdout
// ("gallery: ..."), which the window test reads.
#include "tools/gallery/ControlsPage.h"
#include "tools/gallery/MenusSection.h"
#include "tools/gallery/PianoRollSection.h"
#include "tools/gallery/SettingsSection.h"
#include "tools/gallery/SurfaceSection.h"
#include "tools/gallery/WidgetsSection.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BuiltInPictures.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menu.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageView.h"
#include "platform/ui/PngFile.h"
#include "platform/ui/Popover.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/RootWindow.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ToolkitClock.h"
#include "ui/controls/ControlPictures.h"

#include <iostream>
#include <memory>
#include <vector>

namespace
{

using namespace platform::ui;
using Rect = juce::Rectangle<float>;

// std::endl flushes after each line, so a test reading through a pipe sees it at once and not when
// a buffer fills.
void report(const juce::String& what)
{
    std::cout << "gallery: " << what << std::endl;
}

/** A table of strings; a tap on a row calls back with its index. */
class ListController : public ViewController, private TableView::DataSource, private TableView::Delegate
{
public:
    // The table is not built here: the titles and the callback are stored until loadView and the
    // table's data calls need them. An empty callback is allowed and simply makes taps do nothing
    // more than deselect.
    ListController(const juce::String& title, juce::StringArray rowTitles, std::function<void(int)> picked,
                   bool disclosure = true)
        : rows(std::move(rowTitles)), onPick(std::move(picked)), showsDisclosure(disclosure)
    {
        setTitle(title);
    }

    // Null until loadView has run. The controller's view owns the table, so callers must not
    // delete it.
    TableView* table() const { return tableView; }

protected:
    void loadView() override
    {
        auto owned = std::make_unique<TableView>(Rect(0, 0, 300, 400));
        // The plain pointer is taken before setView receives ownership, because owned is empty
        // after the move.
        tableView = owned.get();
        // The identifier must match the one cellForRow dequeues, and the factory must be
        // registered before the table asks for its first cell.
        tableView->registerCell("row",
                                [](const juce::String& id) { return std::make_unique<TableViewCell>(id); });
        tableView->setDataSource(this);
        tableView->setDelegate(this);
        tableView->setBackgroundColour(Style::panel);
        setView(std::move(owned));
    }

private:
    int numberOfRows(TableView&, int) override { return rows.size(); }

    // A dequeued cell may have shown another row before, so both the text and the accessory are
    // set each time, including the case with no accessory.
    TableViewCell& cellForRow(TableView& table, IndexPath path) override
    {
        auto& cell = table.dequeueReusableCell("row");
        cell.textLabel().setText(rows[path.row]);
        cell.setAccessory(showsDisclosure ? TableViewCell::Accessory::disclosureIndicator
                                          : TableViewCell::Accessory::none);
        return cell;
    }

    void didSelectRow(TableView& table, IndexPath path) override
    {
        // The highlight is cleared before the callback runs, since the callback may push a page or
        // dismiss the popover that holds this table.
        table.deselectRow(path, true);
        if (onPick)
            onPick(path.row);
    }

    juce::StringArray rows;
    std::function<void(int)> onPick;
    bool showsDisclosure;
    TableView* tableView = nullptr;
};

/** A page of formatted text, pushed from the list. */
class PageController : public ViewController
{
public:
    // The HTML is kept as a string until loadView builds the page view from it.
    PageController(const juce::String& title, juce::String pageHtml) : html(std::move(pageHtml))
    {
        setTitle(title);
    }

protected:
    void loadView() override
    {
        auto page = std::make_unique<PageView>(Rect(0, 0, 300, 400));
        page->setBackgroundColour(Style::panel);
        page->loadHtml(html);
        setView(std::move(page));
    }

private:
    juce::String html;
};

// The name goes into the markup as it stands, so it must hold no HTML characters. The names made
// by names() consist of letters, digits and a space.
juce::String pageFor(const juce::String& name)
{
    return "<h2>" + name +
           "</h2><p>A page of <b>formatted text</b> from local HTML, as the help and about "
           "screens show it. <i>Links</i> open in the browser: <a href=\"https://www.example.org/\">a web "
           "page</a>.</p><ul><li>headings and paragraphs</li><li>bold and italic "
           "spans</li><li>lists</li></ul>";
}

/** Every common view on one screen, laid out at 1024 x 768 points. */
class ViewsPage : public View
{
public:
    ViewsPage() : View(Rect(0, 0, 1024, 768))
    {
        setBackgroundColour(Style::background);

        title.setText("View toolkit gallery");
        title.setFont(Fonts::named("HelveticaNeue-Bold", Style::headlineSize));
        title.setTextColour(Style::text);
        addSubview(title);

        // A navigation controller: a table whose rows push pages.
        list = std::make_unique<ListController>("Sounds", names(), [this](int row) { push(row); });
        // The navigation controller takes the list by reference, so the page keeps owning it. The
        // list member is declared before navigation and therefore outlives it.
        navigation = std::make_unique<NavigationController>(*list);
        navigation->view().setFrame({ 20, 70, 300, 480 });
        addSubview(navigation->view());

        // Buttons that show the overlays.
        addButton("Popover", [this](Button& b) { showPopover(b); });
        addButton("Alert", [this](Button&) { showAlert(); });
        addButton("Menu", [this](Button& b) { showMenu(b); });
        addButton("Animate", [this](Button&) { animateSquares(); });

        field.setPlaceholder("Type a name");
        addSubview(field);
        spinner.startAnimating();
        addSubview(spinner);
        status.setText("Touch anything; Alt-drag pinches, Ctrl-drag pans with two fingers.");
        status.setTextColour(Style::dimText);
        status.setFont(Fonts::named("Helvetica", Style::bodySize));
        addSubview(status);

        buildZoomableGrid();
        buildPictures();
        buildSquares();
        // The menus and text entry of the touch controls, in the strip under the pictures.
        menus = makeMenusSection({ 20, 690, 984, 70 }, [](const juce::String& line) { report(line); });
        addSubview(*menus);
        // Runs last because it places the buttons, pictures and squares by walking their vectors,
        // which have to be filled first.
        layoutSubviews();
    }

    ~ViewsPage() override
    {
        // Overlays first: they sit in this tree.
        popover.reset();
        alert.reset();
        menu.reset();
    }

    // Sets fixed frames for the 1024 x 768 page. The navigation view, the zoomable grid's content
    // and the menus strip get their frames in the building code instead.
    void layoutSubviews() override
    {
        title.setFrame({ 20, 16, 600, 36 });
        float x = 350;
        // Buttons are 110 wide at steps of 120, so the four start at x 350, 470, 590 and 710.
        for (auto& b : buttons)
        {
            b->setFrame({ x, 70, 110, 40 });
            x += 120;
        }
        field.setFrame({ 350, 124, 350, 32 });
        // The centre at y 140 matches that of the text field, which runs from 124 to 156 and ends
        // at x 700.
        spinner.setFrame(Rect(20, 20).withCentre({ 730, 140 }));
        status.setFrame({ 350, 164, 650, 20 });
        scroll.setFrame({ 350, 200, 400, 350 });
        for (size_t i = 0; i < squares.size(); ++i)
            squares[i]->setFrame({ 780, 200 + 120.0f * static_cast<float>(i), 60, 60 });
        float px = 20;
        for (auto& p : pictures)
        {
            const auto size = p->frame().getWidth();
            // Centres each picture on y 655. The largest, 64 points, spans 623 to 687 and so ends
            // just above the menus strip at 690.
            p->setFrame({ px, 590 + (130 - size) / 2, size, size });
            px += size + 12;
        }
    }

    // Indices follow the order of the addButton calls: 0 Popover, 1 Alert, 2 Menu, 3 Animate. The
    // show method and the application's button report rely on that order. An index out of range
    // throws from at().
    Button& button(int index) { return *buttons.at(static_cast<size_t>(index)); }

    // Opens one overlay or page by its command-line word; a word not listed here changes nothing.
    // The word "pushed" opens row 3, which is "Keys 1".
    void show(const juce::String& what)
    {
        if (what == "popover")
            showPopover(button(0));
        else if (what == "alert")
            showAlert();
        else if (what == "menu")
            showMenu(button(2));
        else if (what == "pushed")
            push(3);
    }

private:
    // Makes 200 titles by cycling through the eight kinds and raising the number after each round:
    // row 0 is "Pad 1", row 13 is "Sweep 2" and row 199 is "Pluck 25".
    static juce::StringArray names()
    {
        juce::StringArray result;
        const char* kinds[] = { "Pad", "Lead", "Bass", "Keys", "Bell", "Sweep", "Drone", "Pluck" };
        for (int i = 0; i < 200; ++i)
            result.add(juce::String(kinds[i % 8]) + " " + juce::String(i / 8 + 1));
        return result;
    }

    void addButton(const juce::String& name, std::function<void(Button&)> action)
    {
        auto b = std::make_unique<Button>(Button::Type::roundedRect);
        b->setTitle(name);
        // The handler needs the button after b has been moved from. Moving the unique_ptr into the
        // vector changes the owner, not the address, so this pointer stays good for as long as
        // buttons holds the button.
        auto* raw = b.get();
        attachments.push_back(b->addTarget(
            [raw, name, action = std::move(action)](Control&, Control::Event)
            {
                report("tapped " + name);
                action(*raw);
            },
            Control::touchUpInside));
        addSubview(*b);
        buttons.push_back(std::move(b));
    }

    // The navigation controller takes the page by reference, so pages keeps it alive. Nothing
    // removes entries, so each push adds one controller that stays until this view is destroyed.
    void push(int row)
    {
        const auto name = names()[row];
        pages.push_back(std::make_unique<PageController>(name, pageFor(name)));
        navigation->push(*pages.back(), true);
        report("pushed " + name);
    }

    void showPopover(Button& anchor)
    {
        const juce::StringArray waves{ "Sine",  "Triangle", "Saw",  "Square", "Pulse 25%", "Noise",
                                       "Organ", "Choir",    "Bell", "Voice",  "Strings",   "Brass" };
        popoverList = std::make_unique<ListController>(
            "Waves", waves,
            [this, waves](int row)
            {
                // The handler holds its own copy of waves, since the local array is gone by the
                // time a row is tapped. It dismisses the popover and does not reset it, because
                // this code runs inside a tap on the popover's own list.
                report("picked " + waves[row]);
                if (popover != nullptr)
                    popover->dismiss(true);
            },
            false);
        popoverList->setPreferredContentSize({ 220, 300 });
        popover = std::make_unique<Popover>(*popoverList);
        popover->presentFromRect(anchor.bounds(), anchor, ArrowDirection::any, true);
        report("popover shown");
    }

    void showAlert()
    {
        alert = std::make_unique<AlertView>("Save Preset", "Give the sound a name.",
                                            juce::StringArray{ "Cancel", "Save" }, 0);
        alert->setStyle(AlertView::Style::plainTextInput);
        alert->setText("Warm Pad");
        // Set before show, so an answer finds its handler. It captures nothing from the page, and
        // reports the index followed by the entered text.
        alert->onDismiss = [](int index, const juce::String& text)
        { report("alert answered " + juce::String(index) + " " + text); };
        alert->show(*this);
        report("alert shown");
    }

    // Each item's action keeps its own string copy for the report. The menu is placed at the
    // middle of the button's lower edge, in the button's coordinates: for bounds of 110 by 40
    // starting at zero, that is the point 55, 40.
    void showMenu(Button& anchor)
    {
        std::vector<MenuItem> items;
        for (const char* name : { "Cut", "Copy", "Paste", "Clear" })
            items.push_back({ name, [n = juce::String(name)] { report("menu " + n); } });
        menu = std::make_unique<Menu>(std::move(items));
        menu->showAt(anchor.bounds().getCentre().withY(anchor.bounds().getBottom()), anchor);
        report("menu shown");
    }

    /** A grid of painted knobs and lights in a scroll view that pinches between half and three times. */
    void buildZoomableGrid()
    {
        grid.setFrame({ 0, 0, 640, 560 });
        auto& library = ImageLibrary::shared();
        for (int i = 0; i < 48; ++i)
        {
            // The last of six columns holds lights, green in even rows (i = 5) and red in odd ones
            // (i = 11). The others hold knobs numbered from 01 to 49 in jumps of seven: i = 1
            // gives knob_08 and i = 3 gives knob_22. The padding keeps two digits, as the picture
            // names have.
            const auto name = (i % 6 == 5) ? juce::String(i % 12 == 5 ? "led-green-on" : "led-red-off")
                                           : "knob_" + juce::String(1 + (i * 7) % 49).paddedLeft('0', 2);
            auto view = std::make_unique<ImageView>(library.image(name, 2.0f));
            const int row = i / 6;
            // Column centres run from 53 to 583 and row centres from 35 to 525, which spreads the
            // 6 x 8 views over the 640 x 560 grid.
            view->setFrame(Rect(64, 64).withCentre(
                { 53.0f + 106.0f * static_cast<float>(i % 6), 35.0f + 70.0f * static_cast<float>(row) }));
            view->setContentMode(ContentMode::aspectFit);
            grid.addSubview(*view);
            gridViews.push_back(std::move(view));
        }
        // The content is larger than the 400 x 350 scroll frame, so it scrolls at normal size; at
        // the smallest zoom it measures 320 x 280 and fits whole. Keep it equal to the grid's
        // frame.
        scroll.setContentSize({ 640, 560 });
        scroll.setMinimumZoomScale(0.5f);
        scroll.setMaximumZoomScale(3.0f);
        scroll.setDelegate(&zoomDelegate);
        zoomDelegate.zoomed = &grid;
        scroll.setBackgroundColour(Style::panel);
        scroll.addSubview(grid);
        addSubview(scroll);
    }

    // Fills a strip until the next picture would not fit, then stops, even if a later one is
    // smaller. Each takes its side plus 12 points: thirteen of 64 points use 988 of the 990, and a
    // fourteenth ends the loop.
    void buildPictures()
    {
        auto& library = ImageLibrary::shared();
        float width = 0;
        for (const auto& name : BuiltInPictures::galleryNames())
        {
            const auto size = library.pointSize(name);
            // The longer side decides, held between 24 and 64 points. The view's frame carries the
            // result to layoutSubviews, which reads the width back when it places the row.
            const float side = juce::jlimit(24.0f, 64.0f, static_cast<float>(juce::jmax(size.x, size.y)));
            width += side + 12;
            if (width > 990)
                break;
            auto view = std::make_unique<ImageView>(library.image(name, 2.0f));
            view->setFrame({ 0, 0, side, side });
            view->setContentMode(ContentMode::aspectFit);
            addSubview(*view);
            pictures.push_back(std::move(view));
        }
    }

    void buildSquares()
    {
        const juce::Colour colours[] = { Style::accent, Style::ledOrange, Style::ledGreen };
        for (auto colour : colours)
        {
            auto square = std::make_unique<View>(Rect(0, 0, 60, 60));
            square->setBackgroundColour(colour);
            square->setCornerRadius(Style::mediumRadius);
            addSubview(*square);
            squares.push_back(std::move(square));
        }
    }

    void animateSquares()
    {
        // Switched before the animations are made, so the same button sends the squares out on one
        // tap and back on the next.
        swingOut = !swingOut;
        for (size_t i = 0; i < squares.size(); ++i)
        {
            auto* square = squares[i].get();
            const float turn = swingOut ? juce::MathConstants<float>::halfPi : 0.0f;
            // The second argument grows by 0.1 for each square, which staggers them.
            View::animate(
                0.6, 0.1 * static_cast<double>(i), AnimationCurve::easeInOut,
                [square, turn, this]
                {
                    // The resting centre of 810 has to match layoutSubviews, which puts the
                    // 60-point squares at x 780: 780 + 30 = 810.
                    square->setCenter(square->center().withX(swingOut ? 950.0f : 810.0f));
                    square->setTransform(juce::AffineTransform::rotation(turn));
                    square->setAlpha(swingOut ? 0.5f : 1.0f);
                },
                [i](bool finished)
                {
                    // Only the first square reports, so one run gives at most one line, and none
                    // if that animation did not finish.
                    if (finished && i == 0)
                        report("animation finished");
                });
        }
    }

    struct ZoomDelegate : ScrollView::Delegate
    {
        // Null until buildZoomableGrid points it at the grid; from then on the scroll view gets
        // that view as the one to scale.
        View* zoomed = nullptr;
        View* viewForZooming(ScrollView&) override { return zoomed; }
    };

    Label title{ Rect() };
    Label status{ Rect() };
    TextField field{ Rect() };
    Spinner spinner;
    ScrollView scroll{ Rect() };
    View grid;
    ZoomDelegate zoomDelegate;
    std::vector<std::unique_ptr<ImageView>> gridViews;
    std::vector<std::unique_ptr<ImageView>> pictures;
    std::vector<std::unique_ptr<View>> squares;
    std::unique_ptr<View> menus;
    std::vector<std::unique_ptr<Button>> buttons;
    std::vector<Control::TargetAttachment> attachments;
    std::unique_ptr<ListController> list;
    std::unique_ptr<NavigationController> navigation;
    std::vector<std::unique_ptr<PageController>> pages;
    // Declared before popover, which refers to this controller, so that the popover is also the
    // first of the two to be destroyed.
    std::unique_ptr<ListController> popoverList;
    std::unique_ptr<Popover> popover;
    std::unique_ptr<AlertView> alert;
    std::unique_ptr<Menu> menu;
    bool swingOut = false;
};

/** The pages, views, controls and widgets, with a button that turns to the next. */
class Gallery : public View
{
public:
    Gallery() : View(Rect(0, 0, 1024, 768))
    {
        // The pages are all created and added once; turning a page just changes which are hidden,
        // so each keeps its state. The page button is added last and lies above them.
        addSubview(views);
        controls.setFrame(bounds());
        addSubview(controls);
        addSubview(*widgets);
        addSubview(*surface);
        addSubview(settings->view());
        pianoRoll->setHidden(true);
        addSubview(*pianoRoll);
        pageButton.setFrame({ 874, 16, 130, 36 });
        addSubview(pageButton);
        pageAttachment = pageButton.addTarget(
            [this](Control&, Control::Event) { showPage((page + 1) % pageCount); }, Control::touchUpInside);
        showPage(0);
    }

    // Takes a page from 0 to 4, which also indexes both name tables. The button is titled with the
    // page it leads to, not the one shown: on page 4 it reads "Views", since (4 + 1) % 5 is 0.
    void showPage(int shown)
    {
        static const char* const names[pageCount] = { "views", "controls", "widgets", "surface", "settings" };
        static const char* const titles[pageCount] = { "Views", "Controls", "Widgets", "Surface",
                                                       "Settings" };
        page = shown;
        views.setHidden(page != 0);
        controls.setHidden(page != 1);
        widgets->setHidden(page != 2);
        surface->setHidden(page != 3);
        settings->view().setHidden(page != 4);
        // Hidden on each turn, so the piano roll goes away as soon as the button or a show word
        // leads to a page.
        pianoRoll->setHidden(true);
        pageButton.setTitle(titles[(page + 1) % pageCount]);
        report(juce::String(names[page]) + " page");
    }

    Button& button(int index) { return views.button(index); }
    ControlsPage& controlsPage() { return controls; }

    // Turns to the page a word names and passes words it does not know on to the views page, which
    // is already the one shown after construction.
    void show(const juce::String& what)
    {
        if (what == "controls")
            showPage(1);
        else if (what == "widgets")
            showPage(2);
        else if (what == "surface")
            showPage(3);
        else if (what == "pianoroll")
        {
            // Shown over the pages, only on request.
            showPage(3);
            // The page number stays 3 here, so the button still reads "Settings" and leads on from
            // the surface page. The report therefore gives "surface page" first and then
            // "pianoroll page".
            surface->setHidden(true);
            pianoRoll->setHidden(false);
            report("pianoroll page");
        }
        else if (what == "settings" || what == "tempo")
        {
            showPage(4);
            settings->show(what);
        }
        else
            views.show(what);
    }

private:
    ViewsPage views;
    ControlsPage controls{ [](const juce::String& line) { report(line); } };
    // The piano roll is not counted, so the button never stops at it. The name and title tables
    // take their size from this constant.
    static constexpr int pageCount = 5;
    int page = 0;
    std::unique_ptr<View> widgets =
        makeWidgetsSection(Rect(0, 0, 1024, 768), [](const juce::String& line) { report(line); });
    std::unique_ptr<View> surface =
        makeSurfaceSection(Rect(0, 0, 1024, 768), [](const juce::String& line) { report(line); });
    std::unique_ptr<SettingsSection> settings =
        makeSettingsSection(Rect(0, 0, 1024, 768), [](const juce::String& line) { report(line); });
    std::unique_ptr<View> pianoRoll =
        makePianoRollSection(Rect(0, 0, 1024, 768), [](const juce::String& line) { report(line); });
    Button pageButton{ Button::Type::roundedRect };
    Control::TargetAttachment pageAttachment;
};

// Gives the argument right after the first match of the flag, or an empty string if the flag is
// missing or stands last. The next argument is taken whatever it is, even another flag.
juce::String argumentAfter(const juce::StringArray& args, const juce::String& flag)
{
    const int index = args.indexOf(flag);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
}

/** Paints the gallery into a PNG without a window. */
int writeScreenshot(const juce::File& file, const juce::String& show)
{
    // Sets up JUCE's message handling without an application. It is declared first so that it is
    // torn down last, after the gallery and the content it was added to.
    juce::ScopedJuceInitialiser_GUI gui;
    // Comes before the gallery is built, because its views page asks the shared library for
    // pictures in its constructor.
    orvane::registerControlPictures(ImageLibrary::shared());
    RootContent content;
    content.setBounds(0, 0, 1024, 768);
    Gallery gallery;
    gallery.controlsPage().setTouchDispatcher(&content.touchDispatcher());
    content.rootView().addSubview(gallery);
    if (show.isNotEmpty())
        gallery.show(show);
    // Let opening animations land.
    ToolkitClock::get().pump();
    // Nothing pumps the clock regularly on this path, unlike in initialise, so animations are
    // brought to their end by hand before the snapshot.
    Animator::finishAll();
    const auto image = content.rootView().snapshot(1.0f);
    // A failure goes to standard error and gives exit code 1; the "gallery:" line on standard
    // output appears just when the file was written.
    if (const auto written = writePngFile(file, image); written.failed())
    {
        std::cerr << "ivs-gallery: cannot write the screenshot: " << written.getErrorMessage() << std::endl;
        return 1;
    }
    report("screenshot written to " + file.getFullPathName());
    return 0;
}

class GalleryApplication : public juce::JUCEApplication
{
public:
    // NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
    const juce::String getApplicationName() override { return "iVorthelVS Gallery"; }
    // NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        // The clock is started before any view exists, so timers and animations begun while the
        // gallery is built have something to drive them.
        ToolkitClock::get().startPumping(60);
        orvane::registerControlPictures(ImageLibrary::shared());
        window = std::make_unique<RootWindow>(getApplicationName());
        gallery = std::make_unique<Gallery>();
        gallery->controlsPage().setTouchDispatcher(&window->rootContent().touchDispatcher());
        window->rootView().addSubview(*gallery);
        const auto show = argumentAfter(getCommandLineParameterArray(), "--show");
        if (show.isNotEmpty())
            gallery->show(show);
        window->setVisible(true);
        // Posted to the message loop, so the positions are worked out after initialise has
        // returned and the window has been made visible.
        juce::MessageManager::callAsync([this] { reportButtons(); });
    }

    void shutdown() override
    {
        // The gallery sits in the window's root view, so it is destroyed first. The clock stops
        // after both are gone, and "closed" is the last line reported here.
        gallery.reset();
        window.reset();
        ToolkitClock::get().stopPumping();
        report("closed");
    }

    void systemRequestedQuit() override { quit(); }

private:
    /** Where the buttons are on the screen, so a test can press them. */
    void reportButtons()
    {
        // Covers the four buttons the views page adds; a higher count would throw from its button
        // method. The centre is converted from the button's own coordinates to the screen and
        // rounded to whole numbers.
        for (int i = 0; i < 4; ++i)
        {
            auto& b = gallery->button(i);
            const auto centre = b.localPointToGlobal(b.bounds().getCentre());
            report("button " + juce::String(i) + " at " + juce::String(juce::roundToInt(centre.x)) + " " +
                   juce::String(juce::roundToInt(centre.y)));
        }
    }

    std::unique_ptr<RootWindow> window;
    std::unique_ptr<Gallery> gallery;
};

} // namespace

// JUCE calls this through createInstance and takes ownership of the object, deleting it when the
// application ends.
juce::JUCEApplicationBase* createGalleryApplication()
{
    return new GalleryApplication();
}

int main(int argc, char* argv[])
{
    juce::StringArray args;
    // Starts at 1 to leave out the program's name.
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    // With a file named, the picture is written and the program ends without starting the
    // application. A relative path is taken from the current directory, while getChildFile returns
    // an absolute one as it is.
    const auto screenshot = argumentAfter(args, "--screenshot");
    if (screenshot.isNotEmpty())
        return writeScreenshot(juce::File::getCurrentWorkingDirectory().getChildFile(screenshot),
                               argumentAfter(args, "--show"));
    // Has to be set before JUCE's main is called, since that creates the application through this
    // pointer. The window path reads "--show" later, in initialise.
    juce::JUCEApplicationBase::createInstance = &createGalleryApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
