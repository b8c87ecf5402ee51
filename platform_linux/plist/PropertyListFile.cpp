// libplist trees converted to and from engine containers.
#include "platform_linux/plist/PropertyListFile.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform_linux/files/AtomicFile.h"
#include "support/base64.h"

#include <plist/plist.h>

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace fennec {
namespace platform {

namespace {

// Property lists are configuration and sprite data; a larger file is not one.
const off_t kLargestPropertyList = 256 * 1024 * 1024;

struct PlistFree
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHolder = std::unique_ptr<void, PlistFree>;

bool readWholeFile(const std::string& path, std::vector<char>* bytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestPropertyList) {
        close(fd);
        return false;
    }
    bytes->resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    bytes->resize(done);
    return true;
}

// libplist builds, converts and frees its trees recursively, and expands a binary list's
// shared objects into copies: deep nesting overflows the stack and objects referenced from
// several places multiply exponentially. Real property lists are shallow and small, so
// these bounds refuse only forged files, before libplist sees them.
const int kDeepestNesting = 512;
const uint64_t kLargestNodeCount = 1u << 22;

// Calls onTag(open, close) for every element tag of XML text, with the positions of its '<'
// and its '>'; comments, CDATA sections, declarations and processing instructions are not
// tags. Stops, returning false, when onTag does.
template <typename OnTag>
bool forEachXmlTag(const std::string& text, OnTag onTag)
{
    size_t i = text.find('<');
    while (i != std::string::npos && i + 1 < text.size()) {
        size_t end;
        if (text.compare(i, 4, "<!--") == 0) {
            end = text.find("-->", i + 4);
            end = end == std::string::npos ? end : end + 2;
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            end = text.find("]]>", i + 9);
            end = end == std::string::npos ? end : end + 2;
        } else {
            end = text.find('>', i + 1);
            const char kind = text[i + 1];
            if (end != std::string::npos && kind != '!' && kind != '?' && !onTag(i, end)) {
                return false;
            }
        }
        if (end == std::string::npos) {
            return true; // unterminated: libplist reports it
        }
        i = text.find('<', end + 1);
    }
    return true;
}

// Element nesting of XML text.
bool xmlNestingIsTractable(const char* bytes, size_t size)
{
    const std::string text(bytes, size);
    int depth = 0;
    return forEachXmlTag(text, [&text, &depth](size_t open, size_t close) {
        if (text[open + 1] == '/') {
            // Stray closing tags cannot buy room for deeper nesting later on.
            depth = depth > 0 ? depth - 1 : 0;
            return true;
        }
        return text[close - 1] == '/' || ++depth <= kDeepestNesting;
    });
}

// Why a file that libplist must not read is refused.
const char* const kIntractable = "it nests too deeply or expands too far";
const char* const kKeyHoldsZero = "a dictionary key holds a zero character";

// The object graph of a binary property list ("bplist00"), walked without building it.
class BinaryPlistShape
{
public:
    BinaryPlistShape(const unsigned char* bytes, size_t size)
        : m_bytes(bytes)
        , m_size(size)
    {
    }

    // Why libplist must not be given the file, or NULL when it may read it.
    const char* intractability()
    {
        if (trailerProblem() != nullptr) {
            return nullptr; // libplist refuses it
        }
        m_state.assign(static_cast<size_t>(m_count), kUnvisited);
        m_nodes.assign(static_cast<size_t>(m_count), 0);
        uint64_t nodes = 0;
        m_intractability = kIntractable;
        return visit(m_top, 1, &nodes) ? nullptr : m_intractability;
    }

    // Why the file cannot be read as a binary property list, as far as its trailer and
    // offset table tell; NULL when they are consistent.
    const char* damage()
    {
        if (const char* problem = trailerProblem()) {
            return problem;
        }
        for (uint64_t index = 0; index < m_count; ++index) {
            const uint64_t offset = offsetOf(index);
            if (offset < kHeader || offset >= m_offsetTable) {
                return "an entry of its offset table points outside its objects";
            }
        }
        return nullptr;
    }

    // False when the trailer cannot describe the file; the reads below need it.
    bool readTrailer() { return trailerProblem() == nullptr; }

    uint64_t top() const { return m_top; }

    // The value a dictionary object holds at position among its entries, in the file's order,
    // when the object at dict is a dictionary of `entries` entries.
    bool dictionaryValue(uint64_t dict, uint64_t position, uint64_t entries, uint64_t* value) const
    {
        const uint64_t offset = dict < m_count ? offsetOf(dict) : m_offsetTable;
        uint64_t refCount = 0;
        uint64_t refsAt = 0;
        if (offset >= m_offsetTable || (m_bytes[offset] >> 4) != 0xD || !containerRefs(offset, &refCount, &refsAt) ||
            refCount / 2 != entries || position >= entries) {
            return false;
        }
        *value = readNumber(m_bytes + refsAt + (entries + position) * m_refSize, m_refSize);
        return *value < m_count;
    }

    // The decimal text of an integer object, read from all its bytes: libplist keeps only the
    // low 64 bits of a sixteen-byte integer, so 2^64 + 30 would read as 30. One, two and four
    // bytes hold unsigned integers, eight and sixteen two's complement ones.
    bool integerText(uint64_t index, std::string* text) const
    {
        const uint64_t offset = offsetOf(index);
        if (offset >= m_offsetTable || (m_bytes[offset] >> 4) != 0x1 || (m_bytes[offset] & 0x0F) > 4) {
            return false;
        }
        const unsigned int width = 1u << (m_bytes[offset] & 0x0F);
        if (m_offsetTable - offset - 1 < width) {
            return false;
        }
        const unsigned char* p = m_bytes + offset + 1;
        __int128 value = 0;
        if (width == 16) {
            // Put together unsigned: shifting a negative high half is undefined.
            value = static_cast<__int128>(static_cast<unsigned __int128>(readNumber(p, 8)) << 64 | readNumber(p + 8, 8));
        } else if (width == 8) {
            value = static_cast<int64_t>(readNumber(p, 8));
        } else {
            value = readNumber(p, width);
        }
        *text = decimalText(value);
        return true;
    }

    // The seconds since 2001-01-01 a date object holds, as its full double: libplist 2.2 hands
    // them out as 32-bit seconds, which no date after 2038 or before 1901 fits.
    bool dateSeconds(uint64_t index, double* seconds) const
    {
        const uint64_t offset = offsetOf(index);
        if (offset >= m_offsetTable || m_bytes[offset] != 0x33 || m_offsetTable - offset - 1 < 8) {
            return false;
        }
        const uint64_t bits = readNumber(m_bytes + offset + 1, 8);
        std::memcpy(seconds, &bits, sizeof(*seconds));
        return true;
    }

private:
    static std::string decimalText(__int128 value)
    {
        // Made positive as unsigned: -2^127 has no positive counterpart.
        unsigned __int128 magnitude = value < 0 ? 0 - static_cast<unsigned __int128>(value) : value;
        std::string digits;
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
            magnitude /= 10;
        } while (magnitude != 0);
        return value < 0 ? "-" + digits : digits;
    }

    static const size_t kHeader = 8;
    static const size_t kTrailer = 32;

    // Reads the trailer; the reason it cannot describe the file, or NULL.
    const char* trailerProblem()
    {
        if (m_size < kHeader + kTrailer) {
            return "it is too short for its trailer";
        }
        const unsigned char* trailer = m_bytes + m_size - kTrailer;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = readNumber(trailer + 8, 8);
        m_top = readNumber(trailer + 16, 8);
        m_offsetTable = readNumber(trailer + 24, 8);
        if (m_offsetSize < 1 || m_refSize < 1) {
            return "its trailer gives offsets or references no width";
        }
        if (m_count == 0) {
            return "its trailer counts no objects";
        }
        if (m_offsetTable >= m_size || m_count > (m_size - m_offsetTable) / m_offsetSize) {
            return "its offset table lies outside the file";
        }
        if (m_top >= m_count) {
            return "its top object lies outside its offset table";
        }
        return nullptr;
    }

    enum State : unsigned char { kUnvisited, kOnPath, kDone };

    // libplist takes offsets and references of any width from 1 to 255 bytes and reads a
    // field wider than 8 bytes by its last 8: the walk must see the same numbers.
    uint64_t readNumber(const unsigned char* p, unsigned int width) const
    {
        if (width > 8) {
            p += width - 8;
            width = 8;
        }
        uint64_t value = 0;
        for (unsigned int i = 0; i < width; ++i) {
            value = value << 8 | p[i];
        }
        return value;
    }

    // False when the object's subtree nests too deeply, expands to too many nodes or
    // contains itself; *nodes is the size of the subtree as libplist would build it.
    bool visit(uint64_t index, int depth, uint64_t* nodes)
    {
        if (depth > kDeepestNesting || m_state[index] == kOnPath) {
            return false;
        }
        if (m_state[index] == kDone) {
            *nodes = m_nodes[index];
            return true;
        }
        *nodes = 1;
        uint64_t offset = offsetOf(index);
        uint64_t refCount = 0;
        if (offset < m_offsetTable && containerRefs(offset, &refCount, &offset)) {
            m_state[index] = kOnPath;
            const bool isDict = (m_bytes[offsetOf(index)] >> 4) == 0xD;
            for (uint64_t r = 0; r < refCount; ++r) {
                const uint64_t child = readNumber(m_bytes + offset + r * m_refSize, m_refSize);
                uint64_t childNodes = 0;
                // libplist aborts on a dictionary key holding a zero character.
                if (isDict && r < refCount / 2 && child < m_state.size() && keyHoldsZero(child)) {
                    m_intractability = kKeyHoldsZero;
                    return false;
                }
                if (child < m_state.size()) {
                    if (!visit(child, depth + 1, &childNodes)) {
                        return false;
                    }
                }
                *nodes += childNodes;
                if (*nodes > kLargestNodeCount) {
                    return false;
                }
            }
        }
        m_state[index] = kDone;
        m_nodes[index] = *nodes;
        return true;
    }

    uint64_t offsetOf(uint64_t index) const
    {
        return readNumber(m_bytes + m_offsetTable + index * m_offsetSize, m_offsetSize);
    }

    // True for an ASCII or UTF-16 string object with a zero character inside the object area.
    bool keyHoldsZero(uint64_t index) const
    {
        const uint64_t offset = offsetOf(index);
        if (offset >= m_offsetTable) {
            return false;
        }
        const unsigned int kind = m_bytes[offset] >> 4;
        if (kind != 0x5 && kind != 0x6) {
            return false;
        }
        uint64_t count = 0;
        uint64_t at = 0;
        if (!objectCount(offset, &count, &at)) {
            return false;
        }
        const uint64_t unit = kind == 0x6 ? 2 : 1;
        if (at > m_offsetTable || count > (m_offsetTable - at) / unit) {
            return false; // libplist refuses a string running past the objects
        }
        for (uint64_t i = 0; i < count; ++i) {
            const unsigned char* c = m_bytes + at + i * unit;
            if (c[0] == 0 && (unit == 1 || c[1] == 0)) {
                return true;
            }
        }
        return false;
    }

    // The element count of the object at offset (in its marker, or in the integer object
    // after it) and where its elements start.
    bool objectCount(uint64_t offset, uint64_t* countOut, uint64_t* atOut) const
    {
        uint64_t count = m_bytes[offset] & 0x0F;
        uint64_t at = offset + 1;
        if (count == 0x0F) {
            if (at >= m_offsetTable || (m_bytes[at] >> 4) != 0x1) {
                return false;
            }
            const unsigned int width = 1u << (m_bytes[at] & 0x0F);
            if (width > 8 || m_offsetTable - at - 1 < width) {
                return false;
            }
            count = readNumber(m_bytes + at + 1, width);
            at += 1 + width;
        }
        *countOut = count;
        *atOut = at;
        return true;
    }

    // For an array, set or dictionary at offset: how many object references it holds and
    // where they start, when they lie inside the object area.
    bool containerRefs(uint64_t offset, uint64_t* refCount, uint64_t* refsAt) const
    {
        const unsigned char marker = m_bytes[offset];
        const unsigned int kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) {
            return false;
        }
        uint64_t count = 0;
        uint64_t at = 0;
        if (!objectCount(offset, &count, &at)) {
            return false;
        }
        if (kind == 0xD) {
            if (count > UINT64_MAX / 2) {
                return false;
            }
            count *= 2; // keys, then values
        }
        if (at > m_offsetTable || count > (m_offsetTable - at) / m_refSize) {
            return false;
        }
        *refCount = count;
        *refsAt = at;
        return true;
    }

    const unsigned char* m_bytes;
    size_t m_size;
    unsigned int m_offsetSize = 0;
    unsigned int m_refSize = 0;
    uint64_t m_offsetTable = 0;
    uint64_t m_count = 0;
    uint64_t m_top = 0;
    std::vector<State> m_state;
    std::vector<uint64_t> m_nodes;
    const char* m_intractability = nullptr;
};

