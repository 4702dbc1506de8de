#pragma once

namespace orvane
{

class SettingsViewController;

/** What the session settings ask of their owner (the transport panel): tempo, shuffle and count-in, and to
    close the popover. Main thread. */
class SettingsViewControllerDelegate
{
public:
    virtual ~SettingsViewControllerDelegate() = default;
    virtual float getTempo() const = 0;
    virtual void setTempo(float beatsPerMinute) = 0;
    virtual float getShuffle() const = 0;
    virtual void setShuffle(float shuffle) = 0;
    virtual bool getCountIn() const = 0;
    virtual void setCountIn(bool countIn) = 0;
    virtual void settingsViewControllerDismissPopover(SettingsViewController& settings) = 0;
};

/** What the tempo popover asks of its owner. */
class TempoViewControllerDelegate
{
public:
    virtual ~TempoViewControllerDelegate() = default;
    virtual float getTempo() const = 0;
    virtual void setTempo(int whole, int hundredths) = 0;
};

} // namespace orvane
