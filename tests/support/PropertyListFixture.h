// Binary property lists written by the tests: forged nesting and sharing that a real file
// never has, to check that readers refuse them before libplist sees them, and dictionaries
// that hold a key twice, as the format allows.
#ifndef FENNEC_TESTS_SUPPORT_PROPERTYLISTFIXTURE_H
#define FENNEC_TESTS_SUPPORT_PROPERTYLISTFIXTURE_H

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fennec_test {

// A binary list of `levels` arrays, each holding the next one `fanOut` times (shared, as the
// binary form allows), the last one empty; references are `refWidth` bytes wide.
inline std::string nestedBinaryArrays(uint64_t levels, unsigned int fanOut, int refWidth = 4)
{
    auto bigEndian = [](std::string* out, uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            out->push_back(static_cast<char>(value >> (8 * i)));
        }
    };
    std::string bytes = "bplist00";
    std::vector<uint64_t> offsets;
    for (uint64_t i = 0; i < levels; ++i) {
        offsets.push_back(bytes.size());
        const unsigned int children = i + 1 < levels ? fanOut : 0;
        bytes.push_back(static_cast<char>(0xA0 | children));
        for (unsigned int c = 0; c < children; ++c) {
            bigEndian(&bytes, i + 1, refWidth > 8 ? 8 : refWidth);
            if (refWidth > 8) {
                // libplist reads a reference wider than 8 bytes by its last 8.
                bytes.insert(bytes.size() - 8, static_cast<size_t>(refWidth - 8), '\0');
            }
        }
    }
    const uint64_t table = bytes.size();
    for (uint64_t offset : offsets) {
        bigEndian(&bytes, offset, 4);
    }
    bytes.append(6, '\0');
    bytes.push_back(4); // offset width
    bytes.push_back(static_cast<char>(refWidth)); // reference width
    bigEndian(&bytes, levels, 8);
    bigEndian(&bytes, 0, 8);
    bigEndian(&bytes, table, 8);
    return bytes;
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
