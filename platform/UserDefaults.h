#pragma once

#include "platform/FileOps.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

namespace platform
{

/** The user's defaults: named values (texts, numbers, flags, and dictionaries and arrays of them) kept as an
    XML property list in the user's configuration folder.

    Every change is written through at once, atomically, so a crash never leaves a half-written store; a
    failed write leaves the value set in memory and reports the failure. Values are copied in and out, so a
    caller never shares a dictionary with the store. Any thread may use it. */
class UserDefaults
{
public:
    /** Keeps its values in `storeFile`, reading what is there now. A missing file is an empty store. A value
        that cannot be read (a damaged number, a key without a value) is left out and the others are kept; a
        file that cannot be read at all (not a property list, nested too deeply, too large) is an empty
        store. Either way loadResult() says why, and the first write copies the old file aside to
        "<name>.unreadable" before it replaces it, so nothing is lost unseen. */
    explicit UserDefaults(juce::File storeFile);

    /** The process-wide store in the configuration folder. */
    static UserDefaults& standard();

    /** $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; both read from the given texts (null
        when unset) so the rule can be checked without touching the environment. */
    static juce::File configurationFolder(const char* xdgConfigHome, const char* home);

    /** The standard store's file: <configuration folder>/<bundle name>/UserDefaults.plist. */
    static juce::File standardStoreFile();

    const juce::File& getFile() const { return file; }
    [[nodiscard]] juce::Result loadResult() const;

    juce::var objectForKey(const juce::String& key) const;
    bool hasKey(const juce::String& key) const;
    juce::String stringForKey(const juce::String& key) const;
    juce::int64 integerForKey(const juce::String& key) const;
    double doubleForKey(const juce::String& key) const;
    bool boolForKey(const juce::String& key) const;

    /** Sets (a copy of) the value and writes the store; a void value removes the key. A value the store
        cannot hold (a real that is not a finite number, a method) is refused and changes nothing. */
    [[nodiscard]] juce::Result setObject(const juce::String& key, const juce::var& value);
    [[nodiscard]] juce::Result setInteger(const juce::String& key, juce::int64 value)
    {
        return setObject(key, value);
    }
    [[nodiscard]] juce::Result setDouble(const juce::String& key, double value)
    {
        return setObject(key, value);
    }
    [[nodiscard]] juce::Result setBool(const juce::String& key, bool value) { return setObject(key, value); }
    [[nodiscard]] juce::Result setString(const juce::String& key, const juce::String& value)
    {
        return setObject(key, value);
    }
    [[nodiscard]] juce::Result removeObjectForKey(const juce::String& key);

    /** Ok unless something that is no regular file (a pipe, a device, a link to one) stands where the
        store's file goes. Such a thing is never replaced: every write is refused with this reason, and values
        set are kept in memory for this run only. */
    [[nodiscard]] juce::Result canBeKept() const;

    /** Tells the teller, once, when the store cannot be kept (see canBeKept), as the refusal of "settings":
        writes refused for that reason are told only so, never one by one. False then. */
    bool tellIfNotKept();

    /** Writes the store again (after a failed write, say). */
    [[nodiscard]] juce::Result synchronize();

    /** Hears of a write the store refused: what was not remembered ("the last preset") and the reason. */
    using RefusalTeller = std::function<void(const juce::String& what, const juce::String& reason)>;

    /** Keeps the program's teller for as long as it lives. */
    class [[nodiscard]] TellerAttachment
    {
    public:
        TellerAttachment() = default;
        ~TellerAttachment() { reset(); }
        TellerAttachment(TellerAttachment&& other) noexcept;
        TellerAttachment& operator=(TellerAttachment&& other) noexcept;
        TellerAttachment(const TellerAttachment&) = delete;
        TellerAttachment& operator=(const TellerAttachment&) = delete;
        void reset();

    private:
        friend class UserDefaults;
        explicit TellerAttachment(UserDefaults& owner) : store(&owner) {}
        UserDefaults* store = nullptr;
    };

    /** The program's way of telling the player, called on the thread that wrote. Until one is attached a
        refusal goes to the standard error. */
    TellerAttachment tellRefusalsTo(RefusalTeller teller);

    /** How every writer handles a write's answer: a refusal is told once per `what` while the store lives
        (the standard store: a program run), with its reason, however often it is refused again, so that
        stepping through presets never repeats it. The value stays in memory and the caller goes on. */
    void tellIfRefused(const juce::Result& written, const juce::String& what);

    JUCE_DECLARE_NON_COPYABLE(UserDefaults)

private:
    [[nodiscard]] juce::Result load();
    [[nodiscard]] juce::Result writeLocked();

    const juce::File file;
    mutable std::mutex mutex;
    juce::NamedValueSet values;
    juce::Result lastLoad = juce::Result::ok();
    /** Set while the file on disk holds something that was not read. */
    bool keepFileAside = false;
    RefusalTeller refusalTeller;
    /** The kinds of write whose refusal has been told. */
    juce::StringArray toldRefusals;
};

} // namespace platform
