// Binary property lists built from a recipe: the fuzzer's bytes choose the objects (every
// marker, counts in every width, shared, forward, self and dangling references), the widths
// of offsets and references, an offset table whose entries may point anywhere (the header and
// the trailer included) and a trailer that may lie; the list is then read as a dictionary and
// as an array. A byte-level mutation of a whole file seldom keeps its trailer and offset table
// consistent, so it rarely reaches past them; a recipe always does. One flag writes the same
// structure as XML instead. Each read is also held to its stated bounds, as a crash is: the
// CPU time it takes is linear in the list's bytes and the places its values stand in (a shared
// object costs at each place only what the place itself costs), and what it keeps stays within
// the memory budget; the configuration's read of a "data" section, which keeps data and texts
// of its own, is checked too.
//
// The recipe, read front to back (fields little-endian, a "small" one a byte unless that byte
// is 255, then the wider field; past the end every byte reads 0):
//   u8 form       bit 0: XML; bit 1: a UTF-8 byte-order mark before the XML; bit 2: the header's
//                 last byte comes from the recipe (the u8 before the trailer's)
//   u8 offsetWidth, u8 refWidth   0: the smallest that fits; 255: 0; otherwise 1 + (n - 1) % 16
//   u16 objects   object specifications, each:
//     u8 kind     low 5 bits: the kind (modulo the kinds below); the top 3 all set: repeated
//                 (u32 follows)
//     ...         the kind's fields (see readObject)
//   [u8 header]   with form bit 2
//   u8 trailer    bit 0: top object (u64 follows, else 0); bit 1: object count (u64); bit 2:
//                 offset table offset (u64); bit 3: the trailer's six unused bytes (6 bytes)
//   u8 patches    offset-table entries replaced, each: u32 index, u8 where, u64 value
// With FENNEC_FUZZ_BPLIST_WRITE set to a file name, each list built is also written there, to
// look at what a recipe (a finding, a seed) makes.
#include "fuzz/FuzzTarget.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform_linux/plist/PropertyListFile.h"

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// A built list larger than this is cut short. A quarter of a megabyte reaches the reader's
// bounds of nesting, values and memory (shared containers expand it past them); a larger list
// may expand, within the bounds, to what takes a sanitized run seconds to build and free.
const size_t kLargestFile = 256 * 1024;
const uint64_t kMostObjects = 1u << 18;
const uint32_t kLongestContent = 1u << 21;
// The XML form copies shared objects, as XML has no references: its nesting stops past the
// reader's bound of 512, and its copies at a number of elements that nesting and every kind
// of element fit in, as XML cannot make a small file expand; a long string still fits.
const int kDeepestXml = 600;
const size_t kLargestXml = 2 * 1024 * 1024;
const size_t kMostXmlElements = 1u << 16;

