#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

class VorthelVSAppViewController;

/** Push notices of the online services. The desktop program registers for none: NullPushHandler. */
class PushHandler
{
public:
    virtual ~PushHandler() = default;
    virtual void registerForDevicePush() = 0;
    virtual void receivePush(VorthelVSAppViewController& root, const juce::var& info, bool fromLaunch) = 0;
};

class NullPushHandler final : public PushHandler
{
public:
    void registerForDevicePush() override {}
    void receivePush(VorthelVSAppViewController&, const juce::var&, bool) override {}
};

} // namespace orvane
