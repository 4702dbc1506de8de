#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** Usage analytics: a session, errors and events. The application carries no service and no key; a key, if
    one is ever wanted, would come from a setting. */
class AnalyticsClient
{
public:
    virtual ~AnalyticsClient() = default;
    virtual void startSession(const juce::String& applicationKey) = 0;
    virtual void logError(const juce::String& name, const juce::String& message,
                          const juce::String& exceptionDescription) = 0;
    virtual void logEvent(const juce::String& name, const juce::StringPairArray& parameters) = 0;
};

/** Sends nothing anywhere. */
class NullAnalyticsClient final : public AnalyticsClient
{
public:
    void startSession(const juce::String&) override {}
    void logError(const juce::String&, const juce::String&, const juce::String&) override {}
    void logEvent(const juce::String&, const juce::StringPairArray&) override {}
};

} // namespace orvane
