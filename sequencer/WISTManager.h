#pragma once

#include "host/ObserverList.h"
#include "sequencer/KorgWirelessSyncStart.h"
#include "sequencer/KorgWirelessSyncStartDelegate.h"

namespace platform
{
class MainThreadQueue;
}

namespace orvane
{

/** Owns the process's sync-start link and hands its five calls on to any number of observers, in the order
    they joined. Observers are not kept alive: each holds the attachment addDelegate returns, which takes it
    out of the list when destroyed.

    The relay is the link's delegate from creation; clearing the link's delegate cuts the relay off until
    something makes it the delegate again. Main thread only: the link posts its calls there. */
class WISTManager final : public KorgWirelessSyncStartDelegate
{
public:
    using DelegateAttachment = ObserverList<KorgWirelessSyncStartDelegate>::Attachment;

    /** A relay with a link of its own; the application uses the shared one. */
    explicit WISTManager(platform::MainThreadQueue& mainThread);
    ~WISTManager() override;
    WISTManager(const WISTManager&) = delete;
    WISTManager& operator=(const WISTManager&) = delete;

    /** The process's relay, made on first use; its link posts to JUCE's message thread. */
    static WISTManager& sharedInstance();

    KorgWirelessSyncStart& wist() { return mWist; }

    /** Adding an observer twice keeps one place; either attachment takes it out. */
    [[nodiscard]] DelegateAttachment addDelegate(KorgWirelessSyncStartDelegate& delegate);
    void removeDelegate(KorgWirelessSyncStartDelegate& delegate);

    void wistStartCommandReceived(std::uint64_t hostTime, float tempo) override;
    void wistStopCommandReceived(std::uint64_t hostTime) override;
    void wistConnectionEstablished() override;
    void wistConnectionLost() override;
    void wistConnectionCancelled() override;

private:
    ObserverList<KorgWirelessSyncStartDelegate> mDelegates;
    KorgWirelessSyncStart mWist;
};

} // namespace orvane
