// A byte string object with numeric conversions: every property-list string and
// number becomes one, and readers convert it with intValue/floatValue/boolValue.
#ifndef FENNEC_COCOA_CCSTRING_H
#define FENNEC_COCOA_CCSTRING_H

#include "cocoa/CCObject.h"

#include <cstdarg>
#include <string>

NS_FN_BEGIN

// Formatting writes into a buffer of this many bytes, so a formatted text keeps at
// most kMaxStringLen - 1 characters.
const int kMaxStringLen = 1024 * 100;

class CCString : public CCObject
{
public:
    CCString();
    CCString(const char* str);
    CCString(const std::string& str);
    CCString(const CCString& str);
    virtual ~CCString();

    CCString& operator=(const CCString& other);

    bool initWithFormatAndValist(const char* format, va_list ap);
    bool initWithFormat(const char* format, ...);

    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False only for "", "0" and "false" (case-sensitive).
    bool boolValue() const;

    const char* getCString() const;
    unsigned int length() const;
    int compare(const char* str) const;

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual bool isEqual(const CCObject* pObject);
    virtual void acceptVisitor(CCDataVisitor& visitor);

    static CCString* create(const std::string& str);
    static CCString* createWithFormat(const char* format, ...);
    // The text stops at the first 0 byte; NULL for NULL bytes.
    static CCString* createWithData(const unsigned char* pData, unsigned long nLen);
    // Reads the whole file through the file service; NULL when it cannot be read.
    static CCString* createWithContentsOfFile(const char* pszFileName);

    std::string m_sString;
};

NS_FN_END

#endif
