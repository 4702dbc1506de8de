/*
 * Exercises a settings store kept as a property list on disk, together with the parser, the atomic
 * file writers and the folder rule it goes with. Many tests write through one UserDefaults object
 * and then open another on the same file, because only the second shows what reached the disk.
 * Others plant a damaged, oversized or special file first and check what is loaded, what the next
 * write does to it and what is reported. Refused writes are passed to tellIfRefused or
 * tellIfNotKept, and the tests count how often the attached teller hears of them.
 */
#include "platform/UserDefaults.h"
#include "platform/PropertyList.h"
#include "tests/support/RefusingDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

// Each test gets a fresh fixture and so a fresh folder name. createTempFile only picks the name,
// and the store lies one folder further down, so tests that plant a file must create the parent
// first, while the others leave that to the store's first write.
class UserDefaultsTest : public ::testing::Test
{
protected:
    ~UserDefaultsTest() override { folder.deleteRecursively(); }
    juce::File storeFile() const { return folder.getChildFile("prefs").getChildFile("UserDefaults.plist"); }
    const juce::File folder = juce::File::createTempFile("defaults");
};

// Builds a value that mixes dictionaries and arrays with texts, a negative number, a real, a bool,
// a 64-bit integer and binary data. The text holds characters that XML must escape.
juce::var nestedValue()
{
    auto inner = std::make_unique<juce::DynamicObject>();
    inner->setProperty("source", "Keys A");
    inner->setProperty("channel", -1);
    inner->setProperty("gain", 0.125);
    inner->setProperty("on", true);
    inner->setProperty("text", "a < b & \"c\"");
    juce::Array<juce::var> list;
    // release hands the object to the var, which counts references and deletes it; until then the
    // unique_ptr owns it.
    list.add(juce::var(inner.release()));
    // 1 shifted left by 40 does not fit in 32 bits, so a store that narrowed its integers would
    // not give it back.
    list.add(juce::Array<juce::var>{ 1, 2, juce::var(juce::int64(1) << 40) });
    auto outer = std::make_unique<juce::DynamicObject>();
    outer->setProperty("ignoreSources", juce::Array<juce::var>{ "X", "Y" });
    outer->setProperty("midiLearn", list);
    // The length is explicit because the data starts with a zero byte, where a text would end.
    outer->setProperty("blob", juce::var(juce::MemoryBlock("\x00\x01\xFF", 3)));
    return juce::var(outer.release());
}

TEST_F(UserDefaultsTest, NestedValuesSurviveARestart)
{
    {
        // This object goes at the end of the scope, so what is read below comes from the file and
        // not from its memory.
        UserDefaults defaults(storeFile());
        EXPECT_TRUE(defaults.loadResult().wasOk()) << "a missing store is an empty one";
        ASSERT_TRUE(defaults.setObject("MidiMap", nestedValue()).wasOk());
        ASSERT_TRUE(defaults.setInteger("iVorthelPresetIndex", 65).wasOk());
        ASSERT_TRUE(defaults.setString("lastPushMessage", "hello").wasOk());
    }
    UserDefaults reopened(storeFile());
    ASSERT_TRUE(reopened.loadResult().wasOk()) << reopened.loadResult().getErrorMessage();
    EXPECT_EQ(reopened.integerForKey("iVorthelPresetIndex"), 65);
    EXPECT_EQ(reopened.stringForKey("lastPushMessage"), "hello");
    const auto map = reopened.objectForKey("MidiMap");
    ASSERT_TRUE(map["ignoreSources"].isArray());
    EXPECT_EQ(map["ignoreSources"].size(), 2);
    EXPECT_EQ(map["ignoreSources"][1].toString(), "Y");
    const auto entry = map["midiLearn"][0];
    EXPECT_EQ(entry["source"].toString(), "Keys A");
    EXPECT_EQ(static_cast<int>(entry["channel"]), -1);
    EXPECT_DOUBLE_EQ(static_cast<double>(entry["gain"]), 0.125);
    // The kind is checked as well, since an integer 1 would also convert to true.
    EXPECT_TRUE(entry["on"].isBool() && static_cast<bool>(entry["on"]));
    EXPECT_EQ(entry["text"].toString(), "a < b & \"c\"");
    EXPECT_EQ(static_cast<juce::int64>(map["midiLearn"][1][2]), juce::int64(1) << 40);
    EXPECT_EQ(*map.getProperty("blob", {}).getBinaryData(), juce::MemoryBlock("\x00\x01\xFF", 3));
}

