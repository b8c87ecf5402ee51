// The reader's front: which form the bytes are in, the bounds, and the one reading of every
// number and date the XML form writes as text.
#include "platform_linux/plist/PropertyListReader.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform_linux/plist/PropertyListReading.h"
#include "support/base64.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace fennec {
namespace platform {

namespace plist_reading {

namespace {

// glibc's malloc: an 8-byte header, chunks in steps of 16 bytes, 32 at least.
uint64_t allocation(uint64_t bytes)
{
    if (bytes > UINT64_MAX - 32) {
        return UINT64_MAX;
    }
    return std::max<uint64_t>(32, (bytes + 8 + 15) & ~uint64_t(15));
}

// std::string keeps up to 15 bytes inside itself.
const uint64_t kShortString = 15;

} // namespace

uint64_t ValueCost::string(uint64_t length)
{
    return allocation(sizeof(CCString)) + (length > kShortString ? allocation(length + 1) : 0);
}

uint64_t ValueCost::array()
{
    // The slots are one allocation: its overhead is counted here, each slot below.
    return allocation(sizeof(CCArray)) + allocation(sizeof(ccArray)) + allocation(0);
}

uint64_t ValueCost::arraySlot()
{
    return sizeof(CCObject*);
}

uint64_t ValueCost::dictionary()
{
    return allocation(sizeof(CCDictionary)) + allocation(sizeof(UT_hash_table)) +
           allocation(kDictInitialBuckets * sizeof(UT_hash_bucket));
}

uint64_t ValueCost::dictionaryEntry(uint64_t keyLength)
{
    // An element holds the key's last 256 bytes after it. The hash table grows to fewer buckets
    // than entries; two buckets an entry cover it while it grows. The rest of a longer key is
    // counted too: it is decoded, copied and hashed whole at each dictionary that uses it, and a
    // long key that many dictionaries share would otherwise cost time far past the file's size.
    const uint64_t kept = std::min<uint64_t>(keyLength, kMaxDictKeyLen);
    return saturatingAdd(allocation(sizeof(CCDictElement) + kept + 1) + 2 * sizeof(UT_hash_bucket),
                         keyLength - kept);
}

uint64_t ValueCost::data(uint64_t length)
{
    // Containers leave data out; a handler that asks is given the bytes and the base64 text,
    // each made once and kept until the read ends.
    const uint64_t text = length / 3 * 4 + 4;
    return saturatingAdd(allocation(length + 1), allocation(text + 1));
}

bool decodeBase64Text(const std::string& text, std::string* bytes)
{
    bytes->resize(text.size() / 4 * 3 + 3);
    unsigned int length = 0;
    bool decodes = _base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<unsigned int>(text.size()),
                                 reinterpret_cast<unsigned char*>(&(*bytes)[0]), &length) == 0;
    // A last group of two or three digits without its "=" still holds whole bytes, which the
    // decoder only writes once the group is closed.
    const size_t open = text.size() % 4;
    if (decodes && (open == 2 || open == 3) && text.find('=') == std::string::npos) {
        const std::string closed = text.substr(text.size() - open) + std::string(4 - open, '=');
        unsigned int more = 0;
        _base64Decode(reinterpret_cast<const unsigned char*>(closed.data()), 4,
                      reinterpret_cast<unsigned char*>(&(*bytes)[length]), &more);
        length += more;
    }
    decodes = decodes && open != 1;
    bytes->resize(decodes ? length : 0);
    return decodes;
}

PropertyListOutcome noMemory()
{
    PropertyListOutcome outcome;
    outcome.result = PropertyListOutcome::kNoMemory;
    outcome.why = "there is no memory to read it";
    return outcome;
}

PropertyListOutcome wrongTop(PropertyListTop top)
{
    PropertyListOutcome outcome;
    outcome.result = PropertyListOutcome::kWrongTop;
    outcome.why = std::string("it holds no ") + (top == PropertyListTop::kArray ? "array" : "dictionary") +
                  " at its top";
    return outcome;
}

std::string tooDeep()
{
    return "it nests deeper than " + std::to_string(kPropertyListDeepestNesting) + " levels";
}

std::string tooManyValues()
{
    return "it expands to more than " + std::to_string(kPropertyListMostValues) + " values";
}

std::string tooCostly(uint64_t budget)
{
    return "its values would take more than " + std::to_string(budget) + " bytes";
}

namespace {

const char* const kBlanks = " \t\r\n";

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The decimal digits of hexadecimal ones (no leading zeros, "0" for none), in base 10^9 limbs
// taking seven hexadecimal digits a step: the text is bounded, so the quadratic work is too.
std::string decimalOfHex(const std::string& hex)
{
    const uint32_t kLimb = 1000000000;
    const size_t kStep = 7;
    std::vector<uint32_t> limbs; // least significant first
    for (size_t at = 0; at < hex.size();) {
        // The first step takes what is left over, so that every later one takes seven.
        const size_t take = at == 0 && hex.size() % kStep != 0 ? hex.size() % kStep : kStep;
        uint64_t carry = 0;
        for (size_t i = at; i < at + take; ++i) {
            carry = carry * 16 + static_cast<uint64_t>(hexDigit(hex[i]));
        }
        at += take;
        for (uint32_t& limb : limbs) {
            const uint64_t value = (uint64_t(limb) << (4 * take)) + carry;
            limb = static_cast<uint32_t>(value % kLimb);
            carry = value / kLimb;
        }
        if (carry != 0) {
            limbs.push_back(static_cast<uint32_t>(carry));
        }
    }
    if (limbs.empty()) {
        return "0";
    }
    std::string digits = std::to_string(limbs.back());
    char group[16];
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        snprintf(group, sizeof(group), "%09u", static_cast<unsigned>(limbs[i]));
        digits += group;
    }
    return digits;
}

void setUnread(PropertyListScalar::Kind kind, PropertyListScalar* value)
{
    value->kind = kind;
    value->reads = false;
    value->decimal.clear();
    value->fitsInt64 = false;
    value->integer = 0;
    value->real = 0;
}

// The whole text as strtod reads it, but never in hexadecimal (which strtod also takes) and
// never past what a double holds; the words inf and nan read, and an underflow reads as 0.
bool readDecimalReal(const std::string& text, double* value)
{
    if (text.empty() || text.find_first_of("xX") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    *value = strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return false;
    }
    return !(std::isinf(*value) && errno == ERANGE);
}

// Reads `count` digits at text[at] as a number; false when they are not all digits.
bool readDigits(const std::string& text, size_t at, size_t count, int* number)
{
    if (at + count > text.size()) {
        return false;
    }
    *number = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) {
            return false;
        }
        *number = *number * 10 + (text[i] - '0');
    }
    return true;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// An ISO 8601 date as the XML form writes it: "YYYY-MM-DD", then optionally "THH", ":MM" and
