/*
 * Supplies the browser tests with a fake document store and a stage to show it on. FakeDocuments
 * answers the browser's questions from plain fields that a test sets, and records what the browser
 * reports back as moves and short text notices. Stage puts a browser into a window root on a
 * manual clock, so gestures, timers and animations advance only when a test plays a touch script
 * or calls settle(). Fields changed after the stage is built take effect once the browser is
 * refreshed.
 */
#pragma once

#include "browser/DocumentBrowser.h"
#include "platform/ui/Animator.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace orvane::browsertest
{

/** Documents as plain tiles of one size; some may be refused moves. Records what the browser says. */
struct FakeDocuments : DocumentBrowserDataSource, DocumentBrowserDelegate
{
    int count = 0;
    DocumentSize size{ 504.0f, 560.0f };
    DocumentSize spacing{ 34.0f, 0.0f };
    // Indices that canMoveItemAtIndex refuses; every other index may move.
    std::set<int> immovable;
    // Each pair is (from, to), in the order the browser reported them.
    std::vector<std::pair<int, int>> moves;
    juce::StringArray notices;
    int countSeenDuringLayoutChange = -1;

    int numberOfDocumentsForDocumentBrowser(DocumentBrowser&) override { return count; }
    /** When given, each tile carries its document's name as its component id. */
    juce::StringArray names;

    std::unique_ptr<DocumentItem> itemAtIndex(DocumentBrowser& browser, int index, int) override
    {
        // A tile from the reuse queue is preferred, and null means the queue has none to give. A
        // reused tile still carries its former name, so a test that compares names has to fill
        // names for every document.
        auto item = browser.dequeueResuableItem();
        if (item == nullptr)
            item = std::make_unique<DocumentItem>(juce::Rectangle<float>(size.width, size.height));
        if (index >= 0 && index < names.size())
            item->setComponentID(names[index]);
        return item;
    }
    bool canMoveItemAtIndex(DocumentBrowser&, int index) override { return immovable.count(index) == 0; }
    void movedItem(DocumentBrowser&, int from, int to) override { moves.emplace_back(from, to); }
    std::optional<DocumentSize> getItemSizeForLayoutMode(DocumentBrowser&, int) override { return size; }
    DocumentSize getItemSpacingForLayoutMode(DocumentBrowser&, int) override { return spacing; }
    void didFinishInsertItemAtIndex(DocumentBrowser&, int index) override
    {
        notices.add("inserted " + juce::String(index));
    }
    void didFinishRemoveItemAtIndex(DocumentBrowser&, int index) override
    {
        notices.add("removed " + juce::String(index));
    }
    void itemSelectedAtIndex(DocumentBrowser&, int index) override
    {
        notices.add("selected " + juce::String(index));
    }
    void itemTapped(DocumentBrowser&, DocumentItem& item, int taps) override
    {
        // Index, then tap count: one tap on document 4 reads "tapped 4x1".
        notices.add("tapped " + juce::String(item.index()) + "x" + juce::String(taps));
    }
};

/** A window root of 1024 x 768 points on a manual clock, with a browser in it. */
struct Stage
{
    // The clock is installed before the content and browser are built, and is removed only after
    // they are gone.
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock installed{ clock };
    platform::ui::RootContent content;
    FakeDocuments documents;
    std::unique_ptr<DocumentBrowser> browser;

    explicit Stage(int mode, int count, juce::Rectangle<float> frame = { 0.0f, 0.0f, 1024.0f, 768.0f })
    {
        content.setBounds(0, 0, 1024, 768);
        // The count is in place before the browser gets its data source, so its first question
        // already meets the right number.
        documents.count = count;
        browser = std::make_unique<DocumentBrowser>(frame, mode);
        content.rootView().addSubview(*browser);
        browser->setDelegate(&documents);
        browser->setDataSource(&documents);
    }

    // Animations are finished while the browser still exists, since one ending later could reach
    // views that are gone. The browser then goes before the documents it points to.
    ~Stage()
    {
        platform::ui::Animator::finishAll();
        browser.reset();
    }

    // Lets timers run for the given time, jumps running animations to their end, then moves the
    // clock a little further for whatever their ending has started.
    void settle(double seconds = 1.0)
    {
        clock.advance(seconds);
        platform::ui::Animator::finishAll();
        clock.advance(0.05);
    }

    void play(const platform::ui::TouchScript& script) { script.play(content.touchDispatcher(), clock); }
};

} // namespace orvane::browsertest