class Recipe
{
public:
    Recipe(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    uint8_t u8() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint64_t little(int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<uint64_t>(u8()) << (8 * i);
        }
        return value;
    }
    uint16_t u16() { return static_cast<uint16_t>(little(2)); }
    uint32_t u32() { return static_cast<uint32_t>(little(4)); }
    uint64_t u64() { return little(8); }
    // A number that is mostly small: one byte, or the wider field after a byte of 255.
    uint32_t small(int widerBytes)
    {
        const uint8_t first = u8();
        return first < 255 ? first : static_cast<uint32_t>(little(widerBytes));
    }
    void append(size_t count, std::string* out)
    {
        const size_t available = m_at < m_size ? m_size - m_at : 0;
        const size_t taken = count < available ? count : available;
        out->append(reinterpret_cast<const char*>(m_data + m_at), taken);
        out->append(count - taken, '\0');
        m_at += taken;
    }
    bool exhausted() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

enum Kind : uint8_t {
    kNull,
    kFalse,
    kTrue,
    kFill,
    kInteger,
    kReal,
    kDate,
    kData,
    kAscii,
    kUtf16,
    kUtf8,
    kUid,
    kArray,
    kOrderedSet,
    kSet,
    kDictionary,
    kBogus,
    kKinds
};

// Where a reference points, resolved once the number of objects is known. Zero bytes, as at
// the end of a recipe, point to the next object: containers then chain and share.
enum RefKind : uint8_t { kForward, kAbsolute, kBackward, kSelf, kPastTheEnd, kTop, kRefKinds };

struct Ref
{
    RefKind kind;
    uint64_t value;
};

struct Object
{
    Kind kind = kNull;
    // Everything before the references: the marker, a count and, for scalars, the content.
    std::string head;
    // The content alone (string bytes, integer bytes, ...), for the XML form.
    std::string content;
    std::vector<Ref> refs;
};

void appendBigEndian(uint64_t value, unsigned width, std::string* out)
{
    for (unsigned i = width; i > 0; --i) {
        out->push_back(i > 8 ? '\0' : static_cast<char>(value >> (8 * (i - 1))));
    }
}

unsigned widthOf(uint64_t value)
{
    unsigned width = 1;
    while (width < 8 && (value >> (8 * width)) != 0) {
        ++width;
    }
    return width;
}

// A count after a marker's high nibble. The form byte: bits 0-2 choose how it is written (0
// the shortest way; 1 to 5 always as a following integer of 1, 2, 4, 8 or 16 bytes; 6 the low
// nibble alone; 7 a following object of any marker holding 8 bytes); bit 3: the written value
// differs from the real one (u64 follows); bit 4: a 16-byte count's high half (u64 follows).
void appendCount(uint8_t high, uint64_t count, Recipe& recipe, std::string* out)
{
    const uint8_t form = recipe.u8();
    const uint64_t written = (form & 0x08) != 0 ? recipe.u64() : count;
    const uint64_t highHalf = (form & 0x10) != 0 ? recipe.u64() : 0;
    const unsigned how = form & 0x07;
    if (how == 6 || (how == 0 && written < 15)) {
        out->push_back(static_cast<char>(high << 4 | (written & 0x0F)));
        return;
    }
    out->push_back(static_cast<char>(high << 4 | 0x0F));
    if (how == 7) {
        out->push_back(static_cast<char>(recipe.u8()));
        appendBigEndian(written, 8, out);
        return;
    }
    unsigned nibble = how == 0 ? 0 : how - 1;
    while (how == 0 && (1u << nibble) < widthOf(written)) {
        ++nibble;
    }
    out->push_back(static_cast<char>(0x10 | nibble));
    if (nibble == 4) {
        appendBigEndian(highHalf, 8, out);
        appendBigEndian(written, 8, out);
    } else {
        appendBigEndian(written, 1u << nibble, out);
    }
}

// String and data content: u8 source (0: the bytes follow; 1: one unit repeated, the unit
// follows), then the bytes or the unit.
void appendContent(uint64_t units, unsigned unitSize, Recipe& recipe, std::string* out)
{
    if (recipe.u8() % 2 == 0) {
        recipe.append(units * unitSize, out);
        return;
    }
    std::string unit;
    recipe.append(unitSize, &unit);
    for (uint64_t i = 0; i < units; ++i) {
        out->append(unit);
    }
}

// Whether a kind byte asks for its object (or reference) to be repeated: rare in random
// bytes, as long repeats make slow runs.
bool repeated(uint8_t kindByte)
{
    return (kindByte & 0xE0) == 0xE0;
}

// The references of a container, `count` of them: each u8 (low 5 bits: how it points; the
// top 3 all set: repeated, u16 count follows) and a small u32 for the kinds that take a value.
void readRefs(uint64_t count, Recipe& recipe, std::vector<Ref>* refs)
{
    while (refs->size() < count) {
        const uint8_t how = recipe.u8();
        uint64_t repeat = repeated(how) ? recipe.u16() : 1;
        Ref ref{static_cast<RefKind>((how & 0x1F) % kRefKinds), 0};
        if (ref.kind == kAbsolute || ref.kind == kForward || ref.kind == kBackward || ref.kind == kPastTheEnd) {
            ref.value = recipe.small(4);
        }
        for (; repeat > 0 && refs->size() < count; --repeat) {
            refs->push_back(ref);
        }
        if (recipe.exhausted()) {
            refs->resize(count, ref);
        }
    }
}

// One object's fields after its kind byte.
Object readObject(Kind kind, Recipe& recipe)
{
    Object object;
    object.kind = kind;
    std::string& head = object.head;
    switch (kind) {
    case kNull:
        head.push_back('\x00');
        break;
    case kFalse:
        head.push_back('\x08');
        break;
    case kTrue:
        head.push_back('\x09');
        break;
    case kFill:
        head.push_back('\x0F');
        break;
    case kInteger:
    case kReal: {
        // u8 nibble (0-4 for integers and 0-3 for reals are the format's), then the bytes.
        const uint8_t nibble = recipe.u8() & 0x0F;
        const unsigned width = nibble <= 4 ? 1u << nibble : nibble;
        head.push_back(static_cast<char>((kind == kInteger ? 0x10 : 0x20) | nibble));
        recipe.append(width, &object.content);
        break;
    }
    case kDate:
        head.push_back('\x33');
        recipe.append(8, &object.content);
        break;
    case kData:
    case kAscii:
    case kUtf16:
    case kUtf8: {
        // A small u32 length (in characters for the strings), the count's form, the content.
        const uint64_t length = recipe.small(4) % kLongestContent;
        const uint8_t high = kind == kData ? 0x4 : kind == kAscii ? 0x5 : kind == kUtf16 ? 0x6 : 0x7;
        appendCount(high, length, recipe, &head);
        appendContent(length, kind == kUtf16 ? 2 : 1, recipe, &object.content);
        break;
    }
    case kUid: {
        // u8 width - 1 (0-15), the bytes.
        const unsigned width = (recipe.u8() & 0x0F) + 1u;
        head.push_back(static_cast<char>(0x80 | (width - 1)));
        recipe.append(width, &object.content);
        break;
    }
    case kArray:
    case kOrderedSet:
    case kSet:
    case kDictionary: {
        // A small u16 of entries, the count's form, the references (a dictionary's keys, then
        // its values).
        const uint64_t entries = recipe.small(2);
        const uint8_t high = kind == kArray ? 0xA : kind == kOrderedSet ? 0xB : kind == kSet ? 0xC : 0xD;
        appendCount(high, entries, recipe, &head);
        readRefs(kind == kDictionary ? 2 * entries : entries, recipe, &object.refs);
        break;
    }
    default: {
        // Any marker byte and up to 31 bytes after it.
        head.push_back(static_cast<char>(recipe.u8()));
        recipe.append(recipe.u8() & 0x1F, &object.content);
        break;
    }
    }
    head += object.content;
    return object;
}

uint64_t resolve(const Ref& ref, uint64_t index, uint64_t count, uint64_t top)
{
    switch (ref.kind) {
    case kAbsolute:
        return ref.value;
    case kForward:
        return index + 1 + ref.value;
    case kBackward:
        return index - 1 - ref.value;
    case kSelf:
        return index;
    case kPastTheEnd:
        return count + ref.value;
    default:
        return top;
    }
}

unsigned chosenWidth(uint8_t selector, uint64_t largest)
{
    if (selector == 0) {
        return widthOf(largest);
    }
    return selector == 255 ? 0 : 1 + (selector - 1u) % 16;
}

struct Built
{
    std::vector<Object> objects;
    uint64_t top = 0;
    unsigned refWidth = 0;
    std::vector<uint64_t> offsets;
};

// The binary list: header, objects, offset table (with its patches), trailer.
std::string writeBinary(Recipe& recipe, uint8_t form, uint8_t offsetSelector, uint8_t refSelector, Built& built)
{
    std::string file = "bplist0";
    file.push_back((form & 0x04) != 0 ? static_cast<char>(recipe.u8()) : '0');

    const uint8_t trailerFlags = recipe.u8();
    built.top = (trailerFlags & 0x01) != 0 ? recipe.u64() : 0;
    const bool countLies = (trailerFlags & 0x02) != 0;
    const uint64_t liedCount = countLies ? recipe.u64() : 0;
    const bool tableLies = (trailerFlags & 0x04) != 0;
    const uint64_t writtenTable = tableLies ? recipe.u64() : 0;
    std::string unused(6, '\0');
    if ((trailerFlags & 0x08) != 0) {
        unused.clear();
        recipe.append(6, &unused);
    }

    // Objects past the size bound are left out (references to them then point past the end):
    // a long repeat still builds a list as large as the bound allows.
    built.refWidth = chosenWidth(refSelector, built.objects.size() - 1);
    const unsigned largestOffsetWidth = chosenWidth(offsetSelector, kLargestFile);
    uint64_t size = file.size() + 32;
    size_t kept = 0;
    for (; kept < built.objects.size(); ++kept) {
        const Object& object = built.objects[kept];
        size += object.head.size() + object.refs.size() * built.refWidth + largestOffsetWidth;
        if (size > kLargestFile) {
            break;
        }
    }
    if (kept == 0) {
        return std::string();
    }
    built.objects.resize(kept);
    const uint64_t count = kept;
    const uint64_t writtenCount = countLies ? liedCount : count;
    built.refWidth = chosenWidth(refSelector, count - 1);
    for (uint64_t index = 0; index < count; ++index) {
        const Object& object = built.objects[index];
        built.offsets.push_back(file.size());
        file += object.head;
        for (const Ref& ref : object.refs) {
            appendBigEndian(resolve(ref, index, count, built.top), built.refWidth, &file);
        }
    }
    const uint64_t table = file.size();
    const unsigned offsetWidth = chosenWidth(offsetSelector, table);
    const uint64_t tableSize = count * offsetWidth;
    const uint64_t fileSize = table + tableSize + 32;

    // Each patch: u32 index, u8 where (0 the header, 1 the trailer, 2 past the end, 3 the offset
    // table, 4 any value, 5 another object's offset, 6 inside the object), u64 value.
    std::vector<uint64_t> offsets = built.offsets;
    for (uint8_t patches = recipe.u8(); patches > 0 && count > 0; --patches) {
        const uint64_t index = recipe.u32() % count;
        const uint8_t where = recipe.u8() % 7;
        const uint64_t value = recipe.u64();
        const uint64_t choices[] = {value % 8,
                                    table + tableSize + value % 32,
                                    fileSize + value,
                                    table + (tableSize == 0 ? 0 : value % tableSize),
                                    value,
                                    built.offsets[value % count],
                                    built.offsets[index] + value % 16};
        offsets[index] = choices[where];
    }
    for (uint64_t offset : offsets) {
        appendBigEndian(offset, offsetWidth, &file);
    }
    file += unused;
    file.push_back(static_cast<char>(offsetWidth));
    file.push_back(static_cast<char>(built.refWidth));
    appendBigEndian(writtenCount, 8, &file);
    appendBigEndian(built.top, 8, &file);
    appendBigEndian(tableLies ? writtenTable : table, 8, &file);
    return file;
}

// The same structure as XML, shared objects copied, from the top object down.
class XmlWriter
{
public:
    explicit XmlWriter(const Built& built)
        : m_built(built)
    {
    }

