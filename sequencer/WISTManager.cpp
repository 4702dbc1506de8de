/*
 * Fans the link's calls out from its single delegate slot to a list of observers. The constructor
 * puts the relay in that slot, and each callback repeats itself on the list with its arguments
 * unchanged.
 */
#include "sequencer/WISTManager.h"

#include "platform/MainThreadQueue.h"

namespace orvane
{

WISTManager::WISTManager(platform::MainThreadQueue& mainThread) : mWist(mainThread)
{
    mWist.setDelegate(this);
}

WISTManager::~WISTManager()
{
    // Another delegate may have taken the slot since construction, and clearing it blindly would
    // cut that one off. The link is still alive here, as members are destroyed after this body.
    if (mWist.delegate() == this)
        mWist.setDelegate(nullptr);
}

WISTManager& WISTManager::sharedInstance()
{
    // Function-local statics are made once, under the compiler's lock.
    static WISTManager shared(platform::MainThreadQueue::messageManager());
    return shared;
}

WISTManager::DelegateAttachment WISTManager::addDelegate(KorgWirelessSyncStartDelegate& delegate)
{
    return mDelegates.add(delegate);
}

void WISTManager::removeDelegate(KorgWirelessSyncStartDelegate& delegate)
{
    mDelegates.remove(delegate);
}

void WISTManager::wistStartCommandReceived(std::uint64_t hostTime, float tempo)
{
    // Time and tempo go on unadjusted, so any latency is left to the observers.
    mDelegates.call([&](KorgWirelessSyncStartDelegate& d) { d.wistStartCommandReceived(hostTime, tempo); });
}

void WISTManager::wistStopCommandReceived(std::uint64_t hostTime)
{
    mDelegates.call([&](KorgWirelessSyncStartDelegate& d) { d.wistStopCommandReceived(hostTime); });
}

void WISTManager::wistConnectionEstablished()
{
    mDelegates.call([](KorgWirelessSyncStartDelegate& d) { d.wistConnectionEstablished(); });
}

void WISTManager::wistConnectionLost()
{
    mDelegates.call([](KorgWirelessSyncStartDelegate& d) { d.wistConnectionLost(); });
}

void WISTManager::wistConnectionCancelled()
{
    // Kept apart from a lost connection, so observers can tell the two endings apart.
    mDelegates.call([](KorgWirelessSyncStartDelegate& d) { d.wistConnectionCancelled(); });
}

} // namespace orvane