// ":SS", then "Z" (anything after it is not read); a real day of the years 1 to 9999, and a
// real time of day.
bool isXmlDate(const std::string& text)
{
    // Year, month, day, hour, minute, second; each after its separator.
    static const char kSeparators[] = { '\0', '-', '-', 'T', ':', ':' };
    int fields[6] = { 0, 0, 0, 0, 0, 0 };
    size_t at = 0;
    int read = 0;
    for (; read < 6; ++read) {
        size_t digitsAt = read == 0 ? at : at + 1;
        if (read > 0 && (at >= text.size() || text[at] != kSeparators[read])) {
            break;
        }
        if (!readDigits(text, digitsAt, read == 0 ? 4 : 2, &fields[read])) {
            break;
        }
        at = digitsAt + (read == 0 ? 4 : 2);
    }
    if (read < 3 || at >= text.size() || text[at] != 'Z') {
        return false;
    }
    const int year = fields[0], month = fields[1], day = fields[2];
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) &&
           fields[3] <= 23 && fields[4] <= 59 && fields[5] <= 59;
}

} // namespace

void setIntegerValue(bool negative, const std::string& digits, PropertyListScalar* value)
{
    value->kind = PropertyListScalar::kInteger;
    value->reads = true;
    const bool zero = digits == "0";
    value->decimal.assign(negative && !zero ? "-" : "");
    value->decimal += digits;
    const char* limit = negative ? "9223372036854775808" : "9223372036854775807";
    value->fitsInt64 = digits.size() < 19 || (digits.size() == 19 && digits.compare(limit) <= 0);
    if (!value->fitsInt64) {
        value->integer = 0;
        value->real = strtod(value->decimal.c_str(), nullptr);
        return;
    }
    unsigned long long magnitude = 0;
    for (char c : digits) {
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    }
    // Negated as unsigned: -2^63 has no positive counterpart.
    value->integer = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    value->real = static_cast<double>(value->integer);
}

void setRealValue(double real, PropertyListScalar* value)
{
    value->kind = PropertyListScalar::kReal;
    value->reads = true;
    value->decimal = propertyListRealText(real);
    value->written = value->decimal;
    value->fitsInt64 = false;
    value->integer = 0;
    value->real = real;
}

void readXmlInteger(const std::string& text, PropertyListScalar* value)
{
    value->written = trimmed(text);
    const std::string& written = value->written;
    const bool hex = written.size() > 2 && written[0] == '0' && (written[1] == 'x' || written[1] == 'X');
    size_t at = hex ? 2 : 0;
    const bool negative = !hex && !written.empty() && written[0] == '-';
    if (!hex && !written.empty() && (written[0] == '-' || written[0] == '+')) {
        ++at;
    }
    const size_t count = written.size() - at;
    bool digitsOnly = count > 0 && count <= kPropertyListLongestInteger;
    for (size_t i = at; digitsOnly && i < written.size(); ++i) {
        digitsOnly = hex ? hexDigit(written[i]) >= 0 : isDigit(written[i]);
    }
    if (!digitsOnly) {
        setUnread(PropertyListScalar::kInteger, value);
        return;
    }
    if (hex) {
        setIntegerValue(false, decimalOfHex(written.substr(at)), value);
        return;
    }
    // Leading zeros make no octal: 0170 is 170.
    const size_t significant = std::min(written.find_first_not_of('0', at), written.size() - 1);
    setIntegerValue(negative, written.substr(significant), value);
}