TEST_F(UserDefaultsTest, ValuesAreCopiedInAndOut)
{
    UserDefaults defaults(storeFile());
    // Copying a var that holds an object shares the object. The store must therefore copy deeply
    // both ways: the change to value after the set and the change to read after the get would
    // otherwise show up in again.
    auto value = nestedValue();
    ASSERT_TRUE(defaults.setObject("k", value).wasOk());
    value.getDynamicObject()->setProperty("ignoreSources", 0);
    auto read = defaults.objectForKey("k");
    read.getDynamicObject()->setProperty("midiLearn", 0);
    const auto again = defaults.objectForKey("k");
    EXPECT_TRUE(again["ignoreSources"].isArray());
    EXPECT_TRUE(again["midiLearn"].isArray());
}

TEST_F(UserDefaultsTest, RemovingAKeyIsWrittenToo)
{
    {
        // The key is written before it is removed, so its absence after reopening shows that the
        // removal itself reached the file.
        UserDefaults defaults(storeFile());
        ASSERT_TRUE(defaults.setBool("flag", true).wasOk());
        ASSERT_TRUE(defaults.setDouble("level", 0.5).wasOk());
        ASSERT_TRUE(defaults.removeObjectForKey("flag").wasOk());
    }
    UserDefaults reopened(storeFile());
    EXPECT_FALSE(reopened.hasKey("flag"));
    EXPECT_DOUBLE_EQ(reopened.doubleForKey("level"), 0.5);
    // Missing keys read as false and 0 and are no error.
    EXPECT_FALSE(reopened.boolForKey("missing"));
    EXPECT_EQ(reopened.integerForKey("missing"), 0);
}

TEST_F(UserDefaultsTest, WritesLeaveNoTemporaryFilesBehind)
{
    UserDefaults defaults(storeFile());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(defaults.setInteger("n", i).wasOk());
    // Lists files and folders alike, so anything besides the store that five writes left next to
    // it would make the count differ from 1.
    const auto files = storeFile().getParentDirectory().findChildFiles(
        juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], storeFile());
}

TEST_F(UserDefaultsTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    UserDefaults defaults(storeFile());
    ASSERT_TRUE(defaults.setInteger("n", 1).wasOk());
    const auto before = storeFile().loadFileAsString();

    // A folder that cannot take the temporary file. Root ignores permissions, so block it with a plain file
    // where the store would put a folder instead.
    UserDefaults blocked(storeFile().getChildFile("inside.plist"));
    EXPECT_TRUE(blocked.setInteger("n", 2).failed());
    EXPECT_EQ(blocked.integerForKey("n"), 2) << "the value stays set in memory";
    EXPECT_EQ(storeFile().loadFileAsString(), before);

    // Unlike the failed write above, which keeps its value in memory, this one is refused before
    // anything is set, because a function has no property list form.
    EXPECT_TRUE(defaults.setObject("method", juce::var(juce::var::NativeFunction())).failed());
    EXPECT_FALSE(defaults.hasKey("method")) << "a value the store cannot hold is refused, not half-kept";
}

TEST_F(UserDefaultsTest, AnUnreadableStoreStartsEmptyAndSaysWhy)
{
    storeFile().getParentDirectory().createDirectory();
    // A key without a value: the file is there and readable, but its only entry cannot be kept.
    storeFile().replaceWithText("<plist version=\"1.0\"><dict><key>a</key></dict></plist>");
    UserDefaults defaults(storeFile());
    EXPECT_TRUE(defaults.loadResult().failed());
    EXPECT_FALSE(defaults.hasKey("a"));
    ASSERT_TRUE(defaults.setInteger("b", 3).wasOk());
    // Opened anew, the store loads without complaint, so the write of b has replaced the damaged
    // content.
    EXPECT_TRUE(UserDefaults(storeFile()).loadResult().wasOk());
}

