#pragma once

#include "host/ObserverList.h"
#include "sequencer/WirelessSyncStart.h"
#include "sequencer/WirelessSyncStartDelegate.h"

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
class SyncStartManager final : public WirelessSyncStartDelegate
{
public:
    using DelegateAttachment = ObserverList<WirelessSyncStartDelegate>::Attachment;

    /** A relay with a link of its own; the application uses the shared one. */
    explicit SyncStartManager(platform::MainThreadQueue& mainThread);
    ~SyncStartManager() override;
    SyncStartManager(const SyncStartManager&) = delete;
    SyncStartManager& operator=(const SyncStartManager&) = delete;

    /** The process's relay, made on first use; its link posts to JUCE's message thread. */
    static SyncStartManager& sharedInstance();

    WirelessSyncStart& syncStart() { return mSyncStart; }

    /** Adding an observer twice keeps one place; either attachment takes it out. */
    [[nodiscard]] DelegateAttachment addDelegate(WirelessSyncStartDelegate& delegate);
    void removeDelegate(WirelessSyncStartDelegate& delegate);

    void syncStartStartCommandReceived(std::uint64_t hostTime, float tempo) override;
    void syncStartStopCommandReceived(std::uint64_t hostTime) override;
    void syncStartConnectionEstablished() override;
    void syncStartConnectionLost() override;
    void syncStartConnectionCancelled() override;

private:
    ObserverList<WirelessSyncStartDelegate> mDelegates;
    WirelessSyncStart mSyncStart;
};

} // namespace orvane
