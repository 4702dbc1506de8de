#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

class LinkOpener;

/** Store links: one that names an item, an affiliate token and a campaign token is a product page; any
    other is an ordinary link. On this platform both go to the user's browser through the opener, and only
    web addresses go at all. */
class AppStoreOpener
{
public:
    struct StoreLink
    {
        juce::String itemIdentifier;
        juce::String affiliateToken;
        juce::String campaignToken;

        bool isProductPage() const
        {
            return itemIdentifier.isNotEmpty() && affiliateToken.isNotEmpty() && campaignToken.isNotEmpty();
        }
    };

    enum class Decision
    {
        productPage,
        handToSystem,
        refuse
    };

    /** The item is the last path part without its "id"s; "at=" and "ct=" query parts give the tokens, a
        later part of a kind replacing an earlier one. */
    static StoreLink parse(const juce::String& link);
    static Decision decide(const juce::String& link);
    /** Opens the link as decided; false when nothing was opened. */
    static bool present(LinkOpener& opener, const juce::String& link);
};

} // namespace orvane