    bool write(uint8_t form, std::string* out)
    {
        m_out = out;
        if ((form & 0x02) != 0) {
            out->append("\xEF\xBB\xBF");
        }
        out->append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n");
        if (!object(m_built.top, 0)) {
            return false;
        }
        out->append("\n</plist>\n");
        return true;
    }

private:
    const Built& m_built;
    std::string* m_out = nullptr;
    size_t m_elements = 0;

    // False once the text passes the size bound or the copies the element bound.
    bool object(uint64_t index, int depth)
    {
        if (++m_elements > kMostXmlElements) {
            return false;
        }
        if (index >= m_built.objects.size() || depth > kDeepestXml) {
            return true;
        }
        const Object& item = m_built.objects[index];
        const std::string& content = item.content;
        std::string& out = *m_out;
        switch (item.kind) {
        case kNull:
        case kFill:
            // Nothing: in a dictionary, a key without a value.
            break;
        case kFalse:
            out += "<false/>";
            break;
        case kTrue:
            out += "<true/>";
            break;
        case kInteger:
            out += "<integer>" + integerText(item) + "</integer>";
            break;
        case kReal:
            out += "<real>" + realText(content) + "</real>";
            break;
        case kDate:
            out += "<date>" + dateText(content) + "</date>";
            break;
        case kData:
            out += "<data>" + base64(content) + "</data>";
            break;
        case kAscii:
        case kUtf16:
            out += "<string>" + text(item) + "</string>";
            break;
        case kUtf8:
            // Written as a key wherever it stands: in an array, a key inside an array.
            out += "<key>" + text(item) + "</key>";
            break;
        case kUid:
            out += "<dict><key>CF$UID</key><integer>" + integerText(item) + "</integer></dict>";
            break;
        case kArray:
        case kOrderedSet:
        case kSet:
        case kDictionary: {
            const char* name = item.kind == kDictionary ? "dict" : item.kind == kSet ? "set" : "array";
            out += std::string("<") + name + ">";
            const size_t keys = item.kind == kDictionary ? item.refs.size() / 2 : 0;
            for (size_t i = 0; i < item.refs.size() - keys; ++i) {
                if (item.kind == kDictionary && !key(resolved(item.refs[i], index), depth)) {
                    return false;
                }
                if (!object(resolved(item.refs[keys + i], index), depth + 1)) {
                    return false;
                }
            }
            out += std::string("</") + name + ">";
            break;
        }
        default:
            // A bogus object's bytes as they are: stray markup, forbidden characters.
            out += content;
            break;
        }
        return out.size() <= kLargestXml;
    }

