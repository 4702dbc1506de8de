#pragma once

#include <juce_core/juce_core.h>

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
    juce::Result loadResult() const;

    juce::var objectForKey(const juce::String& key) const;
    bool hasKey(const juce::String& key) const;
    juce::String stringForKey(const juce::String& key) const;
    juce::int64 integerForKey(const juce::String& key) const;
    double doubleForKey(const juce::String& key) const;
    bool boolForKey(const juce::String& key) const;

    /** Sets (a copy of) the value and writes the store; a void value removes the key. A value the store
        cannot hold (a real that is not a finite number, a method) is refused and changes nothing. */
    juce::Result setObject(const juce::String& key, const juce::var& value);
    juce::Result setInteger(const juce::String& key, juce::int64 value) { return setObject(key, value); }
    juce::Result setDouble(const juce::String& key, double value) { return setObject(key, value); }
    juce::Result setBool(const juce::String& key, bool value) { return setObject(key, value); }
    juce::Result setString(const juce::String& key, const juce::String& value)
    {
        return setObject(key, value);
    }
    juce::Result removeObjectForKey(const juce::String& key);

    /** Writes the store again (after a failed write, say). */
    juce::Result synchronize();

    JUCE_DECLARE_NON_COPYABLE(UserDefaults)

private:
    juce::Result load();
    juce::Result writeLocked();

    const juce::File file;
    mutable std::mutex mutex;
    juce::NamedValueSet values;
    juce::Result lastLoad = juce::Result::ok();
    /** Set while the file on disk holds something that was not read. */
    bool keepFileAside = false;
};

/** Writes text to a file so the old file stays whole until the new one is complete: a temporary file in the
    same folder, every write, flush and close checked, then renamed over the target. */
juce::Result writeFileAtomically(const juce::File& target, const juce::String& text);
/** The same for bytes. */
juce::Result writeFileAtomically(const juce::File& target, const void* data, size_t size);

/** The same for a file the user named (a screenshot, say): only a regular file is replaced. Anything else
    there (a folder, a link, a device, a pipe) is refused with a reason and left as it was. */
juce::Result writeRegularFileAtomically(const juce::File& target, const void* data, size_t size);

} // namespace platform