TEST_F(UserDefaultsTest, AStoreThatIsAPipeOrADeviceIsNotReadAndSaysWhy)
{
    ASSERT_TRUE(storeFile().getParentDirectory().createDirectory());
    const auto path = storeFile().getFullPathName();
    // Each maker returns the result of its system call, so the loop can assert that the pipe or
    // link really was made.
    const std::pair<std::function<int()>, const char*> cases[] = {
        { [&] { return ::mkfifo(path.toRawUTF8(), 0600); }, "a pipe" },
        { [&] { return ::symlink("/dev/zero", path.toRawUTF8()); }, "a device" },
    };
    for (const auto& [make, kind] : cases)
    {
        SCOPED_TRACE(kind);
        // On the first pass nothing is there, which deleteFile counts as success; on the second it
        // clears away the pipe.
        ASSERT_TRUE(storeFile().deleteFile());
        ASSERT_EQ(make(), 0);
        UserDefaults defaults(storeFile());
        const auto loaded = defaults.loadResult();
        EXPECT_TRUE(loaded.failed()) << "read as an empty store";
        EXPECT_TRUE(loaded.getErrorMessage().contains(kind)) << loaded.getErrorMessage();
        EXPECT_TRUE(loaded.getErrorMessage().contains(path)) << loaded.getErrorMessage();
        EXPECT_FALSE(defaults.hasKey("a"));
    }
}

TEST_F(UserDefaultsTest, AStoreThatIsAPipeOrADeviceIsNeverReplacedAndThatIsToldOnce)
{
    ASSERT_TRUE(storeFile().getParentDirectory().createDirectory());
    const auto path = storeFile().getFullPathName();
    struct Case
    {
        std::function<int()> make;
        const char* kind;
        // Tells which kind the lstat at the end must find: a symbolic link when true, a pipe when
        // false.
        bool link;
    };
    const Case cases[] = {
        { [&] { return ::mkfifo(path.toRawUTF8(), 0600); }, "a pipe", false },
        { [&] { return ::symlink("/dev/zero", path.toRawUTF8()); }, "a link to a device", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(storeFile().deleteFile());
        ASSERT_EQ(c.make(), 0);
        UserDefaults defaults(storeFile());
        testsupport::RefusalLog log(defaults);
        // The set fails for the file but still changes memory, which is why the value 1 can be
        // read back below.
        const auto written = defaults.setInteger("a", 1);
        EXPECT_TRUE(written.failed()) << "the write is refused, not made over what stands there";
        defaults.tellIfRefused(written, "the last preset");
        EXPECT_TRUE(log.told.empty()) << "not told setting by setting";
        EXPECT_EQ(defaults.integerForKey("a"), 1) << "kept for this run";

        // This reports the state of the store as a whole. It returns false and tells once; neither
        // the refused synchronize nor a second call adds to the log.
        EXPECT_FALSE(defaults.tellIfNotKept());
        ASSERT_EQ(log.told.size(), 1u) << "told once, for every setting";
        EXPECT_TRUE(log.told[0].second.contains(c.kind)) << log.told[0].second;
        EXPECT_TRUE(log.told[0].second.contains(path)) << log.told[0].second;
        defaults.tellIfRefused(defaults.synchronize(), "the song last opened");
        EXPECT_FALSE(defaults.tellIfNotKept());
        EXPECT_EQ(log.told.size(), 1u) << "and only once";

        struct stat own
        {
        };
        // lstat looks at the entry itself. stat would follow the link to the device, and the link
        // could not be recognised.
        ASSERT_EQ(::lstat(path.toRawUTF8(), &own), 0);
        EXPECT_TRUE(c.link ? S_ISLNK(own.st_mode) : S_ISFIFO(own.st_mode)) << "still where it was, as it was";
    }
    ASSERT_TRUE(storeFile().deleteFile());
    // With the special file gone the same path can be kept again, so the refusal belongs to what
    // stands there and not to the path.
    UserDefaults plain(storeFile());
    EXPECT_TRUE(plain.tellIfNotKept()) << "no file yet is a store that can be kept";
    EXPECT_TRUE(plain.setInteger("a", 1).wasOk());
    EXPECT_TRUE(plain.canBeKept().wasOk());
}

TEST_F(UserDefaultsTest, RealsReadBackExactlyOrAreRefused)
{
    const auto infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        bool stored;
    };
    // Infinities and NaN are refused. The finite values include ones that a short decimal form
    // would change, such as 1.2345678901234568e-10 with its 17 digits, and the largest and the
    // smallest positive double.
    const Case cases[] = {
        { infinity, false },
        { -infinity, false },
        { std::numeric_limits<double>::quiet_NaN(), false },
        { 1e300, true },
        { -3.5e100, true },
        { 1e-20, true },
        { 1.2345678901234568e-10, true },
        { 0.1, true },
        { -0.0, true },
        { std::numeric_limits<double>::max(), true },
        { std::numeric_limits<double>::denorm_min(), true },
    };
    {
        UserDefaults defaults(storeFile());
        ASSERT_TRUE(defaults.setString("other", "kept").wasOk());
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const auto key = "r" + juce::String(i);
            // A known good value goes in first, so that a refusal can be told from a change: after
            // a refused infinity the key must still read 2.5, here and after reopening.
            ASSERT_TRUE(defaults.setDouble(key, 2.5).wasOk());
            EXPECT_EQ(defaults.setDouble(key, cases[i].value).wasOk(), cases[i].stored) << cases[i].value;
            if (!cases[i].stored)
            {
                EXPECT_EQ(defaults.doubleForKey(key), 2.5) << "a refused value changes nothing";
            }
            // The same inside a dictionary, as the MIDI map keeps its values.
            auto inner = std::make_unique<juce::DynamicObject>();
            inner->setProperty("x", cases[i].value);
            EXPECT_EQ(defaults.setObject("d" + juce::String(i), juce::var(inner.release())).wasOk(),
                      cases[i].stored);
        }
    }
    UserDefaults reopened(storeFile());
    ASSERT_TRUE(reopened.loadResult().wasOk()) << reopened.loadResult().getErrorMessage();
    EXPECT_EQ(reopened.stringForKey("other"), "kept");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto key = "r" + juce::String(i);
        if (!cases[i].stored)
        {
            EXPECT_EQ(reopened.doubleForKey(key), 2.5);
            // The dictionary key had no earlier value, so after a refusal it must be absent
            // altogether.
            EXPECT_FALSE(reopened.hasKey("d" + juce::String(i)));
            continue;
        }
        const double read = reopened.doubleForKey(key);
        // Compares the bits, because -0.0 and 0.0 are equal as numbers and a lost sign would go
        // unnoticed.
        EXPECT_EQ(std::memcmp(&read, &cases[i].value, sizeof read), 0)
            << "wrote " << cases[i].value << ", read " << read;
        EXPECT_EQ(static_cast<double>(reopened.objectForKey("d" + juce::String(i))["x"]), cases[i].value);
    }
}

