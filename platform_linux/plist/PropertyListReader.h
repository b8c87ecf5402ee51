// The one reader of property lists, XML and binary: it reads the bytes once, checks them and its
// bounds as it goes, and hands each value to a handler that builds what its caller keeps.
#ifndef PLATFORM_LINUX_PLIST_PROPERTYLISTREADER_H
#define PLATFORM_LINUX_PLIST_PROPERTYLISTREADER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fennec {
namespace platform {

// Bounds of what one read takes; a list past one is refused before the memory is taken.
// Nesting counts every value on the way down (in XML every element, the plist element included).
const int kPropertyListDeepestNesting = 512;
// Values, counted once for every place they appear in: the binary form may refer to one object
// from many places, and the engine's containers hold a copy of a container for each.
const uint64_t kPropertyListMostValues = 1u << 22;
// Digits of an XML <integer>, written in decimal or hexadecimal.
const size_t kPropertyListLongestInteger = 4300;
// The engine memory the values of a list of `size` bytes may take: a few megabytes for a small
// file, a few hundred times the size of a large one, never more than a gibibyte.
uint64_t propertyListMemoryBudget(size_t size);

namespace plist_reading {
struct Tally;
}

// Marks a value that has no object of its own (XML): the handler cannot share it.
const uint64_t kUnsharedObject = UINT64_MAX;

// The kind of value a caller takes at a list's top. A list whose top is of another kind is
// refused at its top object, before anything under it is read: a large array read where a
// dictionary is asked would otherwise be built whole only to be thrown away.
enum class PropertyListTop { kAnyValue, kDictionary, kArray };

// A value the engine keeps as text or leaves out, as the reader read it.
struct PropertyListScalar
{
    enum Kind { kInteger, kReal, kDate, kUid, kNull };
    Kind kind = kInteger;
    // False for an integer, a real or a date whose text does not read (only the XML form writes
    // them as text); nothing else below is set then.
    bool reads = true;
    // The value as the file holds it, for quoting: an XML file's own text of an integer, real or
    // date with the blanks around it trimmed; a binary file's integers in decimal, reals as
    // propertyListRealText gives them, dates as propertyListDateText gives them; a UID's number;
    // "null".
    std::string written;
    // Integers and reals that read: the exact decimal text of an integer ("-0" and "+5" as "0"
    // and "5"), a real as propertyListRealText gives it. Containers hold this text.
    std::string decimal;
    // Whether an integer lies within -2^63 .. 2^63-1, and then its value.
    bool fitsInt64 = false;
    int64_t integer = 0;
    // A real's value; an integer's nearest double; a binary date's seconds from 2001-01-01T00:00:00Z
    // (an XML date's are in its text).
    double real = 0;

    // The element name a configuration line uses: "integer", "real", "date", "uid", "null".
    const char* element() const;
};

// A string value. Its text is decoded when first asked for: a handler that keeps one value for
// each binary object decodes a string that many places refer to once.
class PropertyListString
{
public:
    virtual const std::string& text() const = 0;

protected:
    ~PropertyListString() {}
};

// A data value. Nothing of it is decoded or encoded until a handler asks, and a binary object's
// bytes and text are each made at most once in a read, however many places refer to it: a small
// file may give one large data object to every item of an array, and most handlers leave data
// out. What bytes() and text() return stays valid until readPropertyList returns, so a handler
// that keeps one value for each object (see PropertyListHandler) copies it once.
class PropertyListData
{
public:
    // The number of bytes, known without decoding them (in XML, from the text's length).
    virtual uint64_t size() const = 0;
    // The bytes; NULL when an XML <data> text is not base64 (the binary form's always are).
    virtual const std::string* bytes() const = 0;
    // The base64 text: the XML form's own text with its blanks left out; a binary object's
    // bytes encoded, padded with "=" to whole groups of four.
    virtual const std::string& text() const = 0;

protected:
    ~PropertyListData() {}
};

// Receives the values of a property list in the file's order. Each call returns false to stop
// the reading, after refuse() said why. `object` is the binary object a value comes from: every
// value with the same object is the same value. In XML, false and true are the objects 0 and 1
// (a list of many booleans then holds two values, not one for each), and every other value is
// kUnsharedObject.
class PropertyListHandler
{
public:
    virtual ~PropertyListHandler() {}

    // How many objects the list numbers its values from, before the first value: a binary
    // list's count, 2 in XML.
    virtual void objectCount(uint64_t count) { (void)count; }
    // `entries` and `items` are exact in the binary form, 0 in XML, where they are not known yet.
    virtual bool beginDictionary(uint64_t entries) = 0;
    // The key of the value that follows; every dictionary entry is a key, then its value.
    virtual bool key(const std::string& key) = 0;
    virtual bool endDictionary() = 0;
    virtual bool beginArray(uint64_t items) = 0;
    virtual bool endArray() = 0;
    virtual bool string(const PropertyListString& value, uint64_t object) = 0;
    virtual bool boolean(bool value, uint64_t object) = 0;
    virtual bool scalar(const PropertyListScalar& value, uint64_t object) = 0;
    // A handler that keeps no data (as the engine's containers keep none) need not override it:
    // the value is then never decoded nor encoded.
    virtual bool data(const PropertyListData& value, uint64_t object)
    {
        (void)value;
        (void)object;
        return true;
    }

    const std::string& refusal() const { return m_refusal; }
    // The bytes the read has counted against its memory budget so far: the list's bytes, the
    // reader's own tables, the engine's containers and what the handler kept beside them.
    uint64_t counted() const { return m_counted; }

protected:
    bool refuse(const std::string& why)
    {
        m_refusal = why;
        return false;
    }

    // Counts memory the handler takes beside the engine's containers (copies, records of its
    // own) against the same budget as the reader's count of the values; false, after refuse()
    // said why, once the two together are past it. A binary list's containers are counted
    // whole before the first value reaches the handler.
    bool keep(uint64_t bytes);

private:
    friend struct plist_reading::Tally;
    std::string m_refusal;
    uint64_t m_budget = UINT64_MAX;
    uint64_t m_counted = 0;
};

// How a read ended.
struct PropertyListOutcome
{
    // kNoMemory: the process ran out of memory during the read (the handler's containers
    // included); nothing of the list is kept and the process goes on. kWrongTop: the top value
    // (or its absence) is not of the kind asked for; nothing under it was read.
    enum Result { kRead, kDamaged, kPastBound, kRefusedByHandler, kNoMemory, kWrongTop };
    Result result = kRead;
    std::string why; // for all but kRead: "it nests deeper than 512 levels", ...
};

// Reads property-list bytes ("bplist00" binary or XML) into the handler; `top` is the kind of
// value taken at the top (kWrongTop, "it holds no dictionary at its top", for another). A
// std::bad_alloc thrown by the handler ends the read as kNoMemory; the handler is then left to
// be destroyed.
PropertyListOutcome readPropertyList(const char* bytes, size_t size, PropertyListHandler& handler,
                                     PropertyListTop top = PropertyListTop::kAnyValue);

// The text a property-list real becomes: whole numbers below 1e15 without an exponent, others in
// the shortest form that reads back as the same double.
std::string propertyListRealText(double value);
// A date, given as seconds since 2001-01-01T00:00:00Z, in the XML form's ISO 8601 (whole
// seconds, rounded down); outside the years 1 to 9999, or with no time at all, as
// "<seconds> seconds from 2001-01-01T00:00:00Z".
std::string propertyListDateText(double seconds);

} // namespace platform
} // namespace fennec

#endif
