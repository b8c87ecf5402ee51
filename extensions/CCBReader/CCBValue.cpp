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

static CCBValue* newValue()
{
    CCBValue* value = new (std::nothrow) CCBValue();
    if (value != NULL)
        value->autorelease();
    return value;
}

CCBValue* CCBValue::create(int value)
{
    CCBValue* ret = newValue();
    if (ret != NULL)
    {
        ret->m_value.nValue = value;
        ret->m_nType = kIntValue;
    }
    return ret;
}

CCBValue* CCBValue::create(float value)
{
    CCBValue* ret = newValue();
    if (ret != NULL)
    {
        ret->m_value.fValue = value;
        ret->m_nType = kFloatValue;
    }
    return ret;
}

CCBValue* CCBValue::create(bool value)
{
    CCBValue* ret = newValue();
    if (ret != NULL)
    {
        ret->m_value.nValue = value ? 1 : 0;
        ret->m_nType = kBoolValue;
    }
    return ret;
}

CCBValue* CCBValue::create(unsigned char value)
{
    CCBValue* ret = newValue();
    if (ret != NULL)
    {
        ret->m_value.nValue = value;
        ret->m_nType = kUnsignedCharValue;
    }
    return ret;
}

CCBValue* CCBValue::create(const char* text)
{
    CCBValue* ret = newValue();
    if (ret != NULL)
    {
        ret->m_text = text != NULL ? text : "";
        ret->m_nType = kStringValue;
    }
    return ret;
}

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
    return hasKind(kBoolValue, "mType == kBoolValue") && m_value.nValue == 1;
}

unsigned char CCBValue::getByteValue() const
{
    return hasKind(kUnsignedCharValue, "mType == kUnsignedCharValue") ? static_cast<unsigned char>(m_value.nValue)
                                                                       : 0;
}

} // namespace extension
} // namespace fennec