void readXmlReal(const std::string& text, PropertyListScalar* value)
{
    const std::string written = trimmed(text);
    double real = 0;
    if (readDecimalReal(written, &real)) {
        setRealValue(real, value);
    } else {
        setUnread(PropertyListScalar::kReal, value);
    }
    value->written = written;
}

void readXmlDate(const std::string& text, PropertyListScalar* value)
{
    value->written = trimmed(text);
    setUnread(PropertyListScalar::kDate, value);
    value->reads = isXmlDate(value->written);
}

} // namespace plist_reading

const char* PropertyListScalar::element() const
{
    switch (kind) {
    case kInteger:
        return "integer";
    case kReal:
        return "real";
    case kDate:
        return "date";
    case kUid:
        return "uid";
    case kNull:
        return "null";
    }
    return "";
}

uint64_t propertyListMemoryBudget(size_t size)
{
    const uint64_t kMebibyte = 1024 * 1024;
    const uint64_t kCap = 1024 * kMebibyte;
    return size >= (kCap - kMebibyte) / 256 ? kCap : kMebibyte + 256 * uint64_t(size);
}

bool PropertyListHandler::keep(uint64_t bytes)
{
    return plist_reading::Tally::add(*this, bytes) || refuse(plist_reading::tooCostly(m_budget));
}

PropertyListOutcome readPropertyList(const char* bytes, size_t size, PropertyListHandler& handler,
                                     PropertyListTop top)
{
    // The list's bytes are held while it is read, by whoever hands them here.
    plist_reading::Tally::start(handler, propertyListMemoryBudget(size));
    plist_reading::Tally::add(handler, size);
    if (size == 0) {
        PropertyListOutcome empty;
        empty.result = PropertyListOutcome::kDamaged;
        empty.why = "it is empty";
        return empty;
    }
    try {
        if (size >= 8 && std::memcmp(bytes, "bplist00", 8) == 0) {
            return plist_reading::readBinaryPropertyList(reinterpret_cast<const unsigned char*>(bytes), size, handler,
                                                         top);
        }
        return plist_reading::readXmlPropertyList(bytes, size, handler, top);
    } catch (const std::bad_alloc&) {
        return plist_reading::noMemory();
    }
}

std::string propertyListRealText(double value)
{
    char text[64];
    // Whole numbers without an exponent: readers take counts from these texts with atoi, which
    // would read "5e+01" as 5.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::string(text, std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 0).ptr);
    }
    // The shortest %g text that reads back: every decimal of up to 15 digits survives a normal
    // double, so when one exists the 15-digit text is it (%g drops the trailing zeros); 17
    // always reads back. Subnormal doubles hold fewer digits and are tried from one.
    char* end = text;
    for (int precision = std::fabs(value) < DBL_MIN ? 1 : 15; precision <= 17; ++precision) {
        end = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, precision).ptr;
        double back = 0;
        std::from_chars(text, end, back);
        if (back == value) {
            break;
        }
    }
    return std::string(text, end);
}

std::string propertyListDateText(double seconds)
{
    const double kEpochSince1970 = 978307200;
    const double kYear1Since1970 = -62135596800;
    const double kYear10000Since1970 = 253402300800;
    if (!(seconds >= kYear1Since1970 - kEpochSince1970 && seconds < kYear10000Since1970 - kEpochSince1970)) {
        return propertyListRealText(seconds) + " seconds from 2001-01-01T00:00:00Z";
    }
    const int64_t since1970 = static_cast<int64_t>(std::floor(seconds)) + static_cast<int64_t>(kEpochSince1970);
    const int64_t secondsADay = 86400;
    // Days and the seconds into the day, rounded down also before 1970.
    const int64_t days = (since1970 >= 0 ? since1970 : since1970 - (secondsADay - 1)) / secondsADay;
    const int64_t ofDay = since1970 - days * secondsADay;
    // The proleptic Gregorian calendar in 400-year eras from 0000-03-01, so that a leap day
    // ends its year.
    const int64_t fromMarch = days + 719468;
    const int64_t era = (fromMarch >= 0 ? fromMarch : fromMarch - 146096) / 146097;
    const int64_t dayOfEra = fromMarch - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[80];
    snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(year), static_cast<int>(month),
             static_cast<int>(day), static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60),
             static_cast<int>(ofDay % 60));
    return text;
}

} // namespace platform
} // namespace fennec
