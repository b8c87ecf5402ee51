// The tree of a whole property list, read through the one reader, and its two encoders. An
// encoding is kept only once it has been read back and found equal to what was to be written.
#include "platform_linux/plist/PropertyListTree.h"

#include "platform_linux/network/WebSocketFrames.h"
#include "platform_linux/plist/PropertyListReading.h"
#include "support/base64.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace fennec {
namespace platform {

namespace {

// The days from 1970-01-01 to 2001-01-01 are 31 years of 365 plus 8 leap days, 11323 in all, and
// 11323 * 86400 gives this number. Dates in the tree count from 2001, so the 1970 day count has to
// be shifted by it.
const double kSecondsFrom1970To2001 = 978307200;

// ---- reading ---------------------------------------------------------------------------------

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March, so January and February belong to the year before. That puts
    // the leap day at the end of a year, where it moves no later month.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is first lowered by 399 to round down:
    // year -1 gives era -1, not 0, and yearOfEra stays within 0 to 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // March is month 0 here and February month 11. The fraction gives the days before a month:
    // April, month 1, gives (153 + 2) / 5 = 31, and May gives 308 / 5 = 61.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2001-01-01 the year becomes 2000, era 5, day 306 of the era: 730485 + 306 - 719468 =
    // 11323.
    return era * 146097 + dayOfEra - 719468;
}

// Reads up to count characters as a decimal number, stopping at the end of the text. It does not
// check that they are digits, so the caller must pass a text whose form is already known.
int digitsAt(const std::string& text, size_t at, size_t count)
{
    int number = 0;
    for (size_t i = at; i < at + count && i < text.size(); ++i) {
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

// An XML date the reader found well formed ("YYYY-MM-DD", then optionally "THH", ":MM", ":SS",
// then "Z"), as seconds from 2001; the parts left out are zero.
double xmlDateSeconds(const std::string& text)
{
    const int64_t days = daysFromCivil(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    int64_t seconds = 0;
    // Each time part is looked for only when the one before it is there, and the size is tested
    // before the character is read. "2001-01-01T01:02:03Z" gives 3600 + 120 + 3 = 3723, while a
    // plain "2001-01-01" gives 0.
    if (text.size() > 10 && text[10] == 'T') {
        seconds += 3600 * digitsAt(text, 11, 2);
        if (text.size() > 13 && text[13] == ':') {
            seconds += 60 * digitsAt(text, 14, 2);
            if (text.size() > 16 && text[16] == ':') {
                seconds += digitsAt(text, 17, 2);
            }
        }
    }
    return static_cast<double>(days * 86400 + seconds) - kSecondsFrom1970To2001;
}

// Builds the tree as the reader hands the values over. Open containers are reached through
// pointers to the last item of their parent, which stays in place while they are open: nothing
// is added to a parent before its open child ends. A binary object's text is made and counted
// once, and every place that refers to the object holds it: a small file may give one large
// string to each of many keys.
class TreeBuilder : public PropertyListHandler
{
public:
    // recordPerTopEntry is a number of bytes the caller wants counted for each key of the
    // outermost dictionary, on top of what the tree itself takes. top must outlive the builder,
    // which writes the tree straight into it.
    TreeBuilder(bool binary, PropertyListValue* top, uint64_t recordPerTopEntry)
        : m_binary(binary)
        , m_top(top)
        , m_recordPerTopEntry(recordPerTopEntry)
    {
    }

    // Has to arrive before the first text of a binary list, because madeText sizes its table by
    // it. While it is 0 no object number lies below it, and every text is made for its own place.
    void objectCount(uint64_t count) override { m_objectCount = count; }

    bool beginDictionary(uint64_t entries) override { return open(PropertyListValue::kDictionary, entries); }
    bool beginArray(uint64_t items) override { return open(PropertyListValue::kArray, items); }

    bool endDictionary() override
    {
        // Repeated keys can only be settled once all entries are in. It also has to happen before
        // the pop, while the open entry still points to the dictionary.
        keepLastOfEachKey(m_open.back().value);
        m_open.pop_back();
        return true;
    }

    bool endArray() override
    {
        m_open.pop_back();
        return true;
    }

    bool key(const std::string& key) override
    {
        // The reader pairs every key with one value; the tree relies on it, so it is checked.
        if (m_open.empty() || m_open.back().value->kind != PropertyListValue::kDictionary ||
            m_open.back().value->keys.size() != m_open.back().value->items.size()) {
            return refuse("a key stands outside a dictionary's entries");
        }
        std::vector<std::string>& keys = m_open.back().value->keys;
        // A slot counted when the dictionary opened is not counted again. With 3 paid slots the
        // first three keys cost only their text, and a fourth would add the string's own size.
        const uint64_t slot = keys.size() < m_open.back().paidSlots ? 0 : sizeof(std::string);
        // One open container means that this key belongs to the top dictionary, since the checks
        // above have shown the innermost container to be a dictionary.
        const uint64_t record = m_open.size() == 1 ? m_recordPerTopEntry : 0;
        // The memory is counted before the key is copied, so a refused key is never added and keys
        // and items stay paired.
        if (!keep(slot + textCopy(key.size()) + record)) {
            return false;
        }
        keys.push_back(key);
        return true;
    }

    bool string(const PropertyListString& value, uint64_t object) override
    {
        PropertyListValue kept = PropertyListValue::ofKind(PropertyListValue::kString);
        // The text is attached before the value is placed, as place moves the value into the tree.
        // When either step refuses, the reader gets false.
        return holdText(object, value.text(), &kept) && place(std::move(kept)) != nullptr;
    }

    bool boolean(bool value, uint64_t) override { return place(PropertyListValue::makeBoolean(value)) != nullptr; }

    bool scalar(const PropertyListScalar& value, uint64_t object) override
    {
        // A number or date that the reader could not make sense of ends the read here, with the
        // written text quoted in printable form. No such value gets into the tree.
        if (!value.reads) {
            return refuse(std::string("its <") + value.element() + "> '" + printableForLog(value.written) +
                          "' does not read");
        }
        PropertyListValue kept;
        switch (value.kind) {
        case PropertyListScalar::kInteger:
            // The decimal text is the integer's real value, and it alone is compared and encoded.
            // The 64-bit number beside it is for callers and means something only when fitsInt64
            // is set.
            kept.kind = PropertyListValue::kInteger;
            if (!holdText(object, value.decimal, &kept)) {
                return false;
            }
            kept.fitsInt64 = value.fitsInt64;
            kept.integer = value.integer;
            break;
        case PropertyListScalar::kReal:
            kept = PropertyListValue::makeReal(value.real);
            break;
        case PropertyListScalar::kDate:
            kept.kind = PropertyListValue::kDate;
            // A binary date is already a number of seconds, fraction included, and is taken as it
            // is. An XML date is worked out again from its text, so both end as seconds from 2001.
            kept.real = m_binary ? value.real : xmlDateSeconds(value.written);
            break;
        case PropertyListScalar::kUid:
            kept.kind = PropertyListValue::kUid;
            if (!holdText(object, value.written, &kept)) {
                return false;
            }
            break;
        case PropertyListScalar::kNull:
            kept.kind = PropertyListValue::kNull;
            break;
        }
        return place(std::move(kept)) != nullptr;
    }

    bool data(const PropertyListData& value, uint64_t object) override
    {
        // A null pointer means that the text did not decode, which differs from data that is
        // merely empty: an empty string of bytes goes on to holdText and is kept.
        const std::string* bytes = value.bytes();
        if (bytes == nullptr) {
            return refuse("its data '" + printableForLog(value.text()) + "' is not base64");
        }
        PropertyListValue kept = PropertyListValue::ofKind(PropertyListValue::kData);
        return holdText(object, *bytes, &kept) && place(std::move(kept)) != nullptr;
    }

private:
    // The heap a copy of a text of `length` bytes takes beyond its string's own room.
    static uint64_t textCopy(uint64_t length)
    {
        // The cost of an empty string stands for the string object itself, which is counted as a
        // slot of the keys. Taking it off leaves only the characters' share.
        return plist_reading::ValueCost::string(length) - plist_reading::ValueCost::string(0);
    }

    // Gives value the text of object, counting it only where it is made: for an object seen
    // before, the text it was given then.
    bool holdText(uint64_t object, const std::string& text, PropertyListValue* value)
    {
        // madeText points made at the object's slot in the table, or leaves it null when the value
        // belongs to no object. The pointer stays good because the table is sized once and never
        // grows.
        std::shared_ptr<const std::string>* made = nullptr;
        if (!madeText(object, &made)) {
            return false;
        }
        // A later use of the object takes a share of the first text and counts nothing. A string
        // of 1 MB under 1000 keys is thus held and counted once.
        if (made != nullptr && *made != nullptr) {
            value->shareText(*made);
            return true;
        }
        // An empty text is kept as no text at all, so there is nothing to count. Its slot stays
        // null, and every further use of the object ends here again at no cost.
        if (text.empty()) {
            return true;
        }
        // One allocation holds the count and the string, no larger than the engine's string.
        if (!keep(plist_reading::ValueCost::string(text.size()))) {
            return false;
        }
        // The value makes the shared string, and the table then takes a share of it. The builder's
        // shares go when it is destroyed, so a text used at one place is afterwards held by that
        // value alone.
        value->setText(text);
        if (made != nullptr) {
            *made = value->sharedText();
        }
        return true;
    }

    // Where the text of a binary object is kept for the places that refer to it after the
    // first; *made stays null for a value of no object (XML). The table is one slot for each
    // object, taken at the first text.
    bool madeText(uint64_t object, std::shared_ptr<const std::string>** made)
    {
        // Nothing is shared for a value without an object number or with one outside the announced
        // count, so the index below stays within the table.
        if (object == kUnsharedObject || object >= m_objectCount) {
            return true;
        }
        // The table's cost is counted before it is allocated. Since object is below m_objectCount
        // the count is at least 1, so the table is not empty afterwards and this runs once.
        if (m_texts.empty()) {
            if (!keep(m_objectCount * sizeof(m_texts[0]))) {
                return false;
            }
            m_texts.resize(static_cast<size_t>(m_objectCount));
        }
        *made = &m_texts[static_cast<size_t>(object)];
        return true;
    }

    // Moves a value to its place, either the top or the end of the innermost open container, and
    // returns where it now stands. Null means that the read was refused. The pointer holds until
    // the parent gets another item, which is what open relies on.
    PropertyListValue* place(PropertyListValue&& value)
    {
        if (m_open.empty()) {
            if (!keep(sizeof(PropertyListValue))) {
                return nullptr;
            }
            *m_top = std::move(value);
            return m_top;
        }
        PropertyListValue* parent = m_open.back().value;
        // A dictionary takes a value only when its keys are exactly one ahead, for instance 3 keys
        // and 2 items. This keeps keys[i] and items[i] together, and key checks the other half of
        // the rule.
        if (parent->kind == PropertyListValue::kDictionary && parent->keys.size() != parent->items.size() + 1) {
            refuse("a value in a dictionary has no key");
            return nullptr;
        }
        // Slots paid for at the opening are free here. A container that opened with a count of 0
        // pays for its items one at a time instead.
        if (parent->items.size() >= m_open.back().paidSlots && !keep(sizeof(PropertyListValue))) {
            return nullptr;
        }
        parent->items.push_back(std::move(value));
        return &parent->items.back();
    }

    // A binary container's count is exact: its slots are taken and counted whole as it opens,
    // where slots added one by one would take up to three times as much while they grow.
    bool open(PropertyListValue::Kind kind, uint64_t slots)
    {
        // The container goes into its parent while still empty and is filled in place, so its
        // contents are never moved from a temporary.
        PropertyListValue* placed = place(PropertyListValue::ofKind(kind));
        if (placed == nullptr) {
            return false;
        }
        const uint64_t slot = sizeof(PropertyListValue) + (kind == PropertyListValue::kDictionary ? sizeof(std::string) : 0);
        // The bound comes before the multiplication and the reserve, so a huge count written in
        // the bytes can neither overflow the cost nor ask for that much memory.
        if (slots > kPropertyListMostValues) {
            return refuse(plist_reading::tooManyValues());
        }
        if (slots > 0) {
            if (!keep(slots * slot)) {
                return false;
            }
            // With the room reserved, adding up to that many items moves nothing, so the memory
            // really taken matches what was counted.
            placed->items.reserve(static_cast<size_t>(slots));
            if (kind == PropertyListValue::kDictionary) {
                placed->keys.reserve(static_cast<size_t>(slots));
            }
        }
        // Only a container whose slots were all granted becomes the innermost one. Its paidSlots
        // tells key and place how many entries they need not count.
        m_open.push_back(Open{ placed, slots });
        return true;
    }

    // A key written twice stands where it first stood, with its last value, as plistlib reads it.
    // Equal keys are found by sorting their places, without a copy of a key.
    static void keepLastOfEachKey(PropertyListValue* dict)
    {
        // Places in keys are used as places in items, so each key must have its item by now. For
        // keys a, b, a with values 1, 2, 3 the result is a = 3, b = 2.
        const std::vector<std::string>& keys = dict->keys;
        if (keys.size() < 2) {
            return;
        }
        std::vector<uint32_t> order(keys.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<uint32_t>(i);
        }
        // Equal keys stand together, each run in the order of its places.
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            const int compared = keys[a].compare(keys[b]);
            return compared < 0 || (compared == 0 && a < b);
        });
        // After sorting, equal keys are neighbours, so comparing each with the one before finds
        // any repeat. Most dictionaries have none, and they return without being touched.
        bool twice = false;
        for (size_t i = 1; i < order.size() && !twice; ++i) {
            twice = keys[order[i]] == keys[order[i - 1]];
        }
        if (!twice) {
            return;
        }
        // The place of the value each place keeps; a later spelling of a key keeps none.
        const uint32_t kNone = UINT32_MAX;
        std::vector<uint32_t> valueAt(order.size(), kNone);
        // Each pass takes one run of equal keys, from run up to end. The first place in the run
        // keeps the key and gets the value of the last: order 0, 2, 1 for a, b, a gives valueAt 2,
        // 1, none.
        for (size_t run = 0, end = 0; run < order.size(); run = end) {
            for (end = run + 1; end < order.size() && keys[order[end]] == keys[order[run]]; ++end) {
            }
            valueAt[order[run]] = order[end - 1];
        }
        std::vector<std::string> kept;
        std::vector<PropertyListValue> items;
        // Going through the places in their written order keeps the dictionary's order. Each value
        // belongs to one run only, so none is moved twice.
        for (size_t i = 0; i < valueAt.size(); ++i) {
            if (valueAt[i] != kNone) {
                kept.push_back(std::move(dict->keys[i]));
                items.push_back(std::move(dict->items[valueAt[i]]));
            }
        }
        dict->keys.swap(kept);
        dict->items.swap(items);
    }

    // An open container, and how many of its slots were counted as it opened.
    struct Open
    {
        // Points into the items of the parent, or to the top value, and owns nothing.
        PropertyListValue* value;
        uint64_t paidSlots;
    };

    const bool m_binary;
    PropertyListValue* m_top;
    const uint64_t m_recordPerTopEntry;
    // The innermost open container is last. Empty means that the next value is the top one.
    std::vector<Open> m_open;
    uint64_t m_objectCount = 0;
    std::vector<std::shared_ptr<const std::string>> m_texts; // by object, once made
};

// ---- numbers -------------------------------------------------------------------------------

using Int128 = __int128;
using UInt128 = unsigned __int128;

// Decimal digits with an optional "-" as a 128-bit magnitude; false past 128 bits.
bool decimalMagnitude(const std::string& text, bool* negative, UInt128* magnitude)
{
    *negative = !text.empty() && text[0] == '-';
    // An empty text and a lone "-" both leave no digits and are turned down. A leading "+" fails
    // later as a character that is no digit.
    const size_t first = *negative ? 1 : 0;
    if (first >= text.size()) {
        return false;
    }
    const UInt128 kMost = ~UInt128(0);
    UInt128 value = 0;
    for (size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests whether value * 10 + digit would pass 128 bits before computing it, since unsigned
        // arithmetic would wrap without a sign of it.
        if (value > (kMost - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    *magnitude = value;
    return true;
}

// Writes the lowest width bytes, highest first: 300 in 2 bytes is 01 2C. Bytes above the width are
// dropped, so the caller has to choose a width that holds the value.
void appendBigEndian(std::string* bytes, UInt128 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        bytes->push_back(static_cast<char>(static_cast<unsigned char>(value >> (8 * i))));
    }
}

void appendDouble(std::string* bytes, double value)
{
    uint64_t bits = 0;
    // Copying the bytes gives the double's exact bits without breaking the aliasing rules. The
    // shifts in appendBigEndian then make the order independent of the machine's own.
    std::memcpy(&bits, &value, sizeof(bits));
    appendBigEndian(bytes, bits, 8);
}

// The code points of UTF-8 text already found valid.
std::vector<uint32_t> codePoints(const std::string& text)
{
    std::vector<uint32_t> points;
    points.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length, and the following bytes are read without a bounds check,
        // which is why the text must be valid. E2 82 AC has length 3 and gives 2, then 0x82, then
        // 0x20AC.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t point = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        for (int k = 1; k < length; ++k) {
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        points.push_back(point);
        i += static_cast<size_t>(length);
    }
    return points;
}

std::string notUtf8(const char* what, const std::string& text)
{
    return std::string(what) + " '" + printableForLog(text) + "' is not UTF-8 text";
}

// ---- the binary form -----------------------------------------------------------------------

class BinaryEncoder
{
public:
    // Works in two passes: collect numbers every object, then write puts them out in that order.
    // The reference width depends on the number of objects, so no container can be written before
    // all are known. bytes changes only on success.
    bool encode(const PropertyListValue& top, std::string* bytes, std::string* why)
    {
        m_why = why;
        if (collect(&top, nullptr) == kFailed) {
            return false;
        }
        const uint64_t count = m_objects.size();
        // The top value is always an object, so count is at least 1. References go up to count -
        // 1, so 256 objects still fit in one byte each.
        const int refWidth = widthOf(count - 1);
        std::string out = "bplist00";
        std::vector<uint64_t> offsets;
        offsets.reserve(m_objects.size());
        for (const Object& object : m_objects) {
            offsets.push_back(out.size());
            if (!write(object, refWidth, &out)) {
                return false;
            }
        }
        const uint64_t table = out.size();
        // The table starts after every object, so a width that holds its own position holds each
        // offset too.
        const int offsetWidth = widthOf(table);
        for (uint64_t offset : offsets) {
            appendBigEndian(&out, offset, offsetWidth);
        }
        // The trailer: five unused bytes, the sort version, both widths, the object count, the
        // top object and where the offset table starts.
        out.append(6, '\0');
        out.push_back(static_cast<char>(offsetWidth));
        out.push_back(static_cast<char>(refWidth));
        appendBigEndian(&out, count, 8);
        // The top object is number 0, because collect gives a value its number before those of its
        // contents.
        appendBigEndian(&out, 0, 8);
        appendBigEndian(&out, table, 8);
        bytes->swap(out);
        return true;
    }

private:
    static const uint64_t kFailed = UINT64_MAX;

    // One object of the list: a value, or a dictionary's key; a container with the numbers of
    // what it holds (a dictionary's keys, then its values).
    struct Object
    {
        // Either value or key is set and the other is null; write tells them apart by key. Both
        // point into the tree being encoded, which must stay unchanged until encode returns.
        const PropertyListValue* value;
        const std::string* key;
        std::vector<uint64_t> references;
    };

    static int widthOf(uint64_t largest)
    {
        return largest <= 0xFF ? 1 : largest <= 0xFFFF ? 2 : largest <= 0xFFFFFFFFull ? 4 : 8;
    }

    bool fail(const std::string& why)
    {
        *m_why = why;
        return false;
    }

    // Numbers the value's objects in the order they are written, the value's own first; the
    // count stays within what a reader takes, so that a shared structure cannot make it explode.
    // Values of one kind that hold one text are one object, as they were in the list they were
    // read from: a text held at many places is written once. A text that one value alone holds
    // is not looked for.
    uint64_t collect(const PropertyListValue* value, const std::string* key)
    {
        // Keys are plain strings in the tree and are never looked up, so a key written in two
        // dictionaries becomes two objects.
        const std::string* shared =
            key != nullptr || value->sharedText().use_count() < 2 ? nullptr : value->sharedText().get();
        if (shared != nullptr) {
            const auto found = m_textObjects.find(shared);
            // The kind has to match as well, since the same text may be held by a string and by a
            // data value, which need different markers.
            if (found != m_textObjects.end() && m_objects[found->second].value->kind == value->kind) {
                return found->second;
            }
        }
        // A dictionary entry takes two objects, its key and its value, hence twice the bound on
        // values and one more.
        if (m_objects.size() >= 2 * kPropertyListMostValues + 1) {
            fail(plist_reading::tooManyValues());
            return kFailed;
        }
        const uint64_t number = m_objects.size();
        m_objects.push_back(Object{ value, key, {} });
        if (shared != nullptr) {
            // An entry already there for this text is left as it is. If it belongs to another
            // kind, this value still gets an object of its own.
            m_textObjects.emplace(shared, number);
        }
        if (key != nullptr || (value->kind != PropertyListValue::kArray && value->kind != PropertyListValue::kDictionary)) {
            return number;
        }
        // The numbers are gathered apart because the recursion adds to m_objects and may move its
        // elements. A reference to this object's own list would dangle, so it is found again by
        // number at the end.
        std::vector<uint64_t> references;
        references.reserve(value->keys.size() + value->items.size());
        for (const std::string& itemKey : value->keys) {
            references.push_back(collect(nullptr, &itemKey));
            if (references.back() == kFailed) {
                return kFailed;
            }
        }
        for (const PropertyListValue& item : value->items) {
            references.push_back(collect(&item, nullptr));
            if (references.back() == kFailed) {
                return kFailed;
            }
        }
        m_objects[number].references.swap(references);
        return number;
    }

    static void marker(std::string* out, unsigned char kind, uint64_t count)
    {
        // The low four bits hold a count up to 14. From 15 on they are all set, and the count
        // follows as an integer object: 20 ASCII characters begin with 5F 10 14.
        if (count < 15) {
            out->push_back(static_cast<char>(kind << 4 | count));
            return;
        }
        out->push_back(static_cast<char>(kind << 4 | 0x0F));
        const int width = widthOf(count);
        out->push_back(static_cast<char>(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
        appendBigEndian(out, count, width);
    }

    bool writeString(const std::string& text, const char* what, std::string* out)
    {
        if (invalidUtf8At(text) != std::string::npos) {
            return fail(notUtf8(what, text));
        }
        bool ascii = true;
        for (char c : text) {
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        // ASCII text takes one byte a character and its marker counts bytes. A single character
        // beyond ASCII turns the whole string into UTF-16.
        if (ascii) {
            marker(out, 0x5, text.size());
            out->append(text);
            return true;
        }
        std::vector<uint16_t> units;
        for (uint32_t point : codePoints(text)) {
            if (point < 0x10000) {
                units.push_back(static_cast<uint16_t>(point));
            } else {
                // A point past 0xFFFF becomes two surrogates of ten bits each. U+1F600 leaves
                // 0xF600, whose halves 0x3D and 0x200 give D83D and DE00.
                units.push_back(static_cast<uint16_t>(0xD800 + ((point - 0x10000) >> 10)));
                units.push_back(static_cast<uint16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
            }
        }
        // The count is of 16-bit units, not of characters or bytes, so a point written as two
        // surrogates counts as 2.
        marker(out, 0x6, units.size());
        for (uint16_t unit : units) {
            appendBigEndian(out, unit, 2);
        }
        return true;
    }

    // Widths as readers take them: 1, 2 and 4 bytes unsigned, 8 and 16 two's complement.
    bool writeInteger(const PropertyListValue& value, std::string* out)
    {
        bool negative = false;
        UInt128 magnitude = 0;
        // The signed 128-bit range reaches one further below zero than above it: 2^127 is allowed
        // as a negative magnitude, but only 2^127 - 1 as a positive one.
        if (!decimalMagnitude(value.text(), &negative, &magnitude) ||
            magnitude > (negative ? UInt128(1) << 127 : (UInt128(1) << 127) - 1)) {
            return fail("the integer " + printableForLog(value.text()) + " is past 128 bits");
        }
        // Negative numbers need a signed width, so -1 takes 8 bytes of FF. A positive number past
        // INT64_MAX takes 16, because 8 bytes would read back as negative.
        if (negative || magnitude > UInt128(INT64_MAX)) {
            const bool fits64 = negative && magnitude <= UInt128(1) << 63;
            // Subtracting from zero in unsigned arithmetic gives the two's complement form. Its
            // lowest 8 bytes are the 64-bit form too, so the same bits serve both widths.
            const UInt128 bits = negative ? UInt128(0) - magnitude : magnitude;
            out->push_back(static_cast<char>(fits64 ? 0x13 : 0x14));
            appendBigEndian(out, bits, fits64 ? 8 : 16);
            return true;
        }
        // What is left lies between 0 and INT64_MAX and takes the smallest unsigned width: 200 is
        // 10 C8. In 8 bytes the sign bit is clear.
        const int width = magnitude <= 0xFF ? 1 : magnitude <= 0xFFFF ? 2 : magnitude <= 0xFFFFFFFFu ? 4 : 8;
        out->push_back(static_cast<char>(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
        appendBigEndian(out, magnitude, width);
        return true;
    }

    bool writeUid(const PropertyListValue& value, std::string* out)
    {
        bool negative = false;
        UInt128 number = 0;
        if (!decimalMagnitude(value.text(), &negative, &number) || negative) {
            return fail("the UID " + printableForLog(value.text()) + " is past 128 bits");
        }
        const int width = number <= 0xFF ? 1 : number <= 0xFFFF ? 2 : number <= 0xFFFFFFFFu ? 4
                          : number <= UINT64_MAX                    ? 8
                                                                    : 16;
        // A UID's marker holds the number of bytes less one, not a power of two as an integer's
        // does: 300 is written as 81 01 2C. UIDs have no sign, so 8 bytes hold all values up to
        // UINT64_MAX.
        out->push_back(static_cast<char>(0x80 | (width - 1)));
        appendBigEndian(out, number, width);
        return true;
    }

    bool write(const Object& object, int refWidth, std::string* out)
    {
        if (object.key != nullptr) {
            return writeString(*object.key, "the key", out);
        }
        const PropertyListValue& value = *object.value;
        switch (value.kind) {
        case PropertyListValue::kString:
            return writeString(value.text(), "the string", out);
        case PropertyListValue::kInteger:
            return writeInteger(value, out);
        case PropertyListValue::kReal:
            out->push_back(0x23);
            appendDouble(out, value.real);
            return true;
        case PropertyListValue::kDate:
            out->push_back(0x33);
            appendDouble(out, value.real);
            return true;
        case PropertyListValue::kBoolean:
            out->push_back(value.integer != 0 ? 0x09 : 0x08);
            return true;
        case PropertyListValue::kNull:
            out->push_back(0x00);
            return true;
        case PropertyListValue::kData:
            marker(out, 0x4, value.text().size());
            out->append(value.text());
            return true;
        case PropertyListValue::kUid:
            return writeUid(value, out);
        case PropertyListValue::kArray:
        case PropertyListValue::kDictionary:
            // The marker counts entries, while a dictionary has two references for each: D2 is
            // followed by two key references and then two value references.
            marker(out, value.kind == PropertyListValue::kArray ? 0xA : 0xD, value.items.size());
            for (uint64_t reference : object.references) {
                appendBigEndian(out, reference, refWidth);
            }
            return true;
        }
        return fail("a value of no known kind");
    }

    std::vector<Object> m_objects;
    // The object written for each text, by the text held.
    std::unordered_map<const std::string*, uint64_t> m_textObjects;
    std::string* m_why = nullptr;
};

// ---- the XML form --------------------------------------------------------------------------

class XmlEncoder
{
public:
    bool encode(const PropertyListValue& top, std::string* bytes, std::string* why)
    {
        m_why = why;
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n";
        // The text is built apart and handed over only when whole, so a value that the XML form
        // cannot hold leaves bytes as it was.
        if (!write(top, 0, &out)) {
            return false;
        }
        out += "</plist>\n";
        bytes->swap(out);
        return true;
    }

private:
    bool fail(const std::string& why)
    {
        *m_why = why;
        return false;
    }

    // XML 1.0 holds no other control character and neither U+FFFE nor U+FFFF; a carriage return
    // is written as a reference, which a reader keeps, where a raw one would read as a line feed.
    bool appendText(const std::string& text, const char* what, std::string* out)
    {
        if (invalidUtf8At(text) != std::string::npos) {
            return fail(notUtf8(what, text));
        }
        // The whole text is checked before any of it is written, and by code points, since U+FFFE
        // and U+FFFF take several bytes each in UTF-8.
        for (uint32_t point : codePoints(text)) {
            if ((point < 0x20 && point != '\t' && point != '\n' && point != '\r') || point == 0xFFFE || point == 0xFFFF) {
                char code[16];
                snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(point));
                return fail(std::string(what) + " '" + printableForLog(text) + "' holds " + code +
                            ", which the XML form cannot hold");
            }
        }
        // Escaping can go byte by byte, because in UTF-8 every byte of a character beyond ASCII is
        // 0x80 or more and so never equals one of these signs.
        for (char c : text) {
            switch (c) {
            case '&':
                *out += "&amp;";
                break;
            case '<':
                *out += "&lt;";
                break;
            case '>':
                *out += "&gt;";
                break;
            case '\r':
                *out += "&#13;";
                break;
            default:
                out->push_back(c);
            }
        }
        return true;
    }

    // The text is put in as it stands, without escaping, so it must hold no markup characters.
    // Strings and keys go through appendText instead. It returns true so that write can pass the
    // result on.
    bool element(const char* name, const std::string& text, std::string* out)
    {
        *out += std::string("<") + name + ">" + text + "</" + name + ">\n";
        return true;
    }

    bool write(const PropertyListValue& value, int depth, std::string* out)
    {
        out->append(static_cast<size_t>(depth), '\t');
        switch (value.kind) {
        case PropertyListValue::kString:
            *out += "<string>";
            if (!appendText(value.text(), "the string", out)) {
                return false;
            }
            *out += "</string>\n";
            return true;
        case PropertyListValue::kInteger:
            return element("integer", value.text(), out);
        case PropertyListValue::kReal:
            return element("real", propertyListRealText(value.real), out);
        case PropertyListValue::kBoolean:
            *out += value.integer != 0 ? "<true/>\n" : "<false/>\n";
            return true;
        case PropertyListValue::kDate: {
            // The XML form writes whole seconds of the years 1 to 9999.
            const std::string text = propertyListDateText(value.real);
            // A blank in the date's text is taken as the sign of a date outside the years the form
            // can write. A date that is not a number is refused too, as it never equals its own
            // floor.
            if (value.real != std::floor(value.real) || text.find(' ') != std::string::npos) {
                return fail("the date " + text + " has a fraction of a second or lies outside the years 1 to 9999");
            }
            return element("date", text, out);
        }
        case PropertyListValue::kData:
            return element("data",
                           base64Encode(reinterpret_cast<const unsigned char*>(value.text().data()), value.text().size()), out);
        case PropertyListValue::kUid:
        case PropertyListValue::kNull:
            // Refusing here does not end the encoding: encodePropertyList goes on to the other
            // form, which has markers for both kinds.
            return fail(std::string("the XML form holds no ") + (value.kind == PropertyListValue::kUid ? "UID" : "null"));
        case PropertyListValue::kArray:
        case PropertyListValue::kDictionary:
            return writeContainer(value, depth, out);
        }
        return fail("a value of no known kind");
    }

    bool writeContainer(const PropertyListValue& value, int depth, std::string* out)
    {
        const char* name = value.kind == PropertyListValue::kArray ? "array" : "dict";
        if (value.items.empty()) {
            *out += std::string("<") + name + "/>\n";
            return true;
        }
        *out += std::string("<") + name + ">\n";
        // keys[i] belongs to items[i], so each key is written just before its value. write indents
        // the value itself, while the key and the closing tag are indented here.
        for (size_t i = 0; i < value.items.size(); ++i) {
            if (value.kind == PropertyListValue::kDictionary) {
                out->append(static_cast<size_t>(depth + 1), '\t');
                *out += "<key>";
                if (!appendText(value.keys[i], "the key", out)) {
                    return false;
                }
                *out += "</key>\n";
            }
            if (!write(value.items[i], depth + 1, out)) {
                return false;
            }
        }
        out->append(static_cast<size_t>(depth), '\t');
        *out += std::string("</") + name + ">\n";
        return true;
    }

    std::string* m_why = nullptr;
};

bool sameReal(double a, double b)
{
    // Two reals that are not numbers count as equal whatever their bits. Otherwise a list holding
    // one could never pass its read-back, as such a value differs even from itself.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    // Comparing the bits tells 0.0 from -0.0, which == would not, so a sign lost in an encoding is
    // noticed.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Compares two trees. Two long texts found equal are remembered as a pair, so that texts held
// at many places on both sides (a list and what it read back as) are compared once each.
class TreeComparison
{
public:
    bool equal(const PropertyListValue& a, const PropertyListValue& b)
    {
        if (a.kind != b.kind) {
            return false;
        }
        switch (a.kind) {
        case PropertyListValue::kString:
        case PropertyListValue::kInteger:
        case PropertyListValue::kData:
        case PropertyListValue::kUid:
            return sameText(a.text(), b.text());
        case PropertyListValue::kReal:
        case PropertyListValue::kDate:
            return sameReal(a.real, b.real);
        case PropertyListValue::kBoolean:
            return a.integer == b.integer;
        case PropertyListValue::kNull:
            return true;
        case PropertyListValue::kArray:
        case PropertyListValue::kDictionary:
            // Keys are compared in their order, so two dictionaries with the same entries in
            // another order are not equal.
            if (a.keys != b.keys || a.items.size() != b.items.size()) {
                return false;
            }
            for (size_t i = 0; i < a.items.size(); ++i) {
                if (!equal(a.items[i], b.items[i])) {
                    return false;
                }
            }
            return true;
        }
        return false;
    }

private:
    // Shorter texts cost less to compare than to remember.
    static const size_t kRemembered = 256;

    using TextPair = std::pair<const std::string*, const std::string*>;
    struct PairHash
    {
        size_t operator()(const TextPair& pair) const
        {
            return std::hash<const void*>()(pair.first) * 31 + std::hash<const void*>()(pair.second);
        }
    };

    bool sameText(const std::string& x, const std::string& y)
    {
        // Values that share one text are equal without reading it.
        if (&x == &y) {
            return true;
        }
        if (x.size() < kRemembered || x.size() != y.size()) {
            return x == y;
        }
        // The addresses stand for the texts, which holds only while neither tree changes.
        // operator== makes a new comparison for each call, so no address is remembered beyond it.
        const TextPair pair(&x, &y);
        if (m_equalTexts.count(pair) != 0) {
            return true;
        }
        if (x != y) {
            return false;
        }
        // Only equal pairs are worth keeping, since the first difference ends the whole
        // comparison.
        m_equalTexts.insert(pair);
        return true;
    }

    std::unordered_set<TextPair, PairHash> m_equalTexts;
};

} // namespace

PropertyListValue PropertyListValue::makeString(const std::string& text)
{
    PropertyListValue value = ofKind(kString);
    value.setText(text);
    return value;
}

PropertyListValue PropertyListValue::makeInteger(int64_t number)
{
    PropertyListValue value = ofKind(kInteger);
    // The decimal text is set along with the number because the encoders and the comparison go by
    // the text alone. Changing only integer later would not change what is written.
    value.setText(std::to_string(number));
    value.integer = number;
    value.fitsInt64 = true;
    return value;
}

PropertyListValue PropertyListValue::makeReal(double number)
{
    PropertyListValue value = ofKind(kReal);
    value.real = number;
    return value;
}

PropertyListValue PropertyListValue::makeBoolean(bool flag)
{
    PropertyListValue value = ofKind(kBoolean);
    // A boolean has no field of its own: it is held in integer as 1 or 0, and the encoders take
    // anything but 0 as true.
    value.integer = flag ? 1 : 0;
    return value;
}

PropertyListValue PropertyListValue::ofKind(Kind kind)
{
    PropertyListValue value;
    value.kind = kind;
    return value;
}

const std::string& PropertyListValue::text() const
{
    // A value without a text gives this one lasting empty string, so the reference returned is
    // good even then.
    static const std::string kEmpty;
    return m_text != nullptr ? *m_text : kEmpty;
}

void PropertyListValue::setText(std::string text)
{
    // Empty texts are held as null and cost no allocation. The string is const, so no holder can
    // change it for the others that share it.
    m_text = text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text));
}

bool PropertyListValue::operator==(const PropertyListValue& other) const
{
    return TreeComparison().equal(*this, other);
}

const char* PropertyListValue::kindName() const
{
    switch (kind) {
    case kString:
        return "a string";
    case kInteger:
        return fitsInt64 ? "an integer" : "an integer past 64 bits";
    case kReal:
        return "a real";
    case kBoolean:
        return "a boolean";
    case kDate:
        return "a date";
    case kData:
        return "data";
    case kUid:
        return "a UID";
    case kNull:
        return "a null";
    case kArray:
        return "an array";
    case kDictionary:
        return "a dictionary";
    }
    return "a value";
}

PropertyListOutcome readPropertyListTree(const char* bytes, size_t size, PropertyListValue* top,
                                         uint64_t recordPerTopEntry, PropertyListTop taken)
{
    *top = PropertyListValue();
    // The reader is given the bytes unchanged. This test only tells the builder where to take
    // dates from, and the size is checked first so that a short input is not read past its end.
    const bool binary = size >= 8 && std::memcmp(bytes, "bplist00", 8) == 0;
    TreeBuilder builder(binary, top, recordPerTopEntry);
    PropertyListOutcome outcome = readPropertyList(bytes, size, builder, taken);
    // The tree's own refusal for its memory is a bound, not damage in the bytes.
    if (outcome.result == PropertyListOutcome::kRefusedByHandler && builder.counted() > propertyListMemoryBudget(size)) {
        outcome.result = PropertyListOutcome::kPastBound;
    }
    // A failed read may have left a partly built tree in top, so it is emptied and the caller sees
    // either a whole list or an empty value.
    if (outcome.result != PropertyListOutcome::kRead) {
        *top = PropertyListValue();
    }
    return outcome;
}

bool encodePropertyList(const PropertyListValue& top, PropertyListForm preferred, std::string* bytes,
                        PropertyListForm* form, std::string* why, uint64_t recordPerTopEntry)
{
    // The preferred form is tried first and the other only if that fails. A list with a UID asked
    // for as XML therefore comes out as binary, and form tells the caller so.
    const PropertyListForm other = preferred == PropertyListForm::kXml ? PropertyListForm::kBinary : PropertyListForm::kXml;
    std::string reasons[2];
    const PropertyListForm forms[2] = { preferred, other };
    for (int i = 0; i < 2; ++i) {
        std::string encoded;
        const bool held = forms[i] == PropertyListForm::kXml ? XmlEncoder().encode(top, &encoded, &reasons[i])
                                                             : BinaryEncoder().encode(top, &encoded, &reasons[i]);
        if (!held) {
            continue;
        }
        // The encoded bytes go through the same reader as any list, with the same record counted
        // for each top entry. A list too deep or too costly to be read again is thus not handed
        // out.
        PropertyListValue back;
        const PropertyListOutcome outcome =
            readPropertyListTree(encoded.data(), encoded.size(), &back, recordPerTopEntry);
        if (outcome.result != PropertyListOutcome::kRead) {
            reasons[i] = outcome.why;
        } else if (back != top) {
            reasons[i] = "it does not read back as it was written";
        } else {
            bytes->swap(encoded);
            *form = forms[i];
            return true;
        }
    }
    *why = reasons[0] == reasons[1] ? reasons[0]
                                    : reasons[0] + " (the " + (preferred == PropertyListForm::kXml ? "XML" : "binary") +
                                          " form); " + reasons[1] + " (the other form)";
    // Both forms failed: bytes and form are untouched, and why holds one reason when both gave the
    // same, or else both.
    return false;
}

size_t invalidUtf8At(const std::string& text)
{
    // The length of the valid beginning is also the place of the first bad byte. An empty text is
    // valid and gives npos.
    const size_t valid = validUtf8Length(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return valid == text.size() ? std::string::npos : valid;
}

std::string printableForLog(const std::string& text)
{
    const size_t kShown = 64;
    std::string shown;
    size_t at = 0;
    // The limit is tested before each character, so the last one is never cut in half and the
    // result may run a few bytes past kShown.
    for (; at < text.size() && shown.size() < kShown;) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        // A character beyond ASCII is kept only if all its bytes are there and valid. The length
        // guessed from a stray byte may be wrong, but then the check fails and the byte is
        // escaped.
        const bool whole = byte >= 0x80 && at + length <= text.size() &&
                           validUtf8Length(reinterpret_cast<const unsigned char*>(text.data() + at), length) == length;
        if (whole) {
            shown.append(text, at, length);
            at += length;
            continue;
        }
        char escaped[8];
        if (byte == '\r' || byte == '\n' || byte == '\t') {
            shown += byte == '\r' ? "\\r" : byte == '\n' ? "\\n" : "\\t";
        } else if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
            // A backslash is escaped as well, as \x5C, so that an escape in the result cannot be
            // confused with the same characters in the text.
            snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            shown += escaped;
        } else {
            shown.push_back(static_cast<char>(byte));
        }
        // Only one byte is passed over after an escape, so a valid character right behind a bad
        // byte is still shown whole.
        ++at;
    }
    return at < text.size() ? shown + "..." : shown;
}

} // namespace platform
} // namespace fennec
