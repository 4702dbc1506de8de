/*
 * Keeps settings as key and value pairs in memory, backed by one property list file. The
 * constructor loads the file once; readers then take copies from memory, and each change rewrites
 * the whole file through writeLocked. One mutex guards the values and the record of refusals
 * already told. A file that could not be read in full is copied aside before the first write
 * replaces it, and a path that leads to a pipe, device or other non-regular file is never written.
 * Failed writes come back as results, which tellIfRefused can pass on to an attached teller or to
 * the error stream.
 */
#include "platform/UserDefaults.h"

#include "platform/BundleInfo.h"
#include "platform/PropertyList.h"
#include "platform/SafeXml.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <utility>

#include <sys/stat.h>

namespace platform
{

namespace
{
const char* const storeFileName = "UserDefaults.plist";
const char* const unreadableSuffix = ".unreadable";
// Besides being shown to the user, this text marks the one report that tellIfRefused lets through
// when the store itself cannot be kept.
const char* const notKeptWhat = "settings";

const char* describeKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "no file that can be read";
}

/** What stands at the path when it is there but is no regular file (a link names what it leads to); empty
    for a regular file, a link to one, or nothing at all. */
juce::String kindOfOther(const juce::File& file)
{
    // Two lookups are needed: lstat sees the link itself, stat what it leads to. A link that leads
    // nowhere fails the second and counts as nothing there.
    const auto& path = file.getFullPathName();
    struct stat own
    {
    };
    if (::lstat(path.toRawUTF8(), &own) != 0)
        return {};
    struct stat target
    {
    };
    if (::stat(path.toRawUTF8(), &target) != 0)
        return {};
    if (S_ISREG(target.st_mode))
        return {};
    // The kind comes from the target, the prefix from the path's own entry: a link to a FIFO gives
    // "a link to a pipe".
    return juce::String(S_ISLNK(own.st_mode) ? "a link to " : "") + describeKind(target.st_mode);
}
} // namespace

UserDefaults::UserDefaults(juce::File storeFile) : file(std::move(storeFile))
{
    // No lock is needed, as no other thread can know the object yet.
    if (file.exists())
        lastLoad = load();
}

juce::Result UserDefaults::load()
{
    if (!file.existsAsFile())
        return juce::Result::fail("the store " + file.getFullPathName() + " is not a file");
    // A pipe or a device has no size to read and may never end: it is not read, and says so. Nor is it ever
    // replaced: whoever put it there meant something by it.
    if (const auto other = kindOfOther(file); other.isNotEmpty())
        return juce::Result::fail("the store " + file.getFullPathName() + " was not read: it is " + other +
                                  ", not a regular file");
    // An empty file holds nothing worth saving, so it loads as a store without values and is not
    // copied aside.
    if (file.getSize() == 0)
        return juce::Result::ok();
    // From here on, whatever cannot be read is copied aside before the first write replaces the file.
    keepFileAside = true;
    // Only the size limit is replaced; the nesting limit stays at its default.
    XmlLimits limits;
    limits.maxBytes = PropertyList::maxBytes;
    juce::String text;
    if (auto r = SafeXml::readText(file, text, limits); r.failed())
        return juce::Result::fail("the store cannot be read: " + r.getErrorMessage());
    juce::var root;
    juce::StringArray dropped;
    if (auto r = PropertyList::parseKeepingWhatIsReadable(text, root, dropped); r.failed())
        return r;
    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return juce::Result::fail("the store is not a dictionary");
    // The readable values are taken over even when others were dropped. In that case the flag
    // stays set, so the first write copies the complete original aside.
    values = object->getProperties();
    if (!dropped.isEmpty())
        return juce::Result::fail("unreadable values left out: " + dropped.joinIntoString("; "));
    // Everything was read, so a write loses nothing by replacing the file.
    keepFileAside = false;
    return juce::Result::ok();
}

UserDefaults& UserDefaults::standard()
{
    // Built and loaded at the first call, and shared by all callers; the language makes this first
    // construction happen once even with several threads.
    static UserDefaults defaults(standardStoreFile());
    return defaults;
}