/** A store file with good values around one damaged entry. */
juce::String storeAround(const juce::String& damaged)
{
    // The damaged entry stands between good ones, with level after it, so a reader that gave up at
    // the damage would lose level and fail the tests.
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
           "<key>iVorthelBankIndex</key><integer>2</integer>"
           "<key>MidiMap</key><dict><key>ignoreSources</key><array><string>A</string></array>"
           "<key>midiLearn</key><array>"
           "<dict><key>source</key><string>Keys</string><key>channel</key><integer>3</integer></dict>"
           "</array></dict>" +
           damaged +
           "<key>level</key><real>0.25</real>"
           "</dict></plist>";
}

TEST_F(UserDefaultsTest, IntegersReadFromAnyStoredValueSaturateInsteadOfOverflowing)
{
    constexpr auto most = std::numeric_limits<juce::int64>::max();
    constexpr auto least = std::numeric_limits<juce::int64>::min();
    struct Case
    {
        juce::var stored;
        juce::int64 read;
    };
    // Texts are read as numbers and limited to the int64 range, and a text that is no number gives
    // 0. Reals lose their fraction towards zero, so -3.9 gives -3. 9223372036854775807.0 rounds to
    // 2 to the power 63, one more than an int64 holds; a plain cast would be undefined, and the
    // largest int64 is expected instead.
    const Case cases[] = {
        { "42", 42 },
        { "-7", -7 },
        { "99999999999999999999999", most },
        { "-99999999999999999999999", least },
        { "not a number", 0 },
        { 1e300, most },
        { -1e300, least },
        { 9223372036854775807.0, most },
        { 3.9, 3 },
        { -3.9, -3 },
        { juce::var(juce::int64(1) << 40), juce::int64(1) << 40 },
        { true, 1 },
    };
    UserDefaults defaults(storeFile());
    for (const auto& c : cases)
    {
        ASSERT_TRUE(defaults.setObject("n", c.stored).wasOk());
        EXPECT_EQ(defaults.integerForKey("n"), c.read) << c.stored.toString();
    }
}

