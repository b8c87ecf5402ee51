// Script values own their strings and containers and hold one reference on their object.
#include "scripting/lua/fennec_support/CCLuaValue.h"

// Builds tagged values that carry numbers, strings, containers or engine objects between native
// code and scripts. The tag decides which union field is live and who frees it: strings, dicts and
// arrays are private heap copies, while an object is shared through one retained reference per
// value. The factories fill a fresh value, and copying and destruction both go through copy() and
// clear(), which must handle the same set of kinds.
NS_FN_BEGIN

const CCLuaValue CCLuaValue::intValue(const int intValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeInt;
    value.m_field.intValue = intValue;
    return value;
}

const CCLuaValue CCLuaValue::floatValue(const float floatValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeFloat;
    value.m_field.floatValue = floatValue;
    return value;
}

const CCLuaValue CCLuaValue::booleanValue(const bool booleanValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeBoolean;
    value.m_field.booleanValue = booleanValue;
    return value;
}

const CCLuaValue CCLuaValue::stringValue(const char* stringValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeString;
    // NULL becomes an empty string, so copy() and clear() can rely on a real pointer for this
    // kind.
    value.m_field.stringValue = new std::string(stringValue ? stringValue : "");
    return value;
}

const CCLuaValue CCLuaValue::stringValue(const std::string& stringValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeString;
    value.m_field.stringValue = new std::string(stringValue);
    return value;
}

const CCLuaValue CCLuaValue::dictValue(const CCLuaValueDict& dictValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeDict;
    // Copies the whole container, nested values included, so later changes to the caller's dict
    // don't show here.
    value.m_field.dictValue = new CCLuaValueDict(dictValue);
    return value;
}

const CCLuaValue CCLuaValue::arrayValue(const CCLuaValueArray& arrayValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeArray;
    value.m_field.arrayValue = new CCLuaValueArray(arrayValue);
    return value;
}

const CCLuaValue CCLuaValue::ccobjectValue(CCObject* ccobjectValue, const char* objectTypename)
{
    CCAssert(ccobjectValue && objectTypename, "CCLuaValue::ccobjectValue() - invalid arguments");
    CCLuaValue value;
    value.m_type = CCLuaValueTypeCCObject;
    value.m_field.ccobjectValue = ccobjectValue;
    // Paired with the release in clear(): an object with count 1 goes to 2 here, and to 3 while a
    // second copy of the value lives.
    ccobjectValue->retain();
    value.m_ccobjectType = new std::string(objectTypename);
    return value;
}

const CCLuaValue CCLuaValue::ccobjectValue(CCObject* ccobjectValue, const std::string& objectTypename)
{
    return CCLuaValue::ccobjectValue(ccobjectValue, objectTypename.c_str());
}

CCLuaValue::CCLuaValue()
    : m_type(CCLuaValueTypeInt)
    , m_ccobjectType(nullptr)
{
    // Integer 0 owns nothing, so a factory may overwrite the field without freeing anything first.
    m_field.intValue = 0;
}

CCLuaValue::CCLuaValue(const CCLuaValue& rhs)
    : m_type(CCLuaValueTypeInt)
    , m_ccobjectType(nullptr)
{
    m_field.intValue = 0;
    copy(rhs);
}

CCLuaValue& CCLuaValue::operator=(const CCLuaValue& rhs)
{
    if (this != &rhs) {
        // Drops what the old value owned first, because copy() overwrites the pointers without
        // freeing them.
        clear();
        copy(rhs);
    }
    return *this;
}

CCLuaValue::~CCLuaValue()
{
    clear();
}

const std::string& CCLuaValue::getCCObjectTypename() const
{
    // Values that hold no object share this one empty string, so a reference can be returned for
    // every kind.
    static const std::string none;
    return m_ccobjectType ? *m_ccobjectType : none;
}

void CCLuaValue::copy(const CCLuaValue& rhs)
{
    // Copies the whole union, which is enough for numbers and booleans; the cases below replace
    // borrowed pointers with owned copies.
    m_field = rhs.m_field;
    m_type = rhs.m_type;
    switch (m_type) {
    case CCLuaValueTypeString:
        m_field.stringValue = new std::string(*rhs.m_field.stringValue);
        break;
    case CCLuaValueTypeDict:
        m_field.dictValue = new CCLuaValueDict(*rhs.m_field.dictValue);
        break;
    case CCLuaValueTypeArray:
        m_field.arrayValue = new CCLuaValueArray(*rhs.m_field.arrayValue);
        break;
    case CCLuaValueTypeCCObject:
        m_field.ccobjectValue->retain();
        m_ccobjectType = new std::string(*rhs.m_ccobjectType);
        break;
    default:
        break;
    }
}

void CCLuaValue::clear()
{
    switch (m_type) {
    case CCLuaValueTypeString:
        delete m_field.stringValue;
        break;
    case CCLuaValueTypeDict:
        delete m_field.dictValue;
        break;
    case CCLuaValueTypeArray:
        delete m_field.arrayValue;
        break;
    case CCLuaValueTypeCCObject:
        m_field.ccobjectValue->release();
        delete m_ccobjectType;
        m_ccobjectType = nullptr;
        break;
    default:
        break;
    }
    // Back to integer 0, so a second clear() frees nothing.
    m_type = CCLuaValueTypeInt;
    m_field.intValue = 0;
}

NS_FN_END