bool isBinaryPropertyList(const char* bytes, size_t size)
{
    return size >= 8 && memcmp(bytes, "bplist00", 8) == 0;
}

// Why libplist must not be given the bytes, or NULL when it may read them.
const char* intractability(const char* bytes, size_t size)
{
    if (isBinaryPropertyList(bytes, size)) {
        return BinaryPlistShape(reinterpret_cast<const unsigned char*>(bytes), size).intractability();
    }
    return xmlNestingIsTractable(bytes, size) ? nullptr : kIntractable;
}

// Why bytes that libplist refused are no property list, for the log line.
const char* damageOf(const char* bytes, size_t size)
{
    if (!isBinaryPropertyList(bytes, size)) {
        return "it is not a well-formed property list";
    }
    const char* damage = BinaryPlistShape(reinterpret_cast<const unsigned char*>(bytes), size).damage();
    return damage != nullptr ? damage : "its objects cannot be read";
}

// NULL when the bytes are not a property list, with why in *damage.
plist_t parseBytesQuietly(const char* bytes, size_t size, std::string* damage)
{
    if (size == 0 || size > UINT32_MAX) {
        *damage = size == 0 ? "it is empty" : "it is over 4 GB";
        return nullptr;
    }
    if (const char* problem = intractability(bytes, size)) {
        *damage = problem;
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes, static_cast<uint32_t>(size), &root);
    if (root == nullptr) {
        *damage = damageOf(bytes, size);
    }
    return root;
}

