#pragma once

namespace vrtx
{

/** Told by the preset tree after a change of its lists, on the thread that made the change and with the
    tree's lock held, so a handler may read the tree freely. A listener re-finds its selection by name. */
class PresetTreeListener
{
public:
    virtual ~PresetTreeListener() = default;
    virtual void bankListChanged() = 0;
    virtual void subBankListChanged() = 0;
    virtual void presetListChanged() = 0;
};

} // namespace vrtx
