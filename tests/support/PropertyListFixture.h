// Binary property lists written by the tests: a small writer that puts a list together object by
// object (counts and references of any width, offsets anywhere, objects shared or forged), the
// forged nesting and sharing that a real file never has, and dictionaries that hold a key twice,
// as the format allows.
#ifndef FENNEC_TESTS_SUPPORT_PROPERTYLISTFIXTURE_H
#define FENNEC_TESTS_SUPPORT_PROPERTYLISTFIXTURE_H

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fennec_test {

// A canonical text of a container tree: keys sorted, strings quoted with all their bytes.
inline std::string containerText(fennec::CCObject* object)
{
    if (fennec::CCString* text = dynamic_cast<fennec::CCString*>(object)) {
        return "\"" + std::string(text->getCString(), text->length()) + "\"";
    }
    if (fennec::CCArray* array = dynamic_cast<fennec::CCArray*>(object)) {
        std::string out = "[";
        for (unsigned int i = 0; i < array->count(); ++i) {
            out += (i ? "," : "") + containerText(array->objectAtIndex(i));
        }
        return out + "]";
    }
    if (fennec::CCDictionary* dict = dynamic_cast<fennec::CCDictionary*>(object)) {
        std::map<std::string, std::string> sorted;
        fennec::CCDictElement* element = nullptr;
        CCDICT_FOREACH(dict, element)
        {
            sorted[element->getStrKey()] = containerText(element->getObject());
        }
        std::string out = "{";
        for (const auto& entry : sorted) {
            out += (out.size() > 1 ? "," : "") + entry.first + ":" + entry.second;
        }
        return out + "}";
    }
    return object == nullptr ? "NULL" : "?";
}

// `value` in `width` big-endian bytes; past 8 bytes the leading ones are zero.
inline std::string bigEndianBytes(uint64_t value, int width)
{
    std::string bytes(width > 8 ? static_cast<size_t>(width - 8) : 0, '\0');
    for (int i = (width > 8 ? 8 : width) - 1; i >= 0; --i) {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
    return bytes;
}

// A marker whose low half counts (arrays, dictionaries, strings, data): the count there when
// under 15 and no width is asked for, else after it as an integer object of `countWidth` bytes
// (1, 2, 4, 8 or 16).
inline std::string countedMarker(unsigned char kind, uint64_t count, int countWidth = 0)
{
    if (countWidth == 0 && count < 15) {
        return std::string(1, static_cast<char>(kind | count));
    }
    const int width = countWidth == 0 ? 8 : countWidth;
    const int log2 = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : width == 8 ? 3 : 4;
    return std::string(1, static_cast<char>(kind | 0x0F)) + static_cast<char>(0x10 | log2) +
           bigEndianBytes(count, width);
}

inline std::string asciiObject(const std::string& text)
{
    return countedMarker(0x50, text.size()) + text;
}

// UTF-16 code units, big-endian.
inline std::string utf16Object(const std::vector<uint16_t>& units)
{
    std::string bytes = countedMarker(0x60, units.size());
    for (uint16_t unit : units) {
        bytes += bigEndianBytes(unit, 2);
    }
    return bytes;
}

// An integer object of `width` bytes (1, 2, 4, 8 or 16) holding the low bits of high:low.
inline std::string integerObject(int width, uint64_t low, uint64_t high = 0)
{
    const int log2 = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : width == 8 ? 3 : 4;
    std::string bytes(1, static_cast<char>(0x10 | log2));
    if (width == 16) {
        return bytes + bigEndianBytes(high, 8) + bigEndianBytes(low, 8);
    }
    return bytes + bigEndianBytes(low, width);
}

// A binary property list put together object by object.
class BinaryPlistWriter
{
public:
    explicit BinaryPlistWriter(int refWidth = 1, int offsetWidth = 4)
        : m_refWidth(refWidth)
        , m_offsetWidth(offsetWidth)
    {
    }

    // The number the next object added gets.
    uint64_t next() const { return m_objects.size(); }

    // Adds an object given as its bytes, marker first; returns its number.
    uint64_t add(const std::string& bytes)
    {
        m_objects.push_back(bytes);
        return m_objects.size() - 1;
    }

    // A reference to an object, at the list's width.
    std::string ref(uint64_t object) const { return bigEndianBytes(object, m_refWidth); }

    // An array or dictionary object of the given references (a dictionary's keys, then values).
    std::string array(const std::vector<uint64_t>& items, int countWidth = 0) const
    {
        return countedMarker(0xA0, items.size(), countWidth) + refs(items);
    }
    std::string dictionary(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& values) const
    {
        return countedMarker(0xD0, keys.size()) + refs(keys) + refs(values);
    }

    // Makes the offset table give `offset` for an object, wherever that is.
    void forgeOffset(uint64_t object, uint64_t offset) { m_forged.emplace_back(object, offset); }

    std::string bytes(uint64_t top = 0) const
    {
        std::string bytes = "bplist00";
        std::vector<uint64_t> offsets;
        for (const std::string& object : m_objects) {
            offsets.push_back(bytes.size());
            bytes += object;
        }
        for (const auto& forged : m_forged) {
            offsets[forged.first] = forged.second;
        }
        const uint64_t table = bytes.size();
        for (uint64_t offset : offsets) {
            bytes += bigEndianBytes(offset, m_offsetWidth);
        }
        // The trailer: six unused bytes, the widths, the object count, the top object and where
        // the offsets start.
        bytes.append(6, '\0');
        bytes.push_back(static_cast<char>(m_offsetWidth));
        bytes.push_back(static_cast<char>(m_refWidth));
        return bytes + bigEndianBytes(m_objects.size(), 8) + bigEndianBytes(top, 8) + bigEndianBytes(table, 8);
    }

private:
    std::string refs(const std::vector<uint64_t>& objects) const
    {
        std::string bytes;
        for (uint64_t object : objects) {
            bytes += ref(object);
        }
        return bytes;
    }

    int m_refWidth;
    int m_offsetWidth;
    std::vector<std::string> m_objects;
    std::vector<std::pair<uint64_t, uint64_t>> m_forged;
};

// A binary list of `levels` arrays, each holding the next one `fanOut` times (shared, as the
// binary form allows), the last one empty; references are `refWidth` bytes wide and counts are
// written as integers of `countWidth` bytes (0: in the marker).
inline std::string nestedBinaryArrays(uint64_t levels, unsigned int fanOut, int refWidth = 4, int countWidth = 0,
                                      bool underAKey = false)
{
    BinaryPlistWriter writer(refWidth);
    // Under a key, the top is a dictionary of one entry, "k", as a store holds its values.
    const uint64_t first = underAKey ? 2 : 0;
    if (underAKey) {
        writer.add(writer.dictionary({ 1 }, { 2 }));
        writer.add(asciiObject("k"));
    }
    for (uint64_t i = 0; i < levels; ++i) {
        const std::vector<uint64_t> children(i + 1 < levels ? fanOut : 0, first + i + 1);
        writer.add(writer.array(children, countWidth));
    }
    return writer.bytes();
}

// The binary form of an XML property list, as libplist writes it; then every key spelled
// `alias` is spelled `key`, which must be as long: libplist writes no dictionary that holds a
// key twice, so a second spelling stands in for the repeated key until the bytes are written.
inline std::string binaryPropertyList(const std::string& xml, const std::string& alias = std::string(),
                                      const std::string& key = std::string())
{
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    char* bytes = nullptr;
    uint32_t length = 0;
    if (root != nullptr) {
        plist_to_bin(root, &bytes, &length);
        plist_free(root);
    }
    std::string binary(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    free(bytes);
    if (!alias.empty() && alias.size() == key.size()) {
        for (size_t at = binary.find(alias); at != std::string::npos; at = binary.find(alias, at + 1)) {
            binary.replace(at, alias.size(), key);
        }
    }
    return binary;
}

} // namespace fennec_test

#endif
