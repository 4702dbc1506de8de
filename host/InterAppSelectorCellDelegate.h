#pragma once

namespace orvane
{

class InterAppSelectorCell;

/** Told when a row's buttons are pressed; the inter-app picker is the one. */
struct InterAppSelectorCellDelegate
{
    virtual ~InterAppSelectorCellDelegate() = default;
    virtual void interAppSelectorCellDidTapSelectButton(InterAppSelectorCell& cell) = 0;
    virtual void interAppSelectorCellDidTapAppStoreButton(InterAppSelectorCell& cell) = 0;
};

} // namespace orvane