juce::File UserDefaults::configurationFolder(const char* xdgConfigHome, const char* home)
{
    // A relative path is passed over: "cfg" with home "/home/u" gives /home/u/.config.
    if (xdgConfigHome != nullptr && juce::File::isAbsolutePath(xdgConfigHome))
        return juce::File(xdgConfigHome);
    if (home != nullptr && juce::File::isAbsolutePath(home))
        return juce::File(home).getChildFile(".config");
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".config");
}

juce::File UserDefaults::standardStoreFile()
{
    return configurationFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))
        .getChildFile(bundleName)
        .getChildFile(storeFileName);
}

juce::Result UserDefaults::loadResult() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return lastLoad;
}

juce::var UserDefaults::objectForKey(const juce::String& key) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Arrays and objects in a var are shared by reference, so a plain copy would let the caller
    // reach the store's own data without the lock.
    if (const auto* value = values.getVarPointer(key))
        return PropertyList::deepCopy(*value);
    return {};
}

bool UserDefaults::hasKey(const juce::String& key) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Tells a missing key from a stored zero, false or empty text, which the typed getters answer
    // alike.
    return values.contains(key);
}

juce::String UserDefaults::stringForKey(const juce::String& key) const
{
    const auto value = objectForKey(key);
    // Numbers are not turned into text: a stored 5 gives an empty string.
    return value.isString() ? value.toString() : juce::String();
}

juce::int64 UserDefaults::integerForKey(const juce::String& key) const
{
    const auto value = objectForKey(key);
    if (value.isString())
    {
        // Saturates on numbers past the 64-bit range, as a hand-edited value may hold.
        const auto text = value.toString();
        // Reads the leading digits only: "12px" gives 12, "abc" gives 0.
        return static_cast<juce::int64>(std::strtoll(text.toRawUTF8(), nullptr, 10));
    }
    if (value.isDouble())
    {
        const double real = static_cast<double>(value);
        constexpr double limit = 9223372036854775807.0; // 2^63, the first double past the range
        // Converting NaN, an infinity or a number out of range to an integer is undefined in C++,
        // so these are settled before the cast.
        if (!std::isfinite(real))
            return 0;
        if (real >= limit)
            return std::numeric_limits<juce::int64>::max();
        if (real <= -limit)
            return std::numeric_limits<juce::int64>::min();
        // The fraction is cut towards zero: 3.9 gives 3 and -3.9 gives -3.
        return static_cast<juce::int64>(real);
    }
    return (value.isInt() || value.isInt64() || value.isBool()) ? static_cast<juce::int64>(value) : 0;
}

double UserDefaults::doubleForKey(const juce::String& key) const
{
    const auto value = objectForKey(key);
    if (value.isString())
        return value.toString().getDoubleValue();
    return (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
               ? static_cast<double>(value)
               : 0.0;
}

bool UserDefaults::boolForKey(const juce::String& key) const
{
    const auto value = objectForKey(key);
    // Text counts as true for "yes" or "true" in any case, or for a number other than zero: "2" is
    // true, "0" and "no" are false.
    if (value.isString())
        return value.toString().equalsIgnoreCase("yes") || value.toString().equalsIgnoreCase("true") ||
               value.toString().getIntValue() != 0;
    return (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()) &&
           static_cast<bool>(value);
}

juce::Result UserDefaults::setObject(const juce::String& key, const juce::var& value)
{
    if (key.isEmpty())
        return juce::Result::fail("empty key");
    juce::String unused;
    // A trial conversion whose text is thrown away. A value that cannot be written must be refused
    // before it enters the values, or every later write of the whole store would fail on it.
    if (!value.isVoid() && !value.isUndefined())
        if (auto r = PropertyList::toXmlText(value, unused); r.failed())
            return r;
    const std::lock_guard<std::mutex> lock(mutex);
    // A void value means removal, which is what removeObjectForKey relies on.
    if (value.isVoid() || value.isUndefined())
        values.remove(key);
    else
        values.set(key, PropertyList::deepCopy(value));
    // If this fails, the change still stands in memory and goes out with the next write that
    // succeeds.
    return writeLocked();
}

juce::Result UserDefaults::removeObjectForKey(const juce::String& key)
{
    return setObject(key, {});
}

juce::Result UserDefaults::synchronize()
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Writes even when nothing changed, so it can retry a write that failed earlier.
    return writeLocked();
}