// NULL when the bytes are not a property list; name only labels the log line.
plist_t parseBytes(const char* bytes, size_t size, const char* name)
{
    std::string damage;
    plist_t root = parseBytesQuietly(bytes, size, &damage);
    if (root == nullptr && damage == kIntractable) {
        CCLog("fennec: property list %s nests too deeply or expands too far; not read", name);
    } else if (root == nullptr) {
        CCLog("fennec: property list %s is damaged (%s); not read", name, damage.c_str());
    }
    return root;
}

// NULL when the file is missing, unreadable or not a property list.
plist_t parseFile(const std::string& path)
{
    std::vector<char> bytes;
    if (!readWholeFile(path, &bytes)) {
        return nullptr;
    }
    return parseBytes(bytes.data(), bytes.size(), path.c_str());
}

CCObject* convertNode(plist_t node);

// Calls visit(key, value) for each entry of a dictionary node, in its order; the key is
// NULL for an entry libplist holds without one.
template <typename Visit>
void forEachEntry(plist_t node, Visit visit)
{
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        if (value == nullptr) {
            free(key);
            break;
        }
        visit(key, value);
        free(key);
    }
    free(iter);
}

CCDictionary* convertDictionary(plist_t node)
{
    CCDictionary* dict = new CCDictionary();
    forEachEntry(node, [dict](const char* key, plist_t value) {
        // The dictionary refuses empty keys; such an entry cannot be kept.
        if (key == nullptr || key[0] == '\0') {
            CCLog("fennec: property list: an entry without a key name was left out");
            return;
        }
        CCObject* object = convertNode(value);
        if (object != nullptr) {
            dict->setObject(object, key);
            object->release();
        }
    });
    return dict;
}