TEST_F(UserDefaultsTest, ADamagedValueCostsOnlyItselfNeverTheFile)
{
    // The entries fail in different ways: a wrong digit, a number out of range, an unknown
    // element, or a key and value that do not pair up. The key that stands alone is followed
    // directly by the key level, which must still get its own value.
    const char* const damaged[] = {
        "<key>bad</key><integer>12a</integer>",
        "<key>bad</key><integer>99999999999999999999</integer>",
        "<key>bad</key><real>inf</real>",
        "<key>bad</key><real>nan</real>",
        "<key>bad</key><real>1e400</real>",
        "<key>bad</key><real>1,5</real>",
        "<key>bad</key><data>!!!</data>",
        "<key>bad</key><date>2001-01-01T00:00:00Z</date>",
        // An array loses only its damaged item.
        "<key>partial</key><array><integer>1</integer><widget/></array><key>bad</key><integer>x</integer>",
        "<key>bad</key>",
        "<string>a value without a key</string>",
        "<key></key><string>empty key</string>",
    };
    for (const auto* entry : damaged)
    {
        SCOPED_TRACE(entry);
        storeFile().getParentDirectory().createDirectory();
        // Removes the copy put aside in the previous pass, so the check at the end cannot succeed
        // on an old one.
        storeFile().getSiblingFile("UserDefaults.plist.unreadable").deleteFile();
        ASSERT_TRUE(storeFile().replaceWithText(storeAround(entry)));
        const auto original = storeFile().loadFileAsString();
        {
            UserDefaults defaults(storeFile());
            // A failed load result does not mean an empty store here: the values around the damage
            // are available although the loss is reported.
            EXPECT_TRUE(defaults.loadResult().failed()) << "the loss is reported";
            EXPECT_EQ(defaults.integerForKey("iVorthelBankIndex"), 2);
            EXPECT_EQ(defaults.doubleForKey("level"), 0.25);
            EXPECT_EQ(defaults.objectForKey("MidiMap")["midiLearn"][0]["source"].toString(), "Keys");
            EXPECT_FALSE(defaults.hasKey("bad"));
            // This first write has two effects checked below: the damaged file is kept under the
            // name ending in unreadable, and a new file is written from the values that survived
            // plus this one.
            ASSERT_TRUE(defaults.setInteger("iVorthelPresetIndex", 65).wasOk());
        }
        UserDefaults reopened(storeFile());
        // The damaged entry was not written again, so the new file loads without a complaint.
        EXPECT_TRUE(reopened.loadResult().wasOk()) << reopened.loadResult().getErrorMessage();
        EXPECT_EQ(reopened.integerForKey("iVorthelBankIndex"), 2) << "the next write kept the others";
        EXPECT_EQ(reopened.doubleForKey("level"), 0.25);
        EXPECT_EQ(reopened.objectForKey("MidiMap")["ignoreSources"][0].toString(), "A");
        EXPECT_EQ(reopened.integerForKey("iVorthelPresetIndex"), 65);
        EXPECT_EQ(storeFile().getSiblingFile("UserDefaults.plist.unreadable").loadFileAsString(), original)
            << "what could not be read is kept aside";
    }
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideBeforeTheFirstWrite)
{
    // The closing tags are left out, so this text is both far too deep and unfinished.
    const auto deep = "<plist version=\"1.0\">" + juce::String::repeatedString("<array>", 40000);
    const juce::String documents[] = { "not xml at all", "<plist><dict>", deep };
    for (const auto& document : documents)
    {
        SCOPED_TRACE(document.substring(0, 40));
        // Removes the whole folder, and with it the store and the copy put aside by the previous
        // document.
        folder.deleteRecursively();
        storeFile().getParentDirectory().createDirectory();
        ASSERT_TRUE(storeFile().replaceWithText(document));
        const auto original = storeFile().loadFileAsString();
        UserDefaults defaults(storeFile());
        EXPECT_TRUE(defaults.loadResult().failed());
        ASSERT_TRUE(defaults.setInteger("n", 1).wasOk());
        EXPECT_EQ(storeFile().getSiblingFile("UserDefaults.plist.unreadable").loadFileAsString(), original);
        // A second object reads the file, which shows that the new store took the place of the
        // unreadable one.
        EXPECT_EQ(UserDefaults(storeFile()).integerForKey("n"), 1);
    }

    // Bytes that are not UTF-8 are not mended into some other text either.
    folder.deleteRecursively();
    storeFile().getParentDirectory().createDirectory();
    const char broken[] =
        "<plist version=\"1.0\"><dict><key>a</key><string>\xff\xfe\xff</string></dict></plist>";
    // The size without the terminating zero of the literal. The bytes go to the file as raw data,
    // since passing them through a juce::String would not keep the invalid ones as they are.
    const juce::MemoryBlock brokenBytes(broken, sizeof broken - 1);
    ASSERT_TRUE(storeFile().replaceWithData(brokenBytes.getData(), brokenBytes.getSize()));
    UserDefaults defaults(storeFile());
    EXPECT_TRUE(defaults.loadResult().getErrorMessage().contains("UTF-8"))
        << defaults.loadResult().getErrorMessage();
    ASSERT_TRUE(defaults.setInteger("n", 2).wasOk());
    // Compared as bytes and not as text, because decoding could make an altered copy look the same
    // as the original.
    juce::MemoryBlock aside;
    ASSERT_TRUE(storeFile().getSiblingFile("UserDefaults.plist.unreadable").loadFileAsData(aside));
    EXPECT_TRUE(aside == brokenBytes);
}