juce::Result UserDefaults::canBeKept() const
{
    // Takes no lock, because writeLocked calls this while already holding the mutex. A missing
    // file passes.
    if (const auto other = kindOfOther(file); other.isNotEmpty())
        return juce::Result::fail("the settings file " + file.getFullPathName() + " is " + other +
                                  ", not a regular file; it is left as it is");
    return juce::Result::ok();
}

bool UserDefaults::tellIfNotKept()
{
    const auto kept = canBeKept();
    if (kept.wasOk())
        return true;
    tellIfRefused(kept, notKeptWhat);
    return false;
}

// The caller must hold the mutex, which cannot be locked twice by one thread.
juce::Result UserDefaults::writeLocked()
{
    // Checked at each write, since the path may have come to hold something else after loading.
    if (auto kept = canBeKept(); kept.failed())
        return kept;
    if (keepFileAside)
    {
        // Picks a name not yet in use, so a copy kept from an earlier run is not overwritten.
        const auto aside =
            file.getSiblingFile(file.getFileName() + unreadableSuffix).getNonexistentSibling(false);
        // Without the copy the write is given up and the flag stays set, so the unreadable
        // original remains in place.
        if (!file.copyFileTo(aside))
            return juce::Result::fail("cannot keep the unreadable store aside as " + aside.getFullPathName());
        keepFileAside = false;
    }

    auto root = std::make_unique<juce::DynamicObject>();
    for (const auto& property : values)
        root->setProperty(property.name, property.value);
    juce::String text;
    // The text is complete before the file is touched, so a failed conversion leaves the old file
    // as it was. The var takes ownership of the released object.
    if (auto r = PropertyList::toXmlText(juce::var(root.release()), text); r.failed())
        return r;
    return writeFileAtomically(file, text);
}

UserDefaults::TellerAttachment::TellerAttachment(TellerAttachment&& other) noexcept
    : store(std::exchange(other.store, nullptr))
{
}

UserDefaults::TellerAttachment& UserDefaults::TellerAttachment::operator=(TellerAttachment&& other) noexcept
{
    // Without this test, assigning an attachment to itself would detach its teller and lose the
    // store.
    if (this != &other)
    {
        reset();
        store = std::exchange(other.store, nullptr);
    }
    return *this;
}

void UserDefaults::TellerAttachment::reset()
{
    if (store == nullptr)
        return;
    // Uses the store's own mutex, so the store must outlive its attachment. A second reset finds
    // no store and does nothing.
    const std::lock_guard<std::mutex> lock(store->mutex);
    store->refusalTeller = nullptr;
    store = nullptr;
}

UserDefaults::TellerAttachment UserDefaults::tellRefusalsTo(RefusalTeller teller)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Replaces an earlier teller. Refusals already told are not repeated to the new one.
    refusalTeller = std::move(teller);
    return TellerAttachment(*this);
}

void UserDefaults::tellIfRefused(const juce::Result& written, const juce::String& what)
{
    if (written.wasOk())
        return;
    // A store that cannot be kept is told once, for every setting, by tellIfNotKept.
    if (what != notKeptWhat && written.getErrorMessage() == canBeKept().getErrorMessage())
        return;
    RefusalTeller teller;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Looking up and adding happen under one lock, so two threads refused for the same setting
        // give one message. The name stays listed, so later refusals of it are silent.
        if (toldRefusals.contains(what))
            return;
        toldRefusals.add(what);
        teller = refusalTeller;
    }
    // Told outside the lock: the teller may read the store.
    if (teller)
        teller(what, written.getErrorMessage());
    else
        std::cerr << "settings: " << what << " not remembered: " << written.getErrorMessage() << std::endl;
}

} // namespace platform