CCArray* convertArray(plist_t node)
{
    CCArray* array = new CCArray();
    array->init();
    uint32_t size = plist_array_get_size(node);
    for (uint32_t i = 0; i < size; ++i) {
        CCObject* object = convertNode(plist_array_get_item(node, i));
        if (object != nullptr) {
            array->addObject(object);
            object->release();
        }
    }
    return array;
}

// A new object with reference count 1, or NULL for kinds the engine does not keep.
CCObject* convertNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return convertDictionary(node);
    case PLIST_ARRAY:
        return convertArray(node);
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return new CCString(std::string(text != nullptr ? text : "", static_cast<size_t>(length)));
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return new CCString(value ? "1" : "0");
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return new CCString(propertyListIntegerText(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return new CCString(propertyListRealText(value));
    }
    default:
        return nullptr;
    }
}

plist_t buildNode(CCObject* object);

plist_t buildDictionary(CCDictionary* dict)
{
    plist_t node = plist_new_dict();
    if (dict == nullptr) {
        return node;
    }
    if (dict->m_eDictType == CCDictionary::kCCDictInt) {
        CCLog("fennec: property list: a dictionary with integer keys was written empty");
        return node;
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element)
    {
        plist_t value = buildNode(element->getObject());
        if (value != nullptr) {
            plist_dict_set_item(node, element->getStrKey(), value);
        }
    }
    return node;
}

