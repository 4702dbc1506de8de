/*
 * Cuts a store link into item and tokens by plain text search and sorts it into refused, product
 * page or ordinary. Presenting opens the last two alike.
 */
#include "host/AppStoreOpener.h"

#include "host/LinkOpener.h"

namespace orvane
{

AppStoreOpener::StoreLink AppStoreOpener::parse(const juce::String& link)
{
    const auto text = link.trim();
    // The fragment goes first, since it follows the query and would otherwise stick to the last
    // token.
    const auto withoutFragment = text.upToFirstOccurrenceOf("#", false, false);
    const auto path = withoutFragment.upToFirstOccurrenceOf("?", false, false);
    const auto query = withoutFragment.fromFirstOccurrenceOf("?", false, false);

    StoreLink parsed;
    // A path ending in "app/id42" gives "42"; replace removes each "id" in that part, not just a
    // leading one.
    parsed.itemIdentifier = path.fromLastOccurrenceOf("/", false, false).replace("id", "");
    for (const auto& part : juce::StringArray::fromTokens(query, "&", {}))
    {
        if (part.startsWith("ct="))
            parsed.campaignToken = part.replace("ct=", "");
        else if (part.startsWith("at="))
            parsed.affiliateToken = part.replace("at=", "");
    }
    return parsed;
}

AppStoreOpener::Decision AppStoreOpener::decide(const juce::String& link)
{
    if (!LinkOpener::isWebAddress(link))
        return Decision::refuse;
    return parse(link).isProductPage() ? Decision::productPage : Decision::handToSystem;
}

bool AppStoreOpener::present(LinkOpener& opener, const juce::String& link)
{
    // No store sheet runs inside this program: the product page is the store's web page.
    if (decide(link) == Decision::refuse)
        return false;
    return opener.open(juce::URL(link.trim()));
}

} // namespace orvane
