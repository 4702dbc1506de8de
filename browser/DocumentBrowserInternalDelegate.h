#pragma once

namespace orvane
{

/** How a browser screen's main controller tells its two panes about the documents. */
class DocumentBrowserInternalDelegate
{
public:
    virtual ~DocumentBrowserInternalDelegate() = default;
    virtual void refresh() = 0;
    virtual void didSelectDocumentAtIndex(int index) = 0;
    virtual void didInsertDocumentAtIndex(int index) = 0;
    virtual void didDeleteDocumentAtIndex(int index) = 0;
};

} // namespace orvane
