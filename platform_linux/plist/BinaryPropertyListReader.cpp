// The binary form ("bplist00"): an 8-byte header, the objects, a table of their offsets and a
// 32-byte trailer. Containers refer to objects by number, so one object may stand in many places
// and a forged file may nest or expand without end: the object graph is measured first (nesting,
// cycles, values and engine memory, each object once), and only a list within the bounds is
// handed to the handler.
#include "platform_linux/plist/PropertyListReading.h"

#include "support/base64.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace fennec {
namespace platform {
namespace plist_reading {

namespace {

const uint64_t kHeader = 8;
const size_t kTrailer = 32;

// An object's marker, how many things it counts (entries, items, bytes or UTF-16 units) and where
// what follows the marker and the count starts.
struct Object
{
    unsigned char marker = 0;
    uint64_t count = 0;
    uint64_t body = 0;

    unsigned int kind() const { return marker >> 4; }
    bool isContainer() const { return kind() == 0xA || kind() == 0xD; }
    bool isString() const { return kind() == 0x5 || kind() == 0x6; }
    // References it holds: a dictionary's keys, then its values.
    uint64_t references() const { return kind() == 0xD ? 2 * count : count; }
};

// What the measuring learnt of an object.
struct Measure
{
    enum State : unsigned char { kUnseen, kOpen, kMeasured };
    State state = kUnseen;
    bool isContainer = false;
    bool paid = false;       // a scalar already counted: its one value is shared by every place
    bool holdsZero = false;  // a string with a U+0000
    uint16_t height = 0;     // levels from a container down to its deepest value, itself included
    uint64_t values = 0;     // in a container, itself included, each counted for every place
    uint64_t cost = 0;       // a container's engine memory with the containers in it, counted for
                             // every place; a string's length in UTF-8
};

std::string decimalOf(unsigned __int128 magnitude)
{
    char digits[48];
    char* at = digits + sizeof(digits);
    *--at = '\0';
    do {
        *--at = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return at;
}

class BinaryReader
{
public:
    BinaryReader(const unsigned char* bytes, size_t size, PropertyListHandler& handler, PropertyListTop top)
        : m_bytes(bytes)
        , m_size(size)
        , m_handler(handler)
        , m_budget(propertyListMemoryBudget(size))
        , m_takenTop(top)
    {
    }

    PropertyListOutcome read()
    {
        if (readTrailer() && checkTop() && countTables() && readOffsets() && measure()) {
            m_handler.objectCount(m_count);
            emit();
        }
        return m_outcome;
    }

private:
    bool fail(PropertyListOutcome::Result result, const std::string& why)
    {
        if (m_outcome.result == PropertyListOutcome::kRead) {
            m_outcome.result = result;
            m_outcome.why = why;
        }
        return false;
    }

    bool damaged(const char* why) { return fail(PropertyListOutcome::kDamaged, why); }

    bool handled(bool carryOn)
    {
        return carryOn || fail(PropertyListOutcome::kRefusedByHandler, m_handler.refusal());
    }

    // An unsigned big-endian number of any width; UINT64_MAX for one past 64 bits.
    uint64_t readNumber(uint64_t at, unsigned int width) const
    {
        uint64_t value = 0;
        for (unsigned int i = 0; i < width; ++i) {
            if (i + 8 < width && m_bytes[at + i] != 0) {
                return UINT64_MAX;
            }
            value = value << 8 | m_bytes[at + i];
        }
        return value;
    }

    bool readTrailer()
    {
        if (m_size < kHeader + kTrailer) {
            return damaged("it is too short for its trailer");
        }
        const uint64_t trailer = m_size - kTrailer;
        m_offsetWidth = m_bytes[trailer + 6];
        m_refWidth = m_bytes[trailer + 7];
        m_count = readNumber(trailer + 8, 8);
        m_top = readNumber(trailer + 16, 8);
        m_table = readNumber(trailer + 24, 8);
        if (m_offsetWidth < 1 || m_refWidth < 1) {
            return damaged("its trailer gives offsets or references no width");
        }
        if (m_count == 0) {
            return damaged("its trailer counts no objects");
        }
        if (m_table < kHeader || m_table > trailer || m_count > (trailer - m_table) / m_offsetWidth) {
            return damaged("its offset table lies outside the file");
        }
        if (m_top >= m_count) {
            return damaged("its top object lies outside its offset table");
        }
        // Each object is at least one value where it is used: a table of more objects than a list
        // may hold values numbers objects nothing uses, and what is kept of each while measuring
        // would cost memory for nothing.
        if (m_count > kPropertyListMostValues) {
            return fail(PropertyListOutcome::kPastBound,
                        "it numbers more than " + std::to_string(kPropertyListMostValues) + " objects");
        }
        return true;
    }

    // The top object's kind, from its own offset and marker: nothing else of the list is read or
    // kept before it.
    bool checkTop()
    {
        if (m_takenTop == PropertyListTop::kAnyValue) {
            return true;
        }
        const uint64_t at = offsetOf(m_top);
        Object top;
        if (at == 0 || !readObjectAt(at, &top)) {
            return false;
        }
        const unsigned int kind = m_takenTop == PropertyListTop::kDictionary ? 0xD : 0xA;
        if (top.kind() != kind) {
            m_outcome = wrongTop(m_takenTop);
            return false;
        }
        return true;
    }

    // An entry of the offset table, checked to point into the objects; 0 when it does not.
    uint64_t offsetOf(uint64_t index)
    {
        const uint64_t offset = readNumber(m_table + index * m_offsetWidth, m_offsetWidth);
        if (offset < kHeader || offset >= m_table) {
            damaged("an entry of its offset table points outside its objects");
            return 0;
        }
        return offset;
    }

    // The offsets and measures kept of every object take room in the budget before they are
    // made; what is left is the values'.
    bool countTables()
    {
        const uint64_t tables = m_count * (sizeof(uint64_t) + sizeof(Measure));
        if (!Tally::add(m_handler, tables)) {
            return fail(PropertyListOutcome::kPastBound, tooCostly(m_budget));
        }
        m_room = m_budget - m_handler.counted();
        return true;
    }

    bool readOffsets()
    {
        m_offsets.resize(m_count);
        for (uint64_t i = 0; i < m_count; ++i) {
            m_offsets[i] = offsetOf(i);
            if (m_offsets[i] == 0) {
                return false;
            }
        }
        return true;
    }

    // Reads the count after a marker whose low half is 15: an integer object of 1 to 16 bytes.
    bool readLongCount(uint64_t at, Object* object)
    {
        if (at >= m_table) {
            return damaged("an object runs past the end of the objects");
        }
        const unsigned char marker = m_bytes[at];
        if ((marker >> 4) != 0x1 || (marker & 0x0F) > 4) {
            return damaged("an object's count is not an integer of 1 to 16 bytes");
        }
        const unsigned int width = 1u << (marker & 0x0F);
        if (m_table - at - 1 < width) {
            return damaged("an object runs past the end of the objects");
        }
        // Eight and sixteen bytes are signed: a count has its top bit clear.
        const uint64_t count = readNumber(at + 1, width);
        if (width >= 8 && (count == UINT64_MAX || count >> 63 != 0)) {
            return damaged("an object's count is larger than the file");
        }
        object->count = count;
        object->body = at + 1 + width;
        return true;
    }

    // How many bytes each counted thing takes after the count; 0 for objects without a count.
    unsigned int unitOf(const Object& object) const
    {
        switch (object.kind()) {
        case 0x4:
        case 0x5:
            return 1;
        case 0x6:
            return 2;
        case 0xA:
            return m_refWidth;
        case 0xD:
            return 2 * m_refWidth;
        default:
            return 0;
        }
    }

    // The size of an object without a count, after its marker; 0 for a marker no object has.
    static uint64_t fixedSize(unsigned char marker)
    {
        switch (marker >> 4) {
        case 0x0:
            return marker == 0x00 || marker == 0x08 || marker == 0x09 || marker == 0x0F ? 1 : 0;
        case 0x1:
            return (marker & 0x0F) <= 4 ? 1 + (1u << (marker & 0x0F)) : 0;
        case 0x2:
            return marker == 0x22 ? 5 : marker == 0x23 ? 9 : 0;
        case 0x3:
            return marker == 0x33 ? 9 : 0;
        case 0x8:
            return 1 + (marker & 0x0F) + 1;
        default:
            return 0;
        }
    }

    // The object numbered index, checked to lie whole inside the object area.
    bool readObject(uint64_t index, Object* object) { return readObjectAt(m_offsets[index], object); }

    bool readObjectAt(uint64_t at, Object* object)
    {
        object->marker = m_bytes[at];
        object->count = 0;
        object->body = at + 1;
        const unsigned int unit = unitOf(*object);
        if (unit == 0) {
            const uint64_t size = fixedSize(object->marker);
            if (size == 0) {
                return damaged(object->kind() == 0xC ? "it holds a set, which a property list cannot"
                               : object->kind() == 0x1 ? "it holds an integer wider than 16 bytes"
                                                       : "it holds an object of a kind property lists do not have");
            }
            return size <= m_table - at || damaged("an object runs past the end of the objects");
        }
        if ((object->marker & 0x0F) == 0x0F) {
            if (!readLongCount(at + 1, object)) {
                return false;
            }
        } else {
            object->count = object->marker & 0x0F;
        }
        return object->count <= (m_table - object->body) / unit || damaged("an object runs past the end of the objects");
    }

    uint64_t reference(const Object& container, uint64_t position) const
    {
        return readNumber(container.body + position * m_refWidth, m_refWidth);
    }

    // Checks a string's characters once: ASCII strings hold no byte over 0x7F, UTF-16 ones no lone
    // surrogate. Its UTF-8 length goes in the measure.
    bool checkString(const Object& object, Measure* measure)
    {
        const unsigned char* at = m_bytes + object.body;
        if (object.kind() == 0x5) {
            for (uint64_t i = 0; i < object.count; ++i) {
                if (at[i] > 0x7F) {
                    return damaged("an ASCII string holds a byte over 0x7F");
                }
            }
            measure->holdsZero = std::memchr(at, 0, object.count) != nullptr;
            measure->cost = object.count;
            return true;
        }
        uint64_t length = 0;
        for (uint64_t i = 0; i < object.count; ++i) {
            const unsigned unit = at[2 * i] << 8 | at[2 * i + 1];
            if (unit >= 0xD800 && unit < 0xDC00) {
                const unsigned next = i + 1 < object.count ? (at[2 * i + 2] << 8 | at[2 * i + 3]) : 0;
                if (next < 0xDC00 || next >= 0xE000) {
                    return damaged("a UTF-16 string holds a lone surrogate");
                }
                length += 4;
                ++i;
            } else if (unit >= 0xDC00 && unit < 0xE000) {
                return damaged("a UTF-16 string holds a lone surrogate");
            } else {
                measure->holdsZero = measure->holdsZero || unit == 0;
                length += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
            }
        }
        measure->cost = length;
        return true;
    }

    // The engine memory a scalar's one value takes.
    static uint64_t scalarCost(const Object& object, const Measure& measure)
    {
        switch (object.kind()) {
        case 0x5:
        case 0x6:
            return ValueCost::string(measure.cost);
        case 0x1:
            // An integer's decimal text: up to 20 characters in 8 bytes, 40 in 16.
            return ValueCost::string((object.marker & 0x0F) <= 2 ? 10 : (object.marker & 0x0F) == 3 ? 20 : 40);
        case 0x2:
            return ValueCost::string(24);
        case 0x4:
            return ValueCost::data(object.count);
        case 0x0:
            return object.marker == 0x08 || object.marker == 0x09 ? ValueCost::string(1) : 0;
        default:
            return 0;
        }
    }

    // A container open on the path from the top during the measuring.
    struct Open
    {
        uint64_t index;
        Object object;
        uint64_t next;   // the next reference to measure
        uint64_t cost;
        uint64_t values;
        uint16_t height;
    };

    // What one open container holds so far is already more than a whole list may.
    bool withinBounds(const Open& open)
    {
        if (open.values > kPropertyListMostValues) {
            return fail(PropertyListOutcome::kPastBound, tooManyValues());
        }
        if (saturatingAdd(open.cost, m_sharedCost) > m_room) {
            return fail(PropertyListOutcome::kPastBound, tooCostly(m_budget));
        }
        return true;
    }

    // Measures the value numbered index at depth (the top is at 1) into its parent's totals, or
    // opens it on the path when it is a container not measured yet.
    bool measureValue(uint64_t index, size_t depth, Open* parent)
    {
        if (index >= m_count) {
            return damaged("a reference points to no object");
        }
        Measure& measure = m_measures[index];
        if (measure.state == Measure::kOpen) {
            return damaged("an array or a dictionary holds itself");
        }
        if (measure.state == Measure::kUnseen) {
            Object object;
            if (!readObject(index, &object)) {
                return false;
            }
            if (object.isContainer()) {
                if (depth > static_cast<size_t>(kPropertyListDeepestNesting)) {
                    return fail(PropertyListOutcome::kPastBound, tooDeep());
                }
                measure.state = Measure::kOpen;
                measure.isContainer = true;
                const uint64_t own = object.kind() == 0xA ? ValueCost::array() + object.count * ValueCost::arraySlot()
                                                          : ValueCost::dictionary();
                m_path.push_back(Open{ index, object, 0, own, 1, 1 });
                return withinBounds(m_path.back());
            }
            if (object.isString() && !checkString(object, &measure)) {
                return false;
            }
            measure.state = Measure::kMeasured;
        }
        uint64_t cost = 0;
        uint64_t values = 1;
        uint16_t height = 1;
        if (measure.isContainer) {
            cost = measure.cost;
            values = measure.values;
            height = measure.height;
        } else if (!measure.paid) {
            Object object;
            readObject(index, &object);
            measure.paid = true;
            m_sharedCost = saturatingAdd(m_sharedCost, scalarCost(object, measure));
        }
        if (depth - 1 + height > static_cast<size_t>(kPropertyListDeepestNesting)) {
            return fail(PropertyListOutcome::kPastBound, tooDeep());
        }
        if (parent == nullptr) {
            if (values > kPropertyListMostValues) {
                return fail(PropertyListOutcome::kPastBound, tooManyValues());
            }
            if (saturatingAdd(cost, m_sharedCost) > m_room) {
                return fail(PropertyListOutcome::kPastBound, tooCostly(m_budget));
            }
            // The whole list's values are known now: the handler counts from there.
            Tally::add(m_handler, saturatingAdd(cost, m_sharedCost));
            return true;
        }
        parent->cost = saturatingAdd(parent->cost, cost);
        parent->values = saturatingAdd(parent->values, values);
        parent->height = std::max<uint16_t>(parent->height, height + 1);
        return withinBounds(*parent);
    }

    // A dictionary key: a string without a zero character; its entry is paid for with it.
    bool measureKey(uint64_t index, Open* dictionary)
    {
        if (index >= m_count) {
            return damaged("a reference points to no object");
        }
        Measure& measure = m_measures[index];
        Object object;
        if (!readObject(index, &object)) {
            return false;
        }
        if (!object.isString()) {
            return damaged("a dictionary key is not a string");
        }
        if (measure.state == Measure::kUnseen) {
            if (!checkString(object, &measure)) {
                return false;
            }
            measure.state = Measure::kMeasured;
        }
        if (measure.holdsZero) {
            return damaged("a dictionary key holds a zero character");
        }
        dictionary->cost = saturatingAdd(dictionary->cost, ValueCost::dictionaryEntry(measure.cost));
        return withinBounds(*dictionary);
    }

    // Walks the graph from the top without recursion, each object measured once, each container
    // paid for at every place it stands (the engine builds one for each).
    bool measure()
    {
        m_measures.resize(m_count);
        m_path.reserve(kPropertyListDeepestNesting + 1);
        if (!measureValue(m_top, 1, nullptr)) {
            return false;
        }
        while (!m_path.empty()) {
            Open& open = m_path.back();
            if (open.next == open.object.references()) {
                Measure& measure = m_measures[open.index];
                measure.state = Measure::kMeasured;
                measure.cost = open.cost;
                measure.values = open.values;
                measure.height = open.height;
                const uint64_t index = open.index;
                m_path.pop_back();
                // Measured now, it is added to its parent as any measured container is.
                if (!measureValue(index, m_path.size() + 1, m_path.empty() ? nullptr : &m_path.back())) {
                    return false;
                }
                continue;
            }
            const uint64_t position = open.next++;
            const uint64_t child = reference(open.object, position);
            const bool isKey = open.object.kind() == 0xD && position < open.object.count;
            if (!(isKey ? measureKey(child, &open) : measureValue(child, m_path.size() + 1, &open))) {
                return false;
            }
        }
        return true;
    }

    // A string whose text is decoded when a handler asks for it.
    class BinaryString : public PropertyListString
    {
    public:
        BinaryString(const BinaryReader& reader, const Object& object)
            : m_reader(reader)
            , m_object(object)
        {
        }
        const std::string& text() const override
        {
            m_reader.decodeString(m_object, &m_reader.m_text);
            return m_reader.m_text;
        }

    private:
        const BinaryReader& m_reader;
        const Object& m_object;
    };

    // The UTF-8 text of a string object the measuring checked.
    void decodeString(const Object& object, std::string* text) const
    {
        const unsigned char* at = m_bytes + object.body;
        if (object.kind() == 0x5) {
            text->assign(reinterpret_cast<const char*>(at), object.count);
            return;
        }
        text->clear();
        for (uint64_t i = 0; i < object.count; ++i) {
            unsigned long code = at[2 * i] << 8 | at[2 * i + 1];
            if (code >= 0xD800 && code < 0xDC00) {
                const unsigned long low = at[2 * i + 2] << 8 | at[2 * i + 3];
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
            if (code < 0x80) {
                text->push_back(static_cast<char>(code));
            } else if (code < 0x800) {
                text->push_back(static_cast<char>(0xC0 | code >> 6));
                text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else if (code < 0x10000) {
                text->push_back(static_cast<char>(0xE0 | code >> 12));
                text->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
                text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else {
                text->push_back(static_cast<char>(0xF0 | code >> 18));
                text->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
                text->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
                text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
            }
        }
    }

    // What was made of a data object for a handler, kept until the read ends.
    struct MadeData
    {
        bool haveBytes = false;
        bool haveText = false;
        std::string bytes;
        std::string text;
    };

    // A data object (or a fill, which holds no bytes), made into bytes or text when a handler
    // asks, once for the object.
    class BinaryData : public PropertyListData
    {
    public:
        BinaryData(const BinaryReader& reader, const Object& object, uint64_t index)
            : m_reader(reader)
            , m_object(object)
            , m_index(index)
        {
        }
        uint64_t size() const override { return m_object.count; }
        const std::string* bytes() const override
        {
            MadeData& made = m_reader.m_data[m_index];
            if (!made.haveBytes) {
                made.bytes.assign(reinterpret_cast<const char*>(m_reader.m_bytes + m_object.body), m_object.count);
                made.haveBytes = true;
            }
            return &made.bytes;
        }
        const std::string& text() const override
        {
            MadeData& made = m_reader.m_data[m_index];
            if (!made.haveText) {
                made.text = base64Encode(m_reader.m_bytes + m_object.body, m_object.count);
                made.haveText = true;
            }
            return made.text;
        }

    private:
        const BinaryReader& m_reader;
        const Object& m_object;
        const uint64_t m_index;
    };

    // Integers: 1, 2 and 4 bytes unsigned, 8 and 16 bytes two's complement.
    void readInteger(const Object& object)
    {
        const unsigned int width = 1u << (object.marker & 0x0F);
        const unsigned char* at = m_bytes + object.body;
        unsigned __int128 bits = 0;
        for (unsigned int i = 0; i < width; ++i) {
            bits = bits << 8 | at[i];
        }
        bool negative = false;
        if (width == 8 && (at[0] & 0x80) != 0) {
            negative = true;
            bits = (~bits + 1) & ~uint64_t(0);
        } else if (width == 16 && (at[0] & 0x80) != 0) {
            negative = true;
            bits = ~bits + 1;
        }
        setIntegerValue(negative, decimalOf(bits), &m_scalar);
        m_scalar.written = m_scalar.decimal;
    }

    double readDouble(const Object& object) const
    {
        double value = 0;
        const uint64_t bits = readNumber(object.body, 8);
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    void readScalar(const Object& object)
    {
        m_scalar.reads = true;
        m_scalar.decimal.clear();
        m_scalar.fitsInt64 = false;
        switch (object.kind()) {
        case 0x1:
            readInteger(object);
            return;
        case 0x2:
            if (object.marker == 0x22) {
                float value = 0;
                const uint32_t bits = static_cast<uint32_t>(readNumber(object.body, 4));
                std::memcpy(&value, &bits, sizeof(value));
                setRealValue(value, &m_scalar);
            } else {
                setRealValue(readDouble(object), &m_scalar);
            }
            return;
        case 0x3:
            m_scalar.kind = PropertyListScalar::kDate;
            m_scalar.real = readDouble(object);
            m_scalar.written = propertyListDateText(m_scalar.real);
            return;
        case 0x8: {
            unsigned __int128 value = 0;
            for (unsigned int i = 0; i < (object.marker & 0x0Fu) + 1; ++i) {
                value = value << 8 | m_bytes[object.body + i];
            }
            m_scalar.kind = PropertyListScalar::kUid;
            m_scalar.written = decimalOf(value);
            return;
        }
        default:
            m_scalar.kind = PropertyListScalar::kNull;
            m_scalar.written = "null";
            return;
        }
    }

    // Hands one value to the handler; a container is opened on the path.
    bool emitValue(uint64_t index)
    {
        Object object;
        readObject(index, &object);
        switch (object.kind()) {
        case 0xA:
            m_path.push_back(Open{ index, object, 0, 0, 0, 0 });
            return handled(m_handler.beginArray(object.count));
        case 0xD:
            m_path.push_back(Open{ index, object, 0, 0, 0, 0 });
            return handled(m_handler.beginDictionary(object.count));
        case 0x5:
        case 0x6:
            return handled(m_handler.string(BinaryString(*this, object), index));
        case 0x4:
            return handled(m_handler.data(BinaryData(*this, object, index), index));
        default:
            // Fill reads as empty data, as Python's plistlib reads it.
            if (object.marker == 0x0F) {
                return handled(m_handler.data(BinaryData(*this, object, index), index));
            }
            if (object.marker == 0x08 || object.marker == 0x09) {
                return handled(m_handler.boolean(object.marker == 0x09, index));
            }
            readScalar(object);
            return handled(m_handler.scalar(m_scalar, index));
        }
    }

    void emit()
    {
        if (!emitValue(m_top)) {
            return;
        }
        while (!m_path.empty()) {
            Open& open = m_path.back();
            const bool isDictionary = open.object.kind() == 0xD;
            if (open.next == open.object.count) {
                m_path.pop_back();
                if (!handled(isDictionary ? m_handler.endDictionary() : m_handler.endArray())) {
                    return;
                }
                continue;
            }
            const uint64_t position = open.next++;
            if (isDictionary) {
                Object key;
                readObject(reference(open.object, position), &key);
                decodeString(key, &m_text);
                if (!handled(m_handler.key(m_text))) {
                    return;
                }
            }
            const uint64_t value = reference(open.object, isDictionary ? open.object.count + position : position);
            if (!emitValue(value)) {
                return;
            }
        }
    }

    const unsigned char* m_bytes;
    const size_t m_size;
    PropertyListHandler& m_handler;
    const uint64_t m_budget;
    const PropertyListTop m_takenTop;
    uint64_t m_room = 0; // of the budget, for the values
    PropertyListOutcome m_outcome;
    unsigned int m_offsetWidth = 0;
    unsigned int m_refWidth = 0;
    uint64_t m_count = 0;
    uint64_t m_top = 0;
    uint64_t m_table = 0;
    std::vector<uint64_t> m_offsets;
    std::vector<Measure> m_measures;
    std::vector<Open> m_path; // at most the deepest nesting: pushes never move it
    uint64_t m_sharedCost = 0; // of the scalars, each paid once
    mutable std::string m_text;
    mutable std::unordered_map<uint64_t, MadeData> m_data; // by object, as handlers ask
    PropertyListScalar m_scalar;
};

} // namespace

PropertyListOutcome readBinaryPropertyList(const unsigned char* bytes, size_t size, PropertyListHandler& handler,
                                           PropertyListTop top)
{
    BinaryReader reader(bytes, size, handler, top);
    return reader.read();
}

} // namespace plist_reading
} // namespace platform
} // namespace fennec
