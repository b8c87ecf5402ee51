/*
 * Boxes plain values as reference-counted objects so that they can be held wherever a CCObject is
 * expected. The overloads of CCBValue::create choose a kind tag and pass through make(), which
 * allocates and autoreleases; the numeric getters pass through hasKind(), which compares that tag
 * before the stored word is read. A caller that wants to keep a box past the current autorelease
 * pool must retain it.
 */
#include "CCBValue.h"

#include <new>

#include "platform/CCCommon.h"

namespace fennec {
namespace extension {

ccColor3BWapper* ccColor3BWapper::create(const ccColor3B& color)
{
    ccColor3BWapper* wrapper = new (std::nothrow) ccColor3BWapper();
    if (wrapper == NULL)
        return NULL;
    wrapper->m_color = color;
    wrapper->autorelease();
    return wrapper;
}

// A failed allocation yields NULL instead of an exception, so the create() overloads that write to
// the result afterwards test it first.
CCBValue* CCBValue::make(int kind, int word)
{
    CCBValue* value = new (std::nothrow) CCBValue();
    if (value == NULL)
        return NULL;
    value->m_nType = kind;
    value->m_value.nValue = word;
    value->autorelease();
    return value;
}

CCBValue* CCBValue::create(int value)
{
    return make(kIntValue, value);
}

CCBValue* CCBValue::create(float value)
{
    // The float is written after make() because that takes an int: passing 1.5 through it would
    // store 1, not the float's bits.
    CCBValue* ret = make(kFloatValue, 0);
    if (ret != NULL)
        ret->m_value.fValue = value;
    return ret;
}

CCBValue* CCBValue::create(bool value)
{
    return make(kBoolValue, value ? 1 : 0);
}

CCBValue* CCBValue::create(unsigned char value)
{
    // Widening keeps the value in 0 to 255, so the cast in getByteValue() gives back the same
    // byte.
    return make(kUnsignedCharValue, value);
}

CCBValue* CCBValue::create(const char* text)
{
    CCBValue* ret = make(kStringValue, 0);
    if (ret != NULL)
        ret->m_text = text != NULL ? text : "";
    return ret;
}

// The check text is used just for the log; the decision rests on the tag alone.
bool CCBValue::hasKind(int kind, const char* check) const
{
    if (m_nType == kind)
        return true;
    CCLog("CCBValue: %s does not hold (kind %d), answering 0", check, m_nType);
    return false;
}

int CCBValue::getIntValue() const
{
    return hasKind(kIntValue, "mType == kIntValue") ? m_value.nValue : 0;
}

float CCBValue::getFloatValue() const
{
    return hasKind(kFloatValue, "mType == kFloatValue") ? m_value.fValue : 0.0f;
}

bool CCBValue::getBoolValue() const
{
    // A wrong kind ends the test before the word is read and gives false. Comparing with 1 matches
    // what create(bool) stores for true.
    return hasKind(kBoolValue, "mType == kBoolValue") && m_value.nValue == 1;
}

unsigned char CCBValue::getByteValue() const
{
    return hasKind(kUnsignedCharValue, "mType == kUnsignedCharValue") ? static_cast<unsigned char>(m_value.nValue)
                                                                       : 0;
}

} // namespace extension
} // namespace fennec