plist_t buildArray(CCArray* array)
{
    plist_t node = plist_new_array();
    for (unsigned int i = 0; i < array->count(); ++i) {
        CCObject* item = array->objectAtIndex(i);
        if (item == nullptr) {
            break;
        }
        plist_t value = buildNode(item);
        if (value != nullptr) {
            plist_array_append_item(node, value);
        }
    }
    return node;
}

// NULL for values the property-list mapping does not write (boxed numbers, sets, ...).
plist_t buildNode(CCObject* object)
{
    if (CCDictionary* dict = dynamic_cast<CCDictionary*>(object)) {
        return buildDictionary(dict);
    }
    if (CCString* text = dynamic_cast<CCString*>(object)) {
        return plist_new_string(text->getCString());
    }
    if (CCArray* array = dynamic_cast<CCArray*>(object)) {
        return buildArray(array);
    }
    return nullptr;
}

} // namespace

bool propertyListIsTractable(const char* bytes, size_t size)
{
    return intractability(bytes, size) == nullptr;
}

std::string propertyListIntegerText(unsigned long long value)
{
    // libplist keeps negative integers as their two's-complement bit pattern; values past
    // 2^63 are read as the negative numbers they almost always are.
    char text[32];
    snprintf(text, sizeof(text), "%" PRId64, static_cast<int64_t>(value));
    return text;
}

