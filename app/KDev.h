#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace orvane
{

/** Developer utilities: the build summary printed at every launch, and two spare time stamps. One per
    process, made on first use. Main thread. */
class KDev
{
public:
    /** What the summary line is made of; the machine's own values come from systemFields(). */
    struct SummaryFields
    {
        juce::String displayName;
        juce::String version;
        juce::String config;
        juce::String device;
        juce::String systemName;
        juce::String systemVersion;
    };

    static KDev& sharedKDev();

    juce::String buildVersion() const;
    juce::String buildConfig() const { return "AdHoc"; }

    /** "NAME vVERSION (CONFIG). Device=MODEL SYSTEMVERSION"; with `print` also a line on standard error. */
    juce::String buildSummary(bool print) const;

    static juce::String formatSummary(const SummaryFields& fields);

    /** The machine's model name, for the summary and the crash report. */
    static juce::String platformString();
    /** The system's name and release, as uname gives them. */
    static juce::String systemName();
    static juce::String systemVersion();

    double time0 = 0.0;
    double time1 = 0.0;

private:
    KDev() = default;

    JUCE_DECLARE_NON_COPYABLE(KDev)
};

} // namespace orvane
