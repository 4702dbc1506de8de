/*
 * Turns juce::var trees into XML property-list text and back. Writing recurses through the value,
 * adding elements under a plist root, and only a finished tree becomes text. Reading has SafeXml
 * parse the text within size and depth limits, checks the root, then recurses from its single
 * child. Both ways of reading share that recursion: with a null dropped list the first bad entry
 * fails the document, with a given list it is noted and left out. The caller's value is assigned
 * only after the recursion has succeeded.
 */
#include "platform/PropertyList.h"

#include "platform/SafeXml.h"

#include <charconv>
#include <cmath>

namespace platform
{

namespace
{
juce::String plistText(const juce::XmlElement& root)
{
    juce::XmlElement::TextFormat format;
    // JUCE's default ends lines with CR LF; this keeps the document to plain line feeds on every
    // platform.
    format.newLineChars = "\n";
    return root.toString(format);
}

// Appends the element for one value to parent, and recurses one depth further for the contents of
// arrays and dictionaries. A failure leaves the elements made so far in parent, so the caller must
// discard the tree, as toXmlText does.
[[nodiscard]] juce::Result writeValue(const juce::var& value, juce::XmlElement& parent, int depth)
{
    if (depth > PropertyList::maxDepth)
        return juce::Result::fail("value nested too deeply");

    if (value.isBool())
    {
        parent.createNewChildElement(static_cast<bool>(value) ? "true" : "false");
    }
    else if (value.isInt() || value.isInt64())
    {
        parent.createNewChildElement("integer")->addTextElement(
            juce::String(static_cast<juce::int64>(value)));
    }
    else if (value.isDouble())
    {
        const auto real = static_cast<double>(value);
        // readReal refuses infinities and NaN, so a document holding one could not be read back.
        if (!std::isfinite(real))
            return juce::Result::fail("a real must be a finite number");
        // The shortest form that reads back as the same double, whatever the locale.
        char text[32];
        // The buffer cannot run out: the longest shortest form of a double has 24 characters, as
        // in -2.2250738585072014e-308. No closing zero is written, hence the explicit length. A
        // real 1.0 becomes "1", and only the element's name keeps it a double when read back.
        const auto written = std::to_chars(text, text + sizeof(text), real);
        parent.createNewChildElement("real")->addTextElement(juce::String(text, size_t(written.ptr - text)));
    }
    else if (value.isString())
    {
        parent.createNewChildElement("string")->addTextElement(value.toString());
    }
    else if (value.isBinaryData())
    {
        parent.createNewChildElement("data")->addTextElement(
            juce::Base64::toBase64(value.getBinaryData()->getData(), value.getBinaryData()->getSize()));
    }
    else if (value.isArray())
    {
        auto* array = parent.createNewChildElement("array");
        for (const auto& item : *value.getArray())
            if (auto r = writeValue(item, *array, depth + 1); r.failed())
                return r;
    }
    else if (auto* object = value.getDynamicObject())
    {
        auto* dict = parent.createNewChildElement("dict");
        for (const auto& property : object->getProperties())
        {
            // A key and its value are siblings, tied together by order alone; readValue relies on
            // the value following its key directly.
            dict->createNewChildElement("key")->addTextElement(property.name.toString());
            if (auto r = writeValue(property.value, *dict, depth + 1); r.failed())
                return r;
        }
    }
    else
    {
        return juce::Result::fail("value of a kind a property list cannot hold");
    }
    return juce::Result::ok();
}

/** Plain decimal digits with an optional sign, within the 64-bit range. */
bool readInteger(const juce::String& text, juce::int64& out)
{
    // from_chars takes a leading minus but no plus, so one plus is removed beforehand.
    auto t = text.trim().toStdString();
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty() || t[0] == '+')
        return false;
    const auto* end = t.data() + t.size();
    const auto [ptr, error] = std::from_chars(t.data(), end, out);
    // The whole text must be used up: "12abc" stops at the "a" and is refused.
    // 9223372036854775808, one past the largest value, is refused through the error code.
    return error == std::errc() && ptr == end;
}

/** A finite decimal number, read exactly and in no locale; "inf" and "nan" are not numbers here. */
bool readReal(const juce::String& text, double& out)
{
    auto t = text.trim().toStdString();
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    // from_chars would accept words such as "inf"; the allowed characters shut them out before it
    // runs.
    if (t.empty() || t.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return false;
    const auto* end = t.data() + t.size();
    const auto [ptr, error] = std::from_chars(t.data(), end, out);
    // "1.5.2" stops at the second point and so misses the end, while "1e999" comes back as out of
    // range.
    return error == std::errc() && ptr == end && std::isfinite(out);
}

/** Reads one value. With `dropped` given, a damaged item of an array or dictionary is left out and noted
    there instead of failing the whole value, so one bad entry costs only itself. */
[[nodiscard]] juce::Result readValue(const juce::XmlElement& element, juce::var& out, int depth,
                                     juce::StringArray* dropped)
{
    if (depth > PropertyList::maxDepth)
        return juce::Result::fail("property list nested too deeply");

    const auto& tag = element.getTagName();
    const auto text = element.getAllSubText();
    if (tag == "true" || tag == "false")
    {
        out = (tag == "true");
    }
    else if (tag == "integer")
    {
        juce::int64 integer = 0;
        if (!readInteger(text, integer))
            return juce::Result::fail("bad integer: " + text.substring(0, 40));
        // The result is 64-bit whatever its size, so a value written from a 32-bit int comes back
        // as an int64 of the same number.
        out = integer;
    }
    else if (tag == "real")
    {
        double real = 0.0;
        if (!readReal(text, real))
            return juce::Result::fail("bad real: " + text.substring(0, 40));
        out = real;
    }
    else if (tag == "string")
    {
        out = text;
    }
    else if (tag == "data")
    {
        juce::MemoryOutputStream decoded;
        // White space is taken out first, so a block broken over several indented lines decodes
        // like one on a single line.
        if (!juce::Base64::convertFromBase64(decoded, text.removeCharacters(" \t\r\n")))
            return juce::Result::fail("bad data block");
        out = decoded.getMemoryBlock();
    }
    else if (tag == "array")
    {
        juce::Array<juce::var> items;
        int index = 0;
        for (auto* child : element.getChildIterator())
        {
            juce::var item;
            if (auto r = readValue(*child, item, depth + 1, dropped); r.failed())
            {
                if (dropped == nullptr)
                    return r;
                // Only this item is lost. A damaged entry further down was already noted by the
                // call that read its own container, which then succeeded, so it does not reach
                // this branch.
                dropped->add("item " + juce::String(index) + ": " + r.getErrorMessage());
            }
            else
            {
                items.add(item);
            }
            // Counts dropped items too, so a note names the position in the document: if the
            // second of three items is bad, the note says "item 1" and the array ends up with two
            // items.
            ++index;
        }
        out = items;
    }
    else if (tag == "dict")
    {
        auto object = std::make_unique<juce::DynamicObject>();
        const juce::XmlElement* pendingKey = nullptr;
        // Returns true when the caller must give up, which is when there is no list to note the
        // problem in. Otherwise it records the reason and returns false, and the loop carries on.
        const auto fail = [dropped](const juce::String& why)
        {
            if (dropped != nullptr)
                dropped->add(why);
            return dropped == nullptr;
        };
        // Walks the children as a small state machine: pendingKey is null while a key is expected
        // and set while its value is expected.
        for (auto* child : element.getChildIterator())
        {
            if (pendingKey == nullptr)
            {
                if (child->getTagName() != "key")
                {
                    if (fail("dictionary value without a key"))
                        return juce::Result::fail("dictionary value without a key");
                    continue;
                }
                pendingKey = child;
                continue;
            }
            const auto key = pendingKey->getAllSubText();
            pendingKey = nullptr;
            if (child->getTagName() == "key")
            {
                // Two keys in a row: the first has lost its value, the second may still have one.
                if (fail("key " + key.substring(0, 40) + " without a value"))
                    return juce::Result::fail("dictionary key without a value");
                // The second key takes the first one's place. For key A, key B, integer 1, A is
                // noted as lost and B gets 1.
                pendingKey = child;
                continue;
            }
            if (key.isEmpty())
            {
                if (fail("empty dictionary key"))
                    return juce::Result::fail("empty dictionary key");
                // The value is skipped together with its empty key, so the next child is again
                // expected to be a key.
                continue;
            }
            juce::var item;
            if (auto r = readValue(*child, item, depth + 1, dropped); r.failed())
            {
                if (fail("key " + key.substring(0, 40) + ": " + r.getErrorMessage()))
                    return r;
                continue;
            }
            // A key that occurs twice keeps the later value, since setProperty replaces the
            // earlier one.
            object->setProperty(key, item);
        }
        // A key still pending after the last child never got its value.
        if (pendingKey != nullptr &&
            fail("key " + pendingKey->getAllSubText().substring(0, 40) + " without a value"))
            return juce::Result::fail("dictionary key without a value");
        // The var takes over the reference-counted object; until here the unique_ptr frees it on
        // every early return.
        out = juce::var(object.release());
    }
    else
    {
        return juce::Result::fail("unknown element <" + tag.substring(0, 40) + ">");
    }
    return juce::Result::ok();
}

// Returns the plist root with exactly one child, or null with the reason in error. Callers rely on
// that when they take child 0 without a check.
std::unique_ptr<juce::XmlElement> parseDocument(const juce::String& text, juce::String& error)
{
    // The document nests two levels above its values: <plist> and the element of the top value.
    SafeXml::Limits limits;
    // Counting the plist element as level 1, a value at depth d stands on level d + 2, so the
    // deepest one allowed, at depth 64, stands on level 66.
    limits.maxDepth = PropertyList::maxDepth + 2;
    limits.maxBytes = PropertyList::maxBytes;
    auto root = SafeXml::parse(text, error, limits);
    if (root == nullptr)
        error = "not a readable XML document: " + error;
    else if (root->getTagName() != "plist")
        error = "not a property list";
    else if (root->getNumChildElements() != 1)
        error = "a property list holds exactly one value";
    else
        return root;
    return nullptr;
}
} // namespace

juce::Result PropertyList::toXmlText(const juce::var& value, juce::String& text)
{
    juce::XmlElement root("plist");
    root.setAttribute("version", "1.0");
    // The top value has depth 0, as in both readers, so writing and reading share one depth limit.
    // On failure text is left untouched.
    if (auto r = writeValue(value, root, 0); r.failed())
        return r;
    text = plistText(root);
    return juce::Result::ok();
}

juce::Result PropertyList::parse(const juce::String& text, juce::var& value)
{
    juce::String error;
    const auto root = parseDocument(text, error);
    if (root == nullptr)
        return juce::Result::fail(error);
    juce::var parsed;
    if (auto r = readValue(*root->getChildElement(0), parsed, 0, nullptr); r.failed())
        return r;
    value = parsed;
    return juce::Result::ok();
}

juce::Result PropertyList::parseKeepingWhatIsReadable(const juce::String& text, juce::var& value,
                                                      juce::StringArray& dropped)
{
    juce::String error;
    const auto root = parseDocument(text, error);
    if (root == nullptr)
        return juce::Result::fail(error);
    juce::var parsed;
    // A top value that is itself unreadable, such as a bad integer, has no container to be left
    // out of, so the call fails even here. Notes are appended to dropped, which is not cleared
    // first.
    if (auto r = readValue(*root->getChildElement(0), parsed, 0, &dropped); r.failed())
        return r;
    value = parsed;
    return juce::Result::ok();
}

// Copying a var that holds an array or object only shares it, so each container is rebuilt and its
// contents copied recursively. Whatever is not an array, a DynamicObject or a data block is
// returned as an ordinary var copy.
juce::var PropertyList::deepCopy(const juce::var& value)
{
    if (auto* array = value.getArray())
    {
        juce::Array<juce::var> copy;
        for (const auto& item : *array)
            copy.add(deepCopy(item));
        return copy;
    }
    if (auto* object = value.getDynamicObject())
    {
        auto copy = std::make_unique<juce::DynamicObject>();
        for (const auto& property : object->getProperties())
            copy->setProperty(property.name, deepCopy(property.value));
        return juce::var(copy.release());
    }
    if (auto* block = value.getBinaryData())
        return juce::var(*block);
    return value;
}

} // namespace platform
