// Boxed values that scene files decode into: a typed scalar or text, and a colour.
// They travel inside keyframes and reach owners and scripts as custom properties.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBVALUE_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBVALUE_H

#include <string>

#include "ccTypes.h"
#include "cocoa/CCObject.h"

namespace fennec {
namespace extension {

enum
{
    kIntValue = 0,
    kFloatValue = 1,
    kBoolValue = 2,
    kUnsignedCharValue = 3,
    kStringValue = 4
};

class ccColor3BWapper : public CCObject
{
public:
    static ccColor3BWapper* create(const ccColor3B& color);
    const ccColor3B& getColor() const { return m_color; }

private:
    ccColor3B m_color{0, 0, 0};
};

class CCBValue : public CCObject
{
public:
    static CCBValue* create(int value);
    static CCBValue* create(float value);
    static CCBValue* create(bool value);
    static CCBValue* create(unsigned char value);
    static CCBValue* create(const char* text);

    // Each getter answers for its own kind only. Timelines pick the getter by the
    // property's name, so a damaged file can ask for the wrong kind: that logs and
    // answers 0 instead of reinterpreting the stored word.
    int getIntValue() const;
    float getFloatValue() const;
    bool getBoolValue() const;
    unsigned char getByteValue() const;
    const char* getStringValue() const { return m_text.c_str(); }
    int getType() const { return m_nType; }

private:
    static CCBValue* make(int kind, int word);
    bool hasKind(int kind, const char* check) const;

    union
    {
        int nValue;
        float fValue;
    } m_value{0};
    std::string m_text;
    int m_nType = kIntValue;
};

} // namespace extension
} // namespace fennec

#endif
