// Values and classes of the native side of CCLuaObjcBridge.
#include "scripting/lua/fennec_support/NativeClassRegistry.h"

#include <cstdio>

// Builds the tagged values that cross the bridge, prints them as text, and stores host methods in
// a map from class name to selector to method. The host fills the shared registry through addClass
// and addMethod, and findMethod then reads it without changing it. Dictionary lookup relies on
// printing, since find compares keys by their description.
NS_FN_BEGIN

NativeValue NativeValue::number(double value, char encoding)
{
    NativeValue result;
    result.m_kind = kNumber;
    result.m_number = value;
    result.m_encoding = encoding;
    return result;
}

NativeValue NativeValue::string(const std::string& value)
{
    NativeValue result;
    result.m_kind = kString;
    result.m_text = value;
    return result;
}

NativeValue NativeValue::dictionary(const Entries& entries)
{
    NativeValue result;
    result.m_kind = kDictionary;
    // The elements are copied once into a constant vector that copies of this value share, so
    // copying a large dictionary is cheap and cannot alter another holder's entries.
    result.m_entries = std::make_shared<const Entries>(entries);
    return result;
}

NativeValue NativeValue::array(const Items& items)
{
    NativeValue result;
    result.m_kind = kArray;
    result.m_items = std::make_shared<const Items>(items);
    return result;
}

NativeValue NativeValue::object(const std::string& description)
{
    NativeValue result;
    result.m_kind = kObject;
    result.m_text = description;
    return result;
}

const NativeValue::Entries& NativeValue::entries() const
{
    // Values of other kinds have no entries, so callers can loop without checking the kind first.
    static const Entries none;
    return m_entries ? *m_entries : none;
}

const NativeValue::Items& NativeValue::items() const
{
    static const Items none;
    return m_items ? *m_items : none;
}

// Scans in stored order, so the first of two equal keys wins. An integer key 1 and a string key
// "1" both match "1". The result points into the shared entries and lasts while some value holds
// them.
const NativeValue* NativeValue::find(const std::string& key) const
{
    for (const auto& entry : entries()) {
        if (entry.first.description() == key)
            return &entry.second;
    }
    return nullptr;
}

std::string NativeValue::description() const
{
    char text[64];
    switch (m_kind) {
    case kNull:
        return "<null>";
    case kNumber:
        // The encoding picks the format: 3.7 prints as 3 under 'i', while 0.1 prints as
        // 0.10000000149011612 under 'f' because it is narrowed to float first.
        if (m_encoding == 'c' || m_encoding == 'i')
            snprintf(text, sizeof(text), "%lld", static_cast<long long>(m_number));
        else
            snprintf(text, sizeof(text), "%.17g", m_encoding == 'f' ? static_cast<double>(static_cast<float>(m_number)) : m_number);
        return text;
    case kString:
    case kObject:
        return m_text;
    case kDictionary: {
        // A length above 1 means an entry already follows the bracket, so the separator precedes
        // later ones: {a = 1; b = 2}.
        std::string result = "{";
        for (const auto& entry : entries())
            result += (result.size() > 1 ? "; " : "") + entry.first.description() + " = " + entry.second.description();
        return result + "}";
    }
    case kArray: {
        std::string result = "(";
        for (const auto& item : items())
            result += (result.size() > 1 ? ", " : "") + item.description();
        return result + ")";
    }
    }
    return std::string();
}

NativeClassRegistry* NativeClassRegistry::sharedRegistry()
{
    static NativeClassRegistry registry;
    return &registry;
}

void NativeClassRegistry::addClass(const std::string& className)
{
    // Indexing inserts an empty method map for a new name and leaves a known class's methods
    // alone.
    m_classes[className];
}

void NativeClassRegistry::addMethod(const std::string& className, const std::string& selector,
                                    const std::string& returnEncoding, const NativeMethod::Function& function)
{
    NativeMethod method;
    method.selector = selector;
    method.returnEncoding = returnEncoding;
    method.function = function;
    m_classes[className][selector] = method;
}

void NativeClassRegistry::removeClass(const std::string& className)
{
    // Pointers that findMethod gave for this class dangle afterwards; an unknown name changes
    // nothing.
    m_classes.erase(className);
}

void NativeClassRegistry::removeAllClasses()
{
    m_classes.clear();
}

bool NativeClassRegistry::hasClass(const std::string& className) const
{
    return m_classes.find(className) != m_classes.end();
}

const NativeMethod* NativeClassRegistry::findMethod(const std::string& className, const std::string& selector) const
{
    // Uses find rather than indexing, so asking for an unknown class does not register it.
    // Selectors must match exactly: "open" and "open:" are separate methods.
    const auto found = m_classes.find(className);
    if (found == m_classes.end())
        return nullptr;
    const auto method = found->second.find(selector);
    return method == found->second.end() ? nullptr : &method->second;
}

NS_FN_END
