// Property-list values as a tree that keeps every kind the two forms hold, exactly: read whole
// through the one reader, and written in the XML or the binary form only when the bytes read
// back equal. The saved data of a game goes through here, so nothing it holds is lost on a save.
#ifndef PLATFORM_LINUX_PLIST_PROPERTYLISTTREE_H
#define PLATFORM_LINUX_PLIST_PROPERTYLISTTREE_H

#include "platform_linux/plist/PropertyListReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fennec {
namespace platform {

struct PropertyListValue
{
    enum Kind { kString, kInteger, kReal, kBoolean, kDate, kData, kUid, kNull, kArray, kDictionary };

    Kind kind = kString;
    // An integer within -2^63 .. 2^63-1 (fitsInt64 set); a boolean as 1 or 0.
    int64_t integer = 0;
    bool fitsInt64 = false;
    // A real; a date as seconds from 2001-01-01T00:00:00Z.
    double real = 0;
    // An array's items; a dictionary's values, keys[i] naming items[i].
    std::vector<std::string> keys;
    std::vector<PropertyListValue> items;

    // A string's UTF-8 text, data's bytes, an integer's or a UID's exact decimal digits ("-5");
    // empty for the other kinds.
    const std::string& text() const;
    // The text is never changed in place: values copied from one another, and the values of a
    // binary list that many places refer to, hold one text, however large. setText gives the
    // value a text of its own.
    const std::shared_ptr<const std::string>& sharedText() const { return m_text; }
    void setText(std::string text);
    void shareText(std::shared_ptr<const std::string> text) { m_text = std::move(text); }

    static PropertyListValue makeString(const std::string& text);
    static PropertyListValue makeInteger(int64_t value);
    static PropertyListValue makeReal(double value);
    static PropertyListValue makeBoolean(bool value);
    // An empty value of the kind: an empty string, dictionary or array, a zero, a null.
    static PropertyListValue ofKind(Kind kind);

    // Equal kinds and values, containers item by item in order; reals and dates compare by their
    // bits, every NaN equal to every other. Two texts held at many places are compared once.
    bool operator==(const PropertyListValue& other) const;
    bool operator!=(const PropertyListValue& other) const { return !(*this == other); }

    // "a string", "an integer", "a date", ..., for log lines.
    const char* kindName() const;

private:
    std::shared_ptr<const std::string> m_text; // null for an empty text
};

// Reads property-list bytes into *top, within the reader's bounds; a number or date whose text
// does not read refuses the list wherever it stands. A key written twice keeps its last value.
// The values of one binary object hold one text. `recordPerTopEntry` is what the caller keeps
// of its own for each entry of a dictionary at the top once the tree is read, counted with the
// tree against the read's memory budget. A list whose tree is past that budget is kPastBound,
// as one past the reader's own count is. A list whose top is not of the kind `taken` is
// kWrongTop, refused at its top object.
PropertyListOutcome readPropertyListTree(const char* bytes, size_t size, PropertyListValue* top,
                                         uint64_t recordPerTopEntry = 0,
                                         PropertyListTop taken = PropertyListTop::kAnyValue);

enum class PropertyListForm { kXml, kBinary };

// Encodes top in the preferred form, or in the other when the preferred one cannot hold it, and
// reads the bytes back: true only when they read back equal to top, with *form the form taken.
// The binary form writes a text that many values hold as one object, as it was read. False,
// with why in *why, when neither form holds it (text that is not UTF-8, an integer past 128 bits
// in the binary form, a control character in the XML form, ...) or it is past a bound of the
// reader. The read-back counts `recordPerTopEntry` as the reader of the bytes will.
bool encodePropertyList(const PropertyListValue& top, PropertyListForm preferred, std::string* bytes,
                        PropertyListForm* form, std::string* why, uint64_t recordPerTopEntry = 0);

// Where text stops being UTF-8 (a wrong or cut-short character), or npos when all of it is.
size_t invalidUtf8At(const std::string& text);

// The start of a key or value for a log line: control characters as \r, \n, \t or \xNN, and
// bytes that are not UTF-8 as \xNN, so that a line never breaks or carries what it cannot show.
std::string printableForLog(const std::string& text);

} // namespace platform
} // namespace fennec

#endif
