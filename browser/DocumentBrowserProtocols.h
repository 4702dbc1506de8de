#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

namespace platform::ui
{
class View;
}

namespace orvane
{

class DocumentBrowser;
class DocumentItem;

/** How a document browser lays out its tiles. */
enum DocumentLayoutMode : int
{
    DocumentLayoutModeGrid = 0,
    DocumentLayoutModeLinear = 1,
    DocumentLayoutModeSolo = 2
};

/** A tile's size, or the spacing between tiles (width between columns, height between rows), in points. */
struct DocumentSize
{
    float width = 0.0f;
    float height = 0.0f;
};

/** Insets of the grid's content area, in points. */
struct DocumentInsets
{
    float top = 0.0f;
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
};

/** Where a browser gets its documents and tiles. Tiles are handed over: the layout that asked owns them. */
class DocumentBrowserDataSource
{
public:
    virtual ~DocumentBrowserDataSource() = default;
    virtual int numberOfDocumentsForDocumentBrowser(DocumentBrowser& browser) = 0;
    /** A tile for the document: one from the browser's dequeueResuableItem, or a new one; nullptr for none.
     */
    virtual std::unique_ptr<DocumentItem> itemAtIndex(DocumentBrowser& browser, int index, int mode) = 0;
    virtual bool canMoveItemAtIndex(DocumentBrowser& browser, int index) = 0;
    virtual void movedItem(DocumentBrowser& browser, int fromIndex, int toIndex) = 0;
    virtual void willDeleteItemAtIndex(DocumentBrowser&, int /*index*/) {}
    /** The view inside the tile that flies during a change between the linear and solo layouts. */
    virtual platform::ui::View* getAnimationViewForItem(DocumentBrowser&, DocumentItem&) { return nullptr; }
    virtual void willInsertItemAtIndex(DocumentBrowser&, int /*index*/) {}
    virtual void didFinishInsertItemAtIndex(DocumentBrowser&, int /*index*/) {}
    virtual void didFinishRemoveItemAtIndex(DocumentBrowser&, int /*index*/) {}
    /** Without an answer the size is read from the frame of the tile of document 0. */
    virtual std::optional<DocumentSize> getItemSizeForLayoutMode(DocumentBrowser&, int /*mode*/)
    {
        return std::nullopt;
    }
    virtual DocumentSize getItemSpacingForLayoutMode(DocumentBrowser&, int /*mode*/) { return {}; }
    virtual DocumentInsets getContentInsetForLayoutMode(DocumentBrowser&, int /*mode*/) { return {}; }
};

/** Told what the user does in a browser; every member may be left as it is. */
class DocumentBrowserDelegate
{
public:
    virtual ~DocumentBrowserDelegate() = default;
    virtual void itemSelectedAtIndex(DocumentBrowser&, int /*index*/) {}
    virtual void itemTapped(DocumentBrowser&, DocumentItem&, int /*tapCount*/) {}
    virtual void willSelectItemAtIndex(DocumentBrowser&, int /*index*/) {}
    virtual void itemDidBeginDragging(DocumentBrowser&, DocumentItem&) {}
    virtual void itemDragging(DocumentBrowser&, DocumentItem&) {}
    virtual void itemDidEndDragging(DocumentBrowser&, DocumentItem&) {}
    virtual void willChangeToLayoutMode(DocumentBrowser&, int /*mode*/) {}
    virtual void documentBrowserDidStopScrolling(DocumentBrowser&) {}
};

/** What a tile tells the layout that shows it. */
class DocumentItemDelegate
{
public:
    virtual ~DocumentItemDelegate() = default;
    virtual void documentItemWasTapped(DocumentItem&, int /*tapCount*/) {}
    virtual void documentItemDragging(DocumentItem&) {}
    virtual void documentItemDidBeginDragging(DocumentItem&) {}
    virtual void documentItemDidEndDragging(DocumentItem&) {}
};

} // namespace orvane
