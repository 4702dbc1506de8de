/*
 * Fans the calls of one sync link out to a list of observers. The link has a single delegate, and
 * the manager takes that place when built, so an event arrives at one of the callbacks here and is
 * repeated to the list with its arguments unchanged. Destruction gives the place up again.
 */
#include "sequencer/SyncStartManager.h"

#include "platform/MainThreadQueue.h"

namespace orvane
{

SyncStartManager::SyncStartManager(platform::MainThreadQueue& mainThread) : mSyncStart(mainThread)
{
    // Both members exist by now. The list is declared first, so it also outlasts the link that
    // feeds it.
    mSyncStart.setDelegate(this);
}

SyncStartManager::~SyncStartManager()
{
    // Another delegate may have been set since, and that one is left in place.
    if (mSyncStart.delegate() == this)
        mSyncStart.setDelegate(nullptr);
}

SyncStartManager& SyncStartManager::sharedInstance()
{
    // Function-local statics are made once, under the compiler's lock.
    static SyncStartManager shared(platform::MainThreadQueue::messageManager());
    return shared;
}

SyncStartManager::DelegateAttachment SyncStartManager::addDelegate(WirelessSyncStartDelegate& delegate)
{
    return mDelegates.add(delegate);
}

void SyncStartManager::removeDelegate(WirelessSyncStartDelegate& delegate)
{
    mDelegates.remove(delegate);
}

void SyncStartManager::syncStartStartCommandReceived(std::uint64_t hostTime, float tempo)
{
    mDelegates.call([&](WirelessSyncStartDelegate& d) { d.syncStartStartCommandReceived(hostTime, tempo); });
}

void SyncStartManager::syncStartStopCommandReceived(std::uint64_t hostTime)
{
    mDelegates.call([&](WirelessSyncStartDelegate& d) { d.syncStartStopCommandReceived(hostTime); });
}

void SyncStartManager::syncStartConnectionEstablished()
{
    mDelegates.call([](WirelessSyncStartDelegate& d) { d.syncStartConnectionEstablished(); });
}

void SyncStartManager::syncStartConnectionLost()
{
    mDelegates.call([](WirelessSyncStartDelegate& d) { d.syncStartConnectionLost(); });
}

void SyncStartManager::syncStartConnectionCancelled()
{
    mDelegates.call([](WirelessSyncStartDelegate& d) { d.syncStartConnectionCancelled(); });
}

} // namespace orvane
