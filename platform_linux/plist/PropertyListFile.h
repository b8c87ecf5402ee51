// Property-list files (XML and binary) read into and written from engine containers, the
// one mapping every property list of the engine goes through.
#ifndef PLATFORM_LINUX_PLIST_PROPERTYLISTFILE_H
#define PLATFORM_LINUX_PLIST_PROPERTYLISTFILE_H

#include "platform_linux/plist/PropertyListReader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace fennec {

class CCArray;
class CCDictionary;

namespace platform {

// The root dictionary (or array) of the file at path, converted: strings to CCString, numbers
// to their exact decimal texts (PropertyListScalar::decimal), booleans to "1" and "0"; dates,
// data, UIDs and nulls left out, and entries without a key name. Reference count 1, not
// autoreleased. NULL when the file is missing (not logged: callers probe for optional files), or
// cannot be read, is larger than 256 MiB, damaged, past a bound of the reader or has no top
// value of the kind asked for (one line, with why). Two keys of a dictionary that end in the
// same 256 bytes are one entry with the later value, which one line says.
CCDictionary* readPropertyListDictionary(const std::string& path);
CCArray* readPropertyListArray(const std::string& path);
// The same for property-list bytes already in memory (downloads, enciphered resources).
CCDictionary* readPropertyListDictionary(const char* bytes, size_t size);
CCArray* readPropertyListArray(const char* bytes, size_t size);

// How a property list wrote one entry of a dictionary, as the reader read it.
struct PropertyListEntry
{
    std::string key;
    // "integer", "real", "string", "true", "false", "date", "data", "uid", "null", "array" or
    // "dict" (UIDs and nulls only in the binary form): a text that lives as long as the program.
    const char* element = "";
    // For numbers, dates, UIDs, nulls and data, the value as the file holds it
    // (PropertyListScalar::written; data as PropertyListData::text, one text for every entry of
    // a binary object). NULL for strings, whose text is the dictionary's CCString under the key,
    // for "true" and "false", and for containers.
    std::shared_ptr<const std::string> text;
    // For "integer" and "real": whether the number reads and, for an integer, lies within
    // -2^63 .. 2^63-1; then its value (the dictionary holds its exact decimal text).
    bool numberHeld = false;
    double number = 0;
    // For "array" and "dict": the first number inside, at any depth, that does not read or is an
    // integer outside -2^63 .. 2^63-1 (or a date that does not read), as written, and its element;
    // empty when there is none.
    std::string unreadElement;
    std::string unreadText;
};

// What the caller of a section's read may keep of each entry once the read returns (the
// configuration: the written value, its own value dictionary's element, the list of added
// keys): a record of at most this many bytes and this many copies of the key. The read counts
// them against the list's memory budget with the rest, as a list of many short keys makes them
// the larger part.
const size_t kPropertyListEntryRecord = 512;
const size_t kPropertyListEntryKeyCopies = 3;

// The root dictionary of property-list bytes, converted as above, with the entries of its
// dictionary named section as the file wrote them, in the file's order; a key written twice
// (or two the dictionary keeps as one) is described once, by its last value. Numbers and dates that do not read inside the section
// are described, not refused; anywhere else they refuse the file. Logs nothing: NULL, with why
// in *damage, when the bytes hold no property list with a dictionary at its top; otherwise
// *damage says what the dictionaries could not keep as written (two keys that end in the same
// 256 bytes), empty when nothing.
CCDictionary* readPropertyListDictionary(const char* bytes, size_t size, const char* section,
                                         std::vector<PropertyListEntry>* entries, std::string* damage);

// Writes the dictionary (NULL: an empty one) as a property list, atomically: the XML form, or
// the binary form when a string or key holds what XML cannot (control characters, U+0000,
// U+FFFE, U+FFFF). Keeps only CCDictionary, CCArray and CCString values. True only when the
// bytes written read back as the values written; text that is not UTF-8, or containers past the
// reader's bounds (one that holds itself among them), are refused with a line and the file at
// path is left as it was.
bool writePropertyListDictionary(CCDictionary* dict, const std::string& path);

} // namespace platform
} // namespace fennec

#endif