    // A dictionary's key: a string object's text, any other object as it is.
    bool key(uint64_t index, int depth)
    {
        if (index < m_built.objects.size()) {
            const Object& item = m_built.objects[index];
            if (item.kind == kAscii || item.kind == kUtf16 || item.kind == kUtf8) {
                *m_out += "<key>" + text(item) + "</key>";
                return m_out->size() <= kLargestXml;
            }
        }
        return object(index, depth + 1);
    }

    uint64_t resolved(const Ref& ref, uint64_t index) const
    {
        return resolve(ref, index, m_built.objects.size(), m_built.top);
    }

    // Integers: 1, 2 and 4 bytes unsigned, 8 and 16 signed, any other width in hexadecimal;
    // UIDs unsigned, whatever their width.
    static std::string integerText(const Object& item)
    {
        const std::string& bytes = item.content;
        const bool uid = item.kind == kUid;
        if (bytes.empty() || bytes.size() > 16 || (!uid && (bytes.size() & (bytes.size() - 1)) != 0)) {
            std::string hex = "0x0";
            for (unsigned char byte : bytes) {
                char digits[3];
                std::snprintf(digits, sizeof(digits), "%02x", byte);
                hex += digits;
            }
            return hex;
        }
        unsigned __int128 value = 0;
        for (unsigned char byte : bytes) {
            value = value << 8 | byte;
        }
        const bool negative = !uid && bytes.size() >= 8 && (static_cast<unsigned char>(bytes[0]) & 0x80) != 0;
        if (negative) {
            if (bytes.size() == 8) {
                value |= ~static_cast<unsigned __int128>(0) << 64;
            }
            value = 0 - value;
        }
        std::string digits;
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
            value /= 10;
        } while (value != 0);
        return negative ? "-" + digits : digits;
    }