TEST_F(UserDefaultsTest, AStoreTooDeepOrTooLargeIsRefusedUnparsed)
{
    storeFile().getParentDirectory().createDirectory();
    const auto deep = "<plist version=\"1.0\">" + juce::String::repeatedString("<dict><key>k</key>", 40000);
    ASSERT_TRUE(storeFile().replaceWithText(deep));
    // The message must speak of nesting, which shows that the depth was the reason and not the
    // missing closing tags.
    EXPECT_TRUE(UserDefaults(storeFile()).loadResult().getErrorMessage().contains("nested"));

    // A sparse file: as large as it says, at no cost.
    ASSERT_TRUE(storeFile().replaceWithText(""));
    // truncate stretches the empty file to one byte over the limit, the smallest size that must be
    // refused.
    ASSERT_EQ(::truncate(storeFile().getFullPathName().toRawUTF8(), PropertyList::maxBytes + 1), 0);
    UserDefaults large(storeFile());
    EXPECT_TRUE(large.loadResult().getErrorMessage().contains("larger"))
        << large.loadResult().getErrorMessage();
}

TEST(PropertyListParse, MalformedDocumentsAreRefusedAndChangeNothing)
{
    // parse is strict: one bad item, such as the unknown element in the array, fails the whole
    // document, whereas loading a store drops just the item and keeps the rest.
    const char* const corpus[] = {
        "",
        "not xml",
        "<plist>",
        "<dict/>",
        "<plist version=\"1.0\"></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><dict><string>value first</string></dict></plist>",
        "<plist><dict><key></key><string>x</string></dict></plist>",
        "<plist><integer>12a</integer></plist>",
        "<plist><integer>99999999999999999999999</integer></plist>",
        "<plist><real>x1</real></plist>",
        "<plist><date>2001-01-01</date></plist>",
        "<plist><array><widget/></array></plist>",
    };
    for (const auto* text : corpus)
    {
        // A marker value, so that a parse that fails after partly filling its output is noticed.
        juce::var value("untouched");
        EXPECT_TRUE(PropertyList::parse(text, value).failed()) << text;
        EXPECT_EQ(value.toString(), "untouched") << text;
    }

    // The tags are balanced here, so depth is all there is to refuse. The unclosed text further
    // down is far deeper and must also fail without exhausting the stack.
    juce::String deep = "<plist>";
    for (int i = 0; i < PropertyList::maxDepth + 2; ++i)
        deep += "<array>";
    for (int i = 0; i < PropertyList::maxDepth + 2; ++i)
        deep += "</array>";
    juce::var value;
    EXPECT_TRUE(PropertyList::parse(deep + "</plist>", value).failed());

    const auto deeper = "<plist>" + juce::String::repeatedString("<array>", 40000);
    EXPECT_TRUE(PropertyList::parse(deeper, value).failed());
}

