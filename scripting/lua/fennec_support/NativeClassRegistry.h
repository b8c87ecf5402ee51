// The native classes scripts may call through CCLuaObjcBridge: the host program registers
// each class and its class methods by name. Nothing is looked up any other way, so scripts
// reach exactly what the host chose to offer.
#ifndef FENNEC_SCRIPTING_LUA_NATIVECLASSREGISTRY_H
#define FENNEC_SCRIPTING_LUA_NATIVECLASSREGISTRY_H

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// A value crossing the bridge: null, a number that keeps its type encoding ("c" for a boolean,
// "i" for an integer, "f" for a float, "d" for a double), a string, a dictionary, an array, or
// any other object, known by its description.
class NativeValue
{
public:
    enum Kind
    {
        kNull,
        kNumber,
        kString,
        kDictionary,
        kArray,
        kObject
    };
    typedef std::vector<std::pair<NativeValue, NativeValue> > Entries;
    typedef std::vector<NativeValue> Items;

    NativeValue() : m_kind(kNull), m_number(0), m_encoding('\0') {}

    static NativeValue number(double value, char encoding);
    static NativeValue boolean(bool value) { return number(value ? 1 : 0, 'c'); }
    static NativeValue integer(long long value) { return number(static_cast<double>(value), 'i'); }
    static NativeValue string(const std::string& value);
    static NativeValue dictionary(const Entries& entries);
    static NativeValue array(const Items& items);
    static NativeValue object(const std::string& description);

    Kind kind() const { return m_kind; }
    double numberValue() const { return m_number; }
    char encoding() const { return m_encoding; }
    // The text of a string, or an object's description.
    const std::string& text() const { return m_text; }
    const Entries& entries() const;
    const Items& items() const;
    // The value of a dictionary under the key whose description is `key`; null when absent.
    const NativeValue* find(const std::string& key) const;
    // How the value prints: numbers in their own type, strings as they are, containers with
    // their elements.
    std::string description() const;

private:
    Kind m_kind;
    double m_number;
    char m_encoding;
    std::string m_text;
    std::shared_ptr<const Entries> m_entries;
    std::shared_ptr<const Items> m_items;
};

// What a registered method raises to report a failure of its own; the bridge catches it,
// logs its description and answers the script with an error code.
class NativeException : public std::runtime_error
{
public:
    explicit NativeException(const std::string& description) : std::runtime_error(description) {}
};

// One class method: its selector ends in ":" when it takes the argument dictionary, and its
// return type encoding is "@" (a value), "c", "i", "f", "v" (nothing) or any other text.
struct NativeMethod
{
    typedef std::function<NativeValue(const NativeValue& arguments)> Function;

    std::string selector;
    std::string returnEncoding;
    Function function;

    bool takesArguments() const { return !selector.empty() && selector.back() == ':'; }
    bool returnsNothing() const { return returnEncoding.empty() || returnEncoding == "v"; }
};

class NativeClassRegistry
{
public:
    static NativeClassRegistry* sharedRegistry();

    // Registers the class (with no methods yet) when it is not known.
    void addClass(const std::string& className);
    // Adds or replaces a class method, registering the class when needed.
    void addMethod(const std::string& className, const std::string& selector, const std::string& returnEncoding,
                   const NativeMethod::Function& function);
    void removeClass(const std::string& className);
    void removeAllClasses();

    bool hasClass(const std::string& className) const;
    // Null when the class has no method of that selector.
    const NativeMethod* findMethod(const std::string& className, const std::string& selector) const;

private:
    std::map<std::string, std::map<std::string, NativeMethod> > m_classes;
};

NS_FN_END

#endif