    static std::string realText(const std::string& bytes)
    {
        double value = 0;
        if (bytes.size() == 4 || bytes.size() == 8) {
            uint64_t bits = 0;
            for (unsigned char byte : bytes) {
                bits = bits << 8 | byte;
            }
            if (bytes.size() == 4) {
                float single;
                const uint32_t low = static_cast<uint32_t>(bits);
                std::memcpy(&single, &low, sizeof(single));
                value = single;
            } else {
                std::memcpy(&value, &bits, sizeof(value));
            }
        } else {
            return escaped(bytes);
        }
        char text[64];
        std::snprintf(text, sizeof(text), "%.17g", value);
        return text;
    }

    // ISO 8601 from seconds since 2001-01-01, whatever the year; not a number as its digits.
    static std::string dateText(const std::string& bytes)
    {
        uint64_t bits = 0;
        for (unsigned char byte : bytes) {
            bits = bits << 8 | byte;
        }
        double seconds;
        std::memcpy(&seconds, &bits, sizeof(seconds));
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) {
            char text[64];
            std::snprintf(text, sizeof(text), "%g", seconds);
            return text;
        }
        // The civil date from the C library, which takes any year an int holds.
        const time_t since1970 = static_cast<time_t>(std::floor(seconds)) + 978307200;
        struct tm civil;
        if (gmtime_r(&since1970, &civil) == nullptr) {
            return "0";
        }
        char text[96];
        std::snprintf(text, sizeof(text), "%04lld-%02d-%02dT%02d:%02d:%02dZ", civil.tm_year + 1900LL, civil.tm_mon + 1,
                      civil.tm_mday, civil.tm_hour, civil.tm_min, civil.tm_sec);
        return text;
    }

    static std::string base64(const std::string& bytes)
    {
        static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
            group |= i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0;
            group |= i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
            out.push_back(kDigits[group >> 18 & 63]);
            out.push_back(kDigits[group >> 12 & 63]);
            out.push_back(i + 1 < bytes.size() ? kDigits[group >> 6 & 63] : '=');
            out.push_back(i + 2 < bytes.size() ? kDigits[group & 63] : '=');
        }
        return out;
    }

    // A string object's characters as UTF-8 (a lone surrogate as its three bytes), with the
    // characters markup needs escaped and every other one, forbidden or not, as it is.
    static std::string text(const Object& item)
    {
        if (item.kind != kUtf16) {
            return escaped(item.content);
        }
        std::string utf8;
        const std::string& units = item.content;
        for (size_t i = 0; i + 1 < units.size(); i += 2) {
            uint32_t code = static_cast<unsigned char>(units[i]) << 8 | static_cast<unsigned char>(units[i + 1]);
            if (code >= 0xD800 && code < 0xDC00 && i + 3 < units.size()) {
                const uint32_t low =
                    static_cast<unsigned char>(units[i + 2]) << 8 | static_cast<unsigned char>(units[i + 3]);
                if (low >= 0xDC00 && low < 0xE000) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            if (code < 0x80) {
                utf8.push_back(static_cast<char>(code));
            } else if (code < 0x800) {
                utf8.push_back(static_cast<char>(0xC0 | code >> 6));
                utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else if (code < 0x10000) {
                utf8.push_back(static_cast<char>(0xE0 | code >> 12));
                utf8.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
                utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else {
                utf8.push_back(static_cast<char>(0xF0 | code >> 18));
                utf8.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
                utf8.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
                utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            }
        }
        return escaped(utf8);
    }

    static std::string escaped(const std::string& raw)
    {
        std::string out;
        for (char c : raw) {
            if (c == '<') {
                out += "&lt;";
            } else if (c == '&') {
                out += "&amp;";
            } else {
                out.push_back(c);
            }
        }
        return out;
    }
};

// Kept observable so the walk below is not optimised away.
volatile size_t g_touched;

// Everything the reader made, visited once each, so an object freed too early or shared
// without its own reference shows under the sanitizer; returns the places values stand in.
size_t touch(fennec::CCObject* root)
{
    size_t places = 1;
    std::unordered_set<fennec::CCObject*> seen;
    std::vector<fennec::CCObject*> pending{root};
    size_t characters = 0;
    while (!pending.empty()) {
        fennec::CCObject* object = pending.back();
        pending.pop_back();
        if (object == nullptr || !seen.insert(object).second) {
            continue;
        }
        if (auto* dict = dynamic_cast<fennec::CCDictionary*>(object)) {
            fennec::CCDictElement* element = nullptr;
            CCDICT_FOREACH(dict, element)
            {
                characters += std::strlen(element->getStrKey());
                pending.push_back(element->getObject());
                ++places;
            }
        } else if (auto* array = dynamic_cast<fennec::CCArray*>(object)) {
            fennec::CCObject* item = nullptr;
            CCARRAY_FOREACH(array, item)
            {
                pending.push_back(item);
                ++places;
            }
        } else if (auto* string = dynamic_cast<fennec::CCString*>(object)) {
            characters += string->length();
            const char* text = string->getCString();
            characters += string->length() > 0 ? static_cast<unsigned char>(text[string->length() - 1]) : 0;
        }
    }
    g_touched = g_touched + characters;
    return places;
}

extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

size_t allocatedBytes()
{
    if (__sanitizer_get_current_allocated_bytes != nullptr) {
        return __sanitizer_get_current_allocated_bytes();
    }
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double cpuSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One read held to its stated bounds: CPU time (which a busy machine does not lengthen) linear
// in the list's bytes and its values' places, with a margin a sanitized build fits in many times
// over; the memory it keeps within the budget. Past either, the run ends as a finding.
class BoundedRead
{
public:
    explicit BoundedRead(size_t size)
        : m_size(size)
        , m_start(cpuSeconds())
        , m_before(allocatedBytes())
    {
    }

    void check(const char* route, size_t places) const
    {
        const double seconds = cpuSeconds() - m_start;
        const double allowed = 0.5 + 20e-6 * static_cast<double>(m_size + places);
        if (seconds > allowed) {
            std::fprintf(stderr, "bplist: %s took %.3f s of CPU for %zu bytes and %zu places; at most %.3f s\n", route,
                         seconds, m_size, places, allowed);
            std::abort();
        }
        const size_t now = allocatedBytes();
        const uint64_t budget = fennec::platform::propertyListMemoryBudget(m_size);
        if (now > m_before && now - m_before > budget) {
            std::fprintf(stderr, "bplist: %s keeps %zu bytes of a %zu-byte list; at most %llu\n", route, now - m_before,
                         m_size, static_cast<unsigned long long>(budget));
            std::abort();
        }
    }

private:
    const size_t m_size;
    const double m_start;
    const size_t m_before;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    return 0;
}

namespace {

void writeIfAsked(const std::string& file)
{
    static const char* const s_path = std::getenv("FENNEC_FUZZ_BPLIST_WRITE");
    if (s_path != nullptr) {
        fennec::fuzz::writeWholeFile(s_path, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    Recipe recipe(data, size);
    const uint8_t form = recipe.u8();
    const uint8_t offsetSelector = recipe.u8();
    const uint8_t refSelector = recipe.u8();
    Built built;
    size_t bytes = 0;
    for (uint16_t specs = recipe.u16(); specs > 0 && !recipe.exhausted(); --specs) {
        const uint8_t kindByte = recipe.u8();
        const uint64_t repeat = repeated(kindByte) ? recipe.u32() : 1;
        const Object object = readObject(static_cast<Kind>((kindByte & 0x1F) % kKinds), recipe);
        const size_t each = object.head.size() + object.refs.size() + 1;
        for (uint64_t i = 0; i < repeat && built.objects.size() < kMostObjects && bytes <= kLargestFile; ++i) {
            built.objects.push_back(object);
            bytes += each;
        }
    }
    if (built.objects.empty()) {
        built.objects.push_back(Object{kDictionary, "\xD0", "", {}});
    }

    std::string file = writeBinary(recipe, form, offsetSelector, refSelector, built);
    if ((form & 0x01) != 0) {
        file.clear();
        if (!XmlWriter(built).write(form, &file)) {
            return 0;
        }
    }
    if (file.empty()) {
        return 0;
    }
    writeIfAsked(file);
    // An exact copy, so a read one byte past the end is caught.
    std::vector<char> exact(file.begin(), file.end());
    {
        const BoundedRead bounded(exact.size());
        fennec::CCDictionary* dict = fennec::platform::readPropertyListDictionary(exact.data(), exact.size());
        bounded.check("a dictionary's read", dict != nullptr ? touch(dict) : 0);
        CC_SAFE_RELEASE(dict);
    }
    {
        const BoundedRead bounded(exact.size());
        fennec::CCArray* array = fennec::platform::readPropertyListArray(exact.data(), exact.size());
        bounded.check("an array's read", array != nullptr ? touch(array) : 0);
        CC_SAFE_RELEASE(array);
    }
    {
        const BoundedRead bounded(exact.size());
        std::vector<fennec::platform::PropertyListEntry> entries;
        std::string damage;
        fennec::CCDictionary* dict =
            fennec::platform::readPropertyListDictionary(exact.data(), exact.size(), "data", &entries, &damage);
        bounded.check("a configuration's read", (dict != nullptr ? touch(dict) : 0) + entries.size());
        CC_SAFE_RELEASE(dict);
    }
    fennec::fuzz::endRun();
    return 0;
}
