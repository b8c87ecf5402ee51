// Byte strings with numeric conversions and printf-style creation.
#include "cocoa/CCString.h"

#include "ccMacros.h"
#include "cocoa/CCDataVisitor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Wraps a std::string as a reference-counted object and converts its text on request, with no
// cached number. The create functions return autoreleased objects, while copyWithZone returns one
// the caller must release. Formatted creation starts from an empty string and fills it through
// initWithFormatAndValist, which initWithFormat also uses.
NS_FN_BEGIN

CCString::CCString() {}

CCString::CCString(const char* str) : m_sString(str) {}

CCString::CCString(const std::string& str) : m_sString(str) {}

// The new object gets its own id and a reference count of 1 from CCObject(). Going through
// getCString ends the copied text at the first 0 byte.
CCString::CCString(const CCString& str) : CCObject(), m_sString(str.getCString()) {}

CCString::~CCString() {}

// Copies the whole text, embedded 0 bytes included, and leaves this object's id and reference
// count alone.
CCString& CCString::operator=(const CCString& other)
{
    m_sString = other.m_sString;
    return *this;
}

// Formats into a temporary heap buffer and then copies the text, which vsnprintf has cut to fit.
// If the allocation fails, the old text stays. The call uses up ap, so a caller must not read
// further arguments from it.
bool CCString::initWithFormatAndValist(const char* format, va_list ap)
{
    char* pBuf = static_cast<char*>(malloc(kMaxStringLen));
    if (pBuf == nullptr) {
        return false;
    }
    vsnprintf(pBuf, kMaxStringLen, format, ap);
    m_sString = pBuf;
    free(pBuf);
    return true;
}

bool CCString::initWithFormat(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    bool bRet = initWithFormatAndValist(format, ap);
    va_end(ap);
    return bRet;
}

// atoi skips leading white space and stops at the first character that is no digit, so "12px"
// gives 12 and "abc" gives 0.
int CCString::intValue() const
{
    return m_sString.empty() ? 0 : atoi(m_sString.c_str());
}

unsigned int CCString::uintValue() const
{
    return m_sString.empty() ? 0 : static_cast<unsigned int>(atoi(m_sString.c_str()));
}

float CCString::floatValue() const
{
    return m_sString.empty() ? 0.0f : static_cast<float>(atof(m_sString.c_str()));
}

double CCString::doubleValue() const
{
    return m_sString.empty() ? 0.0 : atof(m_sString.c_str());
}

// The test is on the text and not on its numeric value: "0.0" and "False" both count as true.
bool CCString::boolValue() const
{
    return !(m_sString.empty() || m_sString == "0" || m_sString == "false");
}

const char* CCString::getCString() const
{
    return m_sString.c_str();
}

unsigned int CCString::length() const
{
    return static_cast<unsigned int>(m_sString.length());
}

int CCString::compare(const char* str) const
{
    return strcmp(getCString(), str);
}

CCObject* CCString::copyWithZone(CCZone* pZone)
{
    CCAssert(pZone == NULL, "CCString should not be inherited.");
    // Built from the zero-terminated form, so a copy ends at the first 0 byte.
    return new CCString(m_sString.c_str());
}

// Compares every byte, including those after an embedded 0, whereas compare stops there. An object
// of another class, or NULL, is unequal.
bool CCString::isEqual(const CCObject* pObject)
{
    const CCString* pStr = dynamic_cast<const CCString*>(pObject);
    return pStr != nullptr && m_sString == pStr->m_sString;
}

void CCString::acceptVisitor(CCDataVisitor& visitor)
{
    visitor.visit(this);
}

CCString* CCString::create(const std::string& str)
{
    CCString* pRet = new CCString(str);
    pRet->autorelease();
    return pRet;
}

// The formatting result is not passed on: if the buffer cannot be allocated, the caller gets an
// empty string and not NULL.
CCString* CCString::createWithFormat(const char* format, ...)
{
    CCString* pRet = CCString::create("");
    va_list ap;
    va_start(ap, format);
    pRet->initWithFormatAndValist(format, ap);
    va_end(ap);
    return pRet;
}

CCString* CCString::createWithData(const unsigned char* pData, unsigned long nLen)
{
    if (pData == nullptr) {
        return nullptr;
    }
    // The extra byte holds the terminator, as the input need not have one. The bytes 'a', 'b', 0,
    // 'c' with nLen 4 yield "ab".
    char* pStr = static_cast<char*>(malloc(nLen + 1));
    if (pStr == nullptr) {
        return nullptr;
    }
    if (nLen > 0) {
        memcpy(pStr, pData, nLen);
    }
    pStr[nLen] = '\0';
    CCString* pRet = CCString::create(pStr);
    free(pStr);
    return pRet;
}

NS_FN_END
