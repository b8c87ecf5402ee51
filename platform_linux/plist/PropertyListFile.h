// Property-list files (XML and binary) read into and written from engine containers, the
// one mapping every property list of the engine goes through.
#ifndef PLATFORM_LINUX_PLIST_PROPERTYLISTFILE_H
#define PLATFORM_LINUX_PLIST_PROPERTYLISTFILE_H

#include <cstddef>
#include <string>
#include <vector>

namespace fennec {

class CCArray;
class CCDictionary;

namespace platform {

// The root dictionary (or array) of the file at path, converted: strings to CCString,
// numbers and booleans to CCString texts, dates and data left out. Reference count 1, not
// autoreleased; NULL when the file is missing, malformed or has another root.
CCDictionary* readPropertyListDictionary(const std::string& path);
CCArray* readPropertyListArray(const std::string& path);
// The same for property-list bytes already in memory (downloads, enciphered resources).
CCDictionary* readPropertyListDictionary(const char* bytes, size_t size);
CCArray* readPropertyListArray(const char* bytes, size_t size);

// How a property list wrote one entry of a dictionary.
struct PropertyListEntry
{
    std::string key;
    // "integer", "real", "string", "true", "false", "date", "data", "array" or "dict" ("uid"
    // only in the binary form).
    std::string element;
    // For scalars: an XML file's own text of an integer, a real or a date (blanks around it
    // trimmed), which libplist may read otherwise (0170 as octal 120, 2e1 as 2); a binary
    // file's integers and dates from their own bytes (libplist keeps 64 bits of an integer and
    // 32 of a date's seconds); otherwise the value as read: decimal numbers, ISO 8601 dates
    // (or "<seconds> seconds from 2001-01-01T00:00:00Z" where the year is outside 1 to 9999,
    // or there is no time), base64 data, a UID's number, strings as they are, "true" and
    // "false". Empty for containers.
    std::string text;
};

// The root dictionary of property-list bytes, converted as above, with the entries of its
// dictionary named section as the file wrote them, in the file's order; a key written twice
// is described once, by its last value. Logs nothing: NULL, with why in *damage, when the
// bytes hold no property list with a dictionary at its top.
CCDictionary* readPropertyListDictionary(const char* bytes, size_t size, const char* section,
                                         std::vector<PropertyListEntry>* entries, std::string* damage);

// Writes the dictionary (NULL: an empty one) as an XML property list, atomically. Keeps
// only CCDictionary, CCArray and CCString values. False when the file was not written.
bool writePropertyListDictionary(CCDictionary* dict, const std::string& path);

// False for property-list bytes that are too deeply nested or, in the binary form, expand
// to too many nodes or hold a dictionary key with a zero character (on which libplist
// aborts), so cannot be read safely; such files are refused before they are parsed.
bool propertyListIsTractable(const char* bytes, size_t size);

// The text a property-list number becomes: integers in decimal, reals in the shortest form
// that reads back as the same double.
std::string propertyListIntegerText(unsigned long long value);
std::string propertyListRealText(double value);

} // namespace platform
} // namespace fennec

#endif
