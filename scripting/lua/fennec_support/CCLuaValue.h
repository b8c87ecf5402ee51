// The tagged value native code builds to hand structured data to scripts: numbers,
// booleans, strings, nested dictionaries and arrays, and engine objects with their type name.
#ifndef FENNEC_SCRIPTING_LUA_CCLUAVALUE_H
#define FENNEC_SCRIPTING_LUA_CCLUAVALUE_H

#include <list>
#include <map>
#include <string>

#include "cocoa/CCObject.h"

// Keeps one value as a tag beside a union: the static factories make it, and getType tells which
// union member, and so which getter, applies. Dictionaries and arrays hold further values of the
// same class, so structured data forms a tree that a reader walks by switching on the tag at each
// level.
NS_FN_BEGIN

class CCLuaValue;

// Keys are unique, and iteration follows string order rather than insertion order: "b" added
// before "a" is still visited second.
typedef std::map<std::string, CCLuaValue> CCLuaValueDict;
typedef CCLuaValueDict::const_iterator CCLuaValueDictIterator;
typedef std::list<CCLuaValue> CCLuaValueArray;
typedef CCLuaValueArray::const_iterator CCLuaValueArrayIterator;

typedef enum {
    CCLuaValueTypeInt,
    CCLuaValueTypeFloat,
    CCLuaValueTypeBoolean,
    CCLuaValueTypeString,
    CCLuaValueTypeDict,
    CCLuaValueTypeArray,
    CCLuaValueTypeCCObject
} CCLuaValueType;

// Strings and containers sit behind pointers because a container of CCLuaValue held by value would
// make the class contain itself.
typedef union {
    int intValue;
    float floatValue;
    bool booleanValue;
    std::string* stringValue;
    CCLuaValueDict* dictValue;
    CCLuaValueArray* arrayValue;
    CCObject* ccobjectValue;
} CCLuaValueField;

class CCLuaValue
{
public:
    static const CCLuaValue intValue(const int intValue);
    static const CCLuaValue floatValue(const float floatValue);
    static const CCLuaValue booleanValue(const bool booleanValue);
    static const CCLuaValue stringValue(const char* stringValue);
    static const CCLuaValue stringValue(const std::string& stringValue);
    static const CCLuaValue dictValue(const CCLuaValueDict& dictValue);
    static const CCLuaValue arrayValue(const CCLuaValueArray& arrayValue);
    static const CCLuaValue ccobjectValue(CCObject* ccobjectValue, const char* objectTypename);
    static const CCLuaValue ccobjectValue(CCObject* ccobjectValue, const std::string& objectTypename);

    CCLuaValue();
    // Memberwise copying would duplicate only the raw pointers in the union, leaving two values
    // with the same string or container.
    CCLuaValue(const CCLuaValue& rhs);
    CCLuaValue& operator=(const CCLuaValue& rhs);
    ~CCLuaValue();

    CCLuaValueType getType() const { return m_type; }
    const std::string& getCCObjectTypename() const;

    // Each getter reads the payload as its own kind; callers switch on getType first.
    int intValue() const { return m_field.intValue; }
    float floatValue() const { return m_field.floatValue; }
    bool booleanValue() const { return m_field.booleanValue; }
    // This getter and the two container getters dereference a union pointer, so the tag must match
    // first; the reference is valid only while the pointed-to data exists.
    const std::string& stringValue() const { return *m_field.stringValue; }
    const CCLuaValueDict& dictValue() const { return *m_field.dictValue; }
    const CCLuaValueArray& arrayValue() const { return *m_field.arrayValue; }
    CCObject* ccobjectValue() const { return m_field.ccobjectValue; }

private:
    void copy(const CCLuaValue& rhs);
    void clear();

    CCLuaValueField m_field;
    CCLuaValueType m_type;
    std::string* m_ccobjectType;
};

NS_FN_END

#endif