TEST(UserDefaultsFolder, ConfigurationFolderFollowsTheUsualRule)
{
    // The first argument is the configured folder and the second the home folder. Only an absolute
    // first argument counts; a relative or null one gives .config in home.
    EXPECT_EQ(UserDefaults::configurationFolder("/xdg/conf", "/home/u").getFullPathName(), "/xdg/conf");
    EXPECT_EQ(UserDefaults::configurationFolder("relative", "/home/u").getFullPathName(), "/home/u/.config");
    EXPECT_EQ(UserDefaults::configurationFolder(nullptr, "/home/u").getFullPathName(), "/home/u/.config");
    EXPECT_EQ(UserDefaults::standardStoreFile().getFileName(), "UserDefaults.plist");
    EXPECT_EQ(UserDefaults::standardStoreFile().getParentDirectory().getFileName(), "iVorthelVS");
}

TEST(AtomicWrite, ReplacesTheFileWhole)
{
    const auto folder = juce::File::createTempFile("atomic");
    const auto target = folder.getChildFile("f.txt");
    // The folder does not exist yet, since createTempFile only names it, so the first write has to
    // create it.
    ASSERT_TRUE(writeFileAtomically(target, "first").wasOk());
    ASSERT_TRUE(writeFileAtomically(target, "second").wasOk());
    EXPECT_EQ(target.loadFileAsString(), "second");
    // The target is a plain file by now, so nothing can be created beneath it and the write must
    // fail.
    EXPECT_TRUE(writeFileAtomically(target.getChildFile("x"), "no").failed());
    folder.deleteRecursively();
}

// What a file the user names may find at its place; only a regular file is replaced.
struct TargetCase
{
    // Also becomes the name of the test, with its spaces turned into underscores.
    const char* what;
    std::function<void(const juce::File& target)> make;
    bool replaced;
};

// Runs once for each TargetCase, in a folder of its own that is removed with the fixture.
class RegularFileWrite : public ::testing::TestWithParam<TargetCase>
{
protected:
    ~RegularFileWrite() override { folder.deleteRecursively(); }
    const juce::File folder = juce::File::createTempFile("regular");
};

/** Every name in the folder with what it is: a link or a pipe would be replaced by a file, a folder emptied.
 */
