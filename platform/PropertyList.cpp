#include "platform/PropertyList.h"

namespace platform
{

namespace
{
juce::String plistText(const juce::XmlElement& root)
{
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    return root.toString(format);
}

juce::Result writeValue(const juce::var& value, juce::XmlElement& parent, int depth)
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
        parent.createNewChildElement("real")->addTextElement(juce::String(static_cast<double>(value), 17));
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

bool isIntegerText(const juce::String& text)
{
    auto t = text.trim();
    if (t.startsWithChar('-') || t.startsWithChar('+'))
        t = t.substring(1);
    return t.isNotEmpty() && t.length() <= 19 && t.containsOnly("0123456789");
}

bool isRealText(const juce::String& text)
{
    const auto t = text.trim();
    return t.isNotEmpty() && t.containsOnly("0123456789+-.eE") && t.containsAnyOf("0123456789");
}

juce::Result readValue(const juce::XmlElement& element, juce::var& out, int depth)
{
    if (depth > PropertyList::maxDepth)
        return juce::Result::fail("property list nested too deeply");

    const auto tag = element.getTagName();
    const auto text = element.getAllSubText();
    if (tag == "true" || tag == "false")
    {
        out = (tag == "true");
    }
    else if (tag == "integer")
    {
        if (!isIntegerText(text))
            return juce::Result::fail("bad integer: " + text.substring(0, 40));
        out = text.trim().getLargeIntValue();
    }
    else if (tag == "real")
    {
        if (!isRealText(text))
            return juce::Result::fail("bad real: " + text.substring(0, 40));
        out = text.trim().getDoubleValue();
    }
    else if (tag == "string")
    {
        out = text;
    }
    else if (tag == "data")
    {
        juce::MemoryOutputStream decoded;
        if (!juce::Base64::convertFromBase64(decoded, text.removeCharacters(" \t\r\n")))
            return juce::Result::fail("bad data block");
        out = decoded.getMemoryBlock();
    }
    else if (tag == "array")
    {
        juce::Array<juce::var> items;
        for (auto* child : element.getChildIterator())
        {
            juce::var item;
            if (auto r = readValue(*child, item, depth + 1); r.failed())
                return r;
            items.add(item);
        }
        out = items;
    }
    else if (tag == "dict")
    {
        auto object = std::make_unique<juce::DynamicObject>();
        const juce::XmlElement* pendingKey = nullptr;
        for (auto* child : element.getChildIterator())
        {
            if (pendingKey == nullptr)
            {
                if (child->getTagName() != "key")
                    return juce::Result::fail("dictionary value without a key");
                pendingKey = child;
                continue;
            }
            const auto key = pendingKey->getAllSubText();
            pendingKey = nullptr;
            if (key.isEmpty())
                return juce::Result::fail("empty dictionary key");
            juce::var item;
            if (auto r = readValue(*child, item, depth + 1); r.failed())
                return r;
            object->setProperty(key, item);
        }
        if (pendingKey != nullptr)
            return juce::Result::fail("dictionary key without a value");
        out = juce::var(object.release());
    }
    else
    {
        return juce::Result::fail("unknown element <" + tag.substring(0, 40) + ">");
    }
    return juce::Result::ok();
}
} // namespace

juce::Result PropertyList::toXmlText(const juce::var& value, juce::String& text)
{
    juce::XmlElement root("plist");
    root.setAttribute("version", "1.0");
    if (auto r = writeValue(value, root, 0); r.failed())
        return r;
    text = plistText(root);
    return juce::Result::ok();
}

juce::Result PropertyList::parse(const juce::String& text, juce::var& value)
{
    juce::XmlDocument document(text);
    const auto root = document.getDocumentElement();
    if (root == nullptr)
        return juce::Result::fail("not an XML document: " + document.getLastParseError());
    if (root->getTagName() != "plist")
        return juce::Result::fail("not a property list");
    if (root->getNumChildElements() != 1)
        return juce::Result::fail("a property list holds exactly one value");
    juce::var parsed;
    if (auto r = readValue(*root->getChildElement(0), parsed, 0); r.failed())
        return r;
    value = parsed;
    return juce::Result::ok();
}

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