std::string propertyListRealText(double value)
{
    char text[64];
    // Whole numbers without an exponent: readers take counts from these texts with atoi, which
    // would read "5e+01" as 5.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        snprintf(text, sizeof(text), "%.0f", value);
        return text;
    }
    for (int precision = 1; precision <= 17; ++precision) {
        snprintf(text, sizeof(text), "%.*g", precision, value);
        if (strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

namespace {

// True when the list was read and its top object has the type the caller reads; another
// type is logged.
bool hasTopOfType(const PlistHolder& root, plist_type type, const char* name)
{
    if (!root) {
        return false;
    }
    if (plist_get_node_type(root.get()) == type) {
        return true;
    }
    CCLog("fennec: property list %s holds no %s at its top; not read", name, type == PLIST_DICT ? "dictionary" : "array");
    return false;
}

const char* elementOf(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value ? "true" : "false";
    }
    case PLIST_UINT:
        return "integer";
    case PLIST_REAL:
        return "real";
    case PLIST_STRING:
        return "string";
    case PLIST_DATE:
        return "date";
    case PLIST_DATA:
        return "data";
    case PLIST_ARRAY:
        return "array";
    case PLIST_DICT:
        return "dict";
    case PLIST_UID:
        return "uid";
    default:
        return "";
    }
}

// A date, given as seconds since the format's epoch 2001-01-01T00:00:00Z, in the ISO 8601 form
// the XML form writes (whole seconds). A double also holds times before year 1 or after 9999,
// which that form cannot write, and no time at all (NaN, infinities): those are quoted as the
// seconds they are.
std::string dateText(double seconds)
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

// The text of a scalar as the engine reads it: decimal numbers, ISO 8601 dates, base64 data.
std::string textAsRead(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN:
        return elementOf(node);
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // An integer written past 2^63 has the bits of a negative one; libplist marks it
        // unsigned, which shows only in that it compares unequal to a node made from its bits.
        PlistHolder sameBits(plist_new_uint(value));
        if (!plist_compare_node_value(node, sameBits.get())) {
            char text[32];
            snprintf(text, sizeof(text), "%" PRIu64, value);
            return text;
        }
        return propertyListIntegerText(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return propertyListRealText(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return std::string(text != nullptr ? text : "", static_cast<size_t>(length));
    }
    case PLIST_DATE: {
        // Only dates from 1901 to 2038 come whole through libplist; the files' own texts and
        // bytes replace these.
        int32_t seconds = 0;
        int32_t micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        return dateText(seconds);
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return std::to_string(value);
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return base64Encode(reinterpret_cast<const unsigned char*>(bytes), bytes != nullptr ? length : 0);
    }
    default:
        return std::string();
    }
}

struct DictionaryEntry
{
    std::string key;
    plist_t value;
    uint64_t position; // among all the dictionary's entries, in the file's order
};

// The entries of a dictionary node with a key name, in its order, each key once with its last
// value: the binary form can hold a key twice, and the conversion keeps the last.
std::vector<DictionaryEntry> lastEntries(plist_t node)
{
    std::vector<DictionaryEntry> entries;
    if (node == nullptr) {
        return entries;
    }
    std::map<std::string, size_t> index;
    uint64_t position = 0;
    forEachEntry(node, [&entries, &index, &position](const char* key, plist_t value) {
        const uint64_t at = position++;
        if (key == nullptr || key[0] == '\0') {
            return;
        }
        const auto found = index.emplace(key, entries.size());
        if (found.second) {
            entries.push_back(DictionaryEntry{ key, value, at });
        } else {
            entries[found.first->second].value = value;
            entries[found.first->second].position = at;
        }
    });
    return entries;
}

// The dictionary the conversion keeps under key at the top of root (the last one so named), and
// its position among root's entries; NULL when there is none.
plist_t sectionOf(plist_t root, const char* key, uint64_t* position)
{
    plist_t section = nullptr;
    uint64_t at = 0;
    forEachEntry(root, [key, &section, &at, position](const char* name, plist_t value) {
        if (name != nullptr && std::strcmp(name, key) == 0) {
            section = value;
            *position = at;
        }
        ++at;
    });
    return section != nullptr && plist_get_node_type(section) == PLIST_DICT ? section : nullptr;
}

// XML text with every integer, real and date element turned into a string element, so that
// libplist itself hands back the text it read each of them from. Nothing else changes: the copy
// reads as the same tree but for those elements.
std::string withScalarsAsStrings(const char* bytes, size_t size)
{
    const std::string text(bytes, size);
    std::string result;
    size_t copied = 0;
    forEachXmlTag(text, [&](size_t open, size_t close) {
        const size_t name = open + (text[open + 1] == '/' ? 2 : 1);
        size_t length = 0;
        while (name + length < close && std::isalpha(static_cast<unsigned char>(text[name + length]))) {
            ++length;
        }
        if (text.compare(name, length, "integer") == 0 || text.compare(name, length, "real") == 0 ||
            text.compare(name, length, "date") == 0) {
            result.append(text, copied, name - copied);
            result += "string";
            copied = name + length;
        }
        return true;
    });
    result.append(text, copied, std::string::npos);
    return result;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// An XML file's numbers and dates are described by their own text, from the same file read
// with them as strings: libplist reads 0170 as octal and 2e1 as 2, and the engine reads the
// text itself; a date is quoted as written.
void takeXmlTexts(const char* bytes, size_t size, const char* section, const std::vector<DictionaryEntry>& entries,
                  std::vector<PropertyListEntry>* described)
{
    const std::string scalarsAsStrings = withScalarsAsStrings(bytes, size);
    std::string unused;
    PlistHolder written(parseBytesQuietly(scalarsAsStrings.data(), scalarsAsStrings.size(), &unused));
    uint64_t position = 0;
    const auto texts = lastEntries(written ? sectionOf(written.get(), section, &position) : nullptr);
    if (texts.size() != entries.size()) {
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const plist_type kind = plist_get_node_type(entries[i].value);
        if ((kind == PLIST_UINT || kind == PLIST_REAL || kind == PLIST_DATE) && texts[i].key == entries[i].key &&
            plist_get_node_type(texts[i].value) == PLIST_STRING) {
            (*described)[i].text = trimmed(textAsRead(texts[i].value));
        }
    }
}

// A binary file's integers and dates are described as their bytes hold them, found by the
// positions libplist read the section and its entries from.
void takeBinaryValues(const char* bytes, size_t size, plist_t root, uint64_t sectionAt, plist_t section,
                      const std::vector<DictionaryEntry>& entries, std::vector<PropertyListEntry>* described)
{
    BinaryPlistShape shape(reinterpret_cast<const unsigned char*>(bytes), size);
    uint64_t sectionObject = 0;
    if (!shape.readTrailer() ||
        !shape.dictionaryValue(shape.top(), sectionAt, plist_dict_get_size(root), &sectionObject)) {
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const plist_type kind = plist_get_node_type(entries[i].value);
        uint64_t object = 0;
        double seconds = 0;
        if ((kind != PLIST_UINT && kind != PLIST_DATE) ||
            !shape.dictionaryValue(sectionObject, entries[i].position, plist_dict_get_size(section), &object)) {
            continue;
        }
        if (kind == PLIST_UINT) {
            shape.integerText(object, &(*described)[i].text);
        } else if (shape.dateSeconds(object, &seconds)) {
            (*described)[i].text = dateText(seconds);
        }
    }
}

// What each entry of section, read from bytes into root, was written as: numbers as the file
// writes them, everything else as root holds it.
std::vector<PropertyListEntry> describeSection(plist_t root, const char* section, const char* bytes, size_t size)
{
    std::vector<PropertyListEntry> described;
    uint64_t sectionAt = 0;
    const plist_t read = sectionOf(root, section, &sectionAt);
    if (read == nullptr) {
        return described;
    }
    const auto entries = lastEntries(read);
    for (const DictionaryEntry& entry : entries) {
        described.push_back(PropertyListEntry{ entry.key, elementOf(entry.value), textAsRead(entry.value) });
    }
    if (isBinaryPropertyList(bytes, size)) {
        takeBinaryValues(bytes, size, root, sectionAt, read, entries, &described);
    } else {
        takeXmlTexts(bytes, size, section, entries, &described);
    }
    return described;
}

} // namespace

CCDictionary* readPropertyListDictionary(const char* bytes, size_t size, const char* section,
                                         std::vector<PropertyListEntry>* entries, std::string* damage)
{
    entries->clear();
    PlistHolder root(parseBytesQuietly(bytes, size, damage));
    if (!root) {
        return nullptr;
    }
    if (plist_get_node_type(root.get()) != PLIST_DICT) {
        *damage = "it holds no dictionary at its top";
        return nullptr;
    }
    *entries = describeSection(root.get(), section, bytes, size);
    return convertDictionary(root.get());
}

CCDictionary* readPropertyListDictionary(const std::string& path)
{
    PlistHolder root(parseFile(path));
    return hasTopOfType(root, PLIST_DICT, path.c_str()) ? convertDictionary(root.get()) : nullptr;
}

CCDictionary* readPropertyListDictionary(const char* bytes, size_t size)
{
    PlistHolder root(parseBytes(bytes, size, "(in memory)"));
    return hasTopOfType(root, PLIST_DICT, "(in memory)") ? convertDictionary(root.get()) : nullptr;
}

CCArray* readPropertyListArray(const std::string& path)
{
    PlistHolder root(parseFile(path));
    return hasTopOfType(root, PLIST_ARRAY, path.c_str()) ? convertArray(root.get()) : nullptr;
}

CCArray* readPropertyListArray(const char* bytes, size_t size)
{
    PlistHolder root(parseBytes(bytes, size, "(in memory)"));
    return hasTopOfType(root, PLIST_ARRAY, "(in memory)") ? convertArray(root.get()) : nullptr;
}

bool writePropertyListDictionary(CCDictionary* dict, const std::string& path)
{
    PlistHolder root(buildDictionary(dict));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (xml == nullptr) {
        CCLog("fennec: cannot write %s: the property list could not be encoded", path.c_str());
        return false;
    }
    bool written = writeFileAtomically(path, xml, length, 0644);
    plist_to_xml_free(xml);
    return written;
}

} // namespace platform
} // namespace fennec