juce::StringArray describe(const juce::File& folder)
{
    juce::StringArray lines;
    for (const auto& entry : juce::RangedDirectoryIterator(
             folder, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        const auto& file = entry.getFile();
        // Filled by lstat, so a link is described as a link and not as what it points to.
        struct stat info
        {
        };
        ::lstat(file.getFullPathName().toRawUTF8(), &info);
        // A line holds the relative name, the file type bits and, for a regular file, its content.
        // Other kinds are not opened, as reading a pipe without a writer would block. Permissions
        // and times are left out, so a change in them would not show.
        lines.add(file.getRelativePathFrom(folder) + " " +
                  juce::String(static_cast<int>(info.st_mode & S_IFMT)) + " " +
                  (S_ISREG(info.st_mode) ? file.loadFileAsString() : juce::String()));
    }
    // Directory order is not fixed; sorting makes two descriptions of the same folder comparable.
    lines.sort(false);
    return lines;
}

TEST_P(RegularFileWrite, ReplacesOnlyARegularFile)
{
    const auto& c = GetParam();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto target = folder.getChildFile("shot.png");
    c.make(target);
    // Taken after the case has set up its target, so that a refused write can be compared with
    // exactly this state.
    const auto before = describe(folder);

    // The last argument is the number of bytes in the text.
    const auto result = writeRegularFileAtomically(target, "new", 3);

    if (c.replaced)
    {
        ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
        // existsAsFile follows links, so the second check is needed to tell a real file from a
        // link to one.
        EXPECT_TRUE(target.existsAsFile() && !target.isSymbolicLink());
        EXPECT_EQ(target.loadFileAsString(), "new");
    }
    else
    {
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(target.getFullPathName())) << result.getErrorMessage();
        EXPECT_EQ(describe(folder), before) << "what was there is left as it was";
    }
    EXPECT_TRUE(folder.findChildFiles(juce::File::findFiles, false, ".*.tmp*").isEmpty())
        << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(
    AtomicWrite, RegularFileWrite,
    ::testing::Values(
        TargetCase{ "missing", [](const juce::File&) {}, true },
        TargetCase{ "file", [](const juce::File& t) { ASSERT_TRUE(t.replaceWithText("old")); }, true },
        TargetCase{ "empty folder", [](const juce::File& t) { ASSERT_TRUE(t.createDirectory().wasOk()); },
                    false },
        TargetCase{ "folder with a file",
                    [](const juce::File& t)
                    {
                        ASSERT_TRUE(t.createDirectory().wasOk());
                        ASSERT_TRUE(t.getChildFile("keep.txt").replaceWithText("keep"));
                    },
                    false },
        TargetCase{ "link to a file",
                    [](const juce::File& t)
                    {
                        // The file pointed to lies in the same folder, so describe also catches a
                        // write that went through the link and changed it.
                        const auto pointed = t.getSiblingFile("pointed.txt");
                        ASSERT_TRUE(pointed.replaceWithText("pointed"));
                        ASSERT_EQ(
                            ::symlink(pointed.getFullPathName().toRawUTF8(), t.getFullPathName().toRawUTF8()),
                            0);
                    },
                    false },
        TargetCase{ "pipe",
                    [](const juce::File& t)
                    { ASSERT_EQ(::mkfifo(t.getFullPathName().toRawUTF8(), 0600), 0); },
                    false }),
    [](const auto& info)
    {
        // GoogleTest accepts only letters, digits and underscores in these names, so the spaces
        // must go: empty folder becomes empty_folder.
        auto name = juce::String(info.param.what).replaceCharacter(' ', '_');
        return name.toStdString();
    });

TEST(UserDefaultsRefusals, EachKindIsToldOnceWithItsReasonAndTheValuesStayInMemory)
{
    testsupport::RefusingDefaults refusing;
    // If the folder were not really blocked, the writes could succeed and the counts below would
    // say nothing about refusals.
    ASSERT_TRUE(refusing.blocked);
    auto& defaults = refusing.store;
    // Three rounds give nine refused calls, three for the preset and six for the session, of which
    // two are told. The session covers both a set and a synchronize: the text passed along decides
    // what counts as one kind, not the call made.
    for (int step = 0; step < 3; ++step)
    {
        defaults.tellIfRefused(defaults.setInteger("preset", step), "the preset");
        defaults.tellIfRefused(defaults.setString("session", "Song " + juce::String(step)), "the session");
        defaults.tellIfRefused(defaults.synchronize(), "the session");
    }
    ASSERT_EQ(refusing.log.told.size(), 2u);
    EXPECT_EQ(refusing.log.times("the preset"), 1);
    EXPECT_EQ(refusing.log.times("the session"), 1);
    for (const auto& [what, reason] : refusing.log.told)
        EXPECT_TRUE(reason.isNotEmpty()) << what << " was told without a reason";
    // Memory holds the values of the last round, step 2, although none was written.
    EXPECT_EQ(defaults.integerForKey("preset"), 2);
    EXPECT_EQ(defaults.stringForKey("session"), "Song 2");
    EXPECT_FALSE(defaults.getFile().exists());
}

TEST(UserDefaultsRefusals, AWriteThatHeldTellsNothingAndAGoneTellerIsNotCalled)
{
    const juce::TemporaryFile file(".plist");
    UserDefaults defaults(file.getFile());
    int told = 0;
    {
        // The returned attachment keeps the teller connected. It must be held in a variable,
        // because the teller is dropped when it goes, here at the end of the scope.
        const auto attachment =
            defaults.tellRefusalsTo([&told](const juce::String&, const juce::String&) { ++told; });
        defaults.tellIfRefused(defaults.setInteger("preset", 1), "the preset");
        EXPECT_EQ(told, 0);
        // The earlier success did not use up the one telling for this kind, so the first failure
        // is still told.
        defaults.tellIfRefused(juce::Result::fail("the disk is full"), "the preset");
        EXPECT_EQ(told, 1);
    }
    // A kind not told before, so the silence can only come from the teller being gone and not from
    // the rule of telling once.
    defaults.tellIfRefused(juce::Result::fail("the disk is full"), "the session");
    EXPECT_EQ(told, 1) << "told after its teller went";
}

} // namespace
} // namespace platform
