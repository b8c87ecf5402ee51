// What the XML and the binary readers of property lists share: the engine memory values cost,
// the reasons bounds give, and the texts of numbers and dates.
#ifndef PLATFORM_LINUX_PLIST_PROPERTYLISTREADING_H
#define PLATFORM_LINUX_PLIST_PROPERTYLISTREADING_H

#include "platform_linux/plist/PropertyListReader.h"

#include <cstdint>
#include <string>

namespace fennec {
namespace platform {
namespace plist_reading {

// What the engine's containers cost for each value, in bytes, allocator overhead included.
struct ValueCost
{
    static uint64_t string(uint64_t length);
    // An array without its slots, and each slot.
    static uint64_t array();
    static uint64_t arraySlot();
    static uint64_t dictionary();
    // A dictionary entry under a key of `keyLength` bytes.
    static uint64_t dictionaryEntry(uint64_t keyLength);
    // A data value's bytes and text, once a handler asks for them.
    static uint64_t data(uint64_t length);
};

// Base64 text (blanks left out) decoded; false when it is not base64.
bool decodeBase64Text(const std::string& text, std::string* bytes);

// a + b, held at UINT64_MAX.
inline uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The one count of a read's memory, shared by the reader and its handler.
struct Tally
{
    static void start(PropertyListHandler& handler, uint64_t budget)
    {
        handler.m_budget = budget;
        handler.m_counted = 0;
    }
    // Adds bytes to the count; false once it is past the budget.
    static bool add(PropertyListHandler& handler, uint64_t bytes)
    {
        handler.m_counted = saturatingAdd(handler.m_counted, bytes);
        return handler.m_counted <= handler.m_budget;
    }
};

// A read that ran out of memory.
PropertyListOutcome noMemory();
// A read whose top value is not of the kind asked for.
PropertyListOutcome wrongTop(PropertyListTop top);

// The reasons a bound gives for refusing a list.
std::string tooDeep();
std::string tooManyValues();
std::string tooCostly(uint64_t budget);

// An XML <integer>, <real> or <date> text, as this reader reads it (see PropertyListScalar).
void readXmlInteger(const std::string& text, PropertyListScalar* value);
void readXmlReal(const std::string& text, PropertyListScalar* value);
void readXmlDate(const std::string& text, PropertyListScalar* value);
// The texts of numbers the binary form holds as bytes.
void setIntegerValue(bool negative, const std::string& magnitudeDigits, PropertyListScalar* value);
void setRealValue(double real, PropertyListScalar* value);

PropertyListOutcome readXmlPropertyList(const char* bytes, size_t size, PropertyListHandler& handler,
                                        PropertyListTop top);
PropertyListOutcome readBinaryPropertyList(const unsigned char* bytes, size_t size, PropertyListHandler& handler,
                                           PropertyListTop top);

} // namespace plist_reading
} // namespace platform
} // namespace fennec

#endif
