#pragma once

#include "platform/ui/ViewController.h"

#include <vector>

namespace orvane
{

/** Told when a precision editor opens and when it goes away. */
class PrecisionDelegate
{
public:
    virtual ~PrecisionDelegate() = default;
    virtual void beginPrecisionMode() = 0;
    virtual void endPrecisionMode() = 0;
};

/** The base of the full-screen precision editors, with the one list of precision delegates both share.
    A delegate stays listed until removed; removing it before it is destroyed is its owner's duty (use
    PrecisionDelegateRegistration). Message thread only. */
class PrecisionViewController : public platform::ui::ViewController
{
public:
    static void addPrecisionDelegate(PrecisionDelegate& delegate);
    static void removePrecisionDelegate(PrecisionDelegate& delegate);
    /** Every listed delegate in list order; nothing when none is listed. */
    static void notifyDelegatesBegin();
    static void notifyDelegatesEnd();
    static size_t numberOfPrecisionDelegates();

private:
    static std::vector<PrecisionDelegate*>& delegates();
};

/** Lists a delegate for its own lifetime. */
class PrecisionDelegateRegistration
{
public:
    explicit PrecisionDelegateRegistration(PrecisionDelegate& d) : delegate(d)
    {
        PrecisionViewController::addPrecisionDelegate(delegate);
    }
    ~PrecisionDelegateRegistration() { PrecisionViewController::removePrecisionDelegate(delegate); }
    PrecisionDelegateRegistration(const PrecisionDelegateRegistration&) = delete;
    PrecisionDelegateRegistration& operator=(const PrecisionDelegateRegistration&) = delete;

private:
    PrecisionDelegate& delegate;
};

} // namespace orvane
