// The XML form, streamed through expat: an explicit stack of open elements, never a recursion as
// deep as the file nests. Elements are read as Python's plistlib reads them: unknown ones (the
// plist element among them) only wrap what they hold, text between values is not read.
#include "platform_linux/plist/PropertyListReading.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace fennec {
namespace platform {
namespace plist_reading {

namespace {

// What an open element is.
enum class Element : unsigned char {
    kOther, // unknown, the plist element included: it only wraps what it holds
    kDictionary,
    kArray,
    kKey,
    kString,
    kInteger,
    kReal,
    kDate,
    kData,
    kTrue,
    kFalse,
};

struct ElementName
{
    const char* name;
    Element element;
};

const ElementName kElements[] = {
    { "dict", Element::kDictionary }, { "array", Element::kArray }, { "key", Element::kKey },
    { "string", Element::kString },   { "integer", Element::kInteger }, { "real", Element::kReal },
    { "date", Element::kDate },       { "data", Element::kData },       { "true", Element::kTrue },
    { "false", Element::kFalse },
};

Element elementNamed(const char* name)
{
    for (const ElementName& known : kElements) {
        if (std::strcmp(name, known.name) == 0) {
            return known.element;
        }
    }
    return Element::kOther;
}

const char* nameOf(Element element)
{
    for (const ElementName& known : kElements) {
        if (known.element == element) {
            return known.name;
        }
    }
    return "";
}

// The objects XML booleans are numbered as: each is one value however often the list holds it.
const uint64_t kFalseObject = 0;
const uint64_t kTrueObject = 1;
const uint64_t kBooleanObjects = 2;

bool holdsText(Element element)
{
    return element != Element::kOther && element != Element::kDictionary && element != Element::kArray;
}

class XmlString : public PropertyListString
{
public:
    explicit XmlString(const std::string& text)
        : m_text(text)
    {
    }
    const std::string& text() const override { return m_text; }

private:
    const std::string& m_text;
};

// A <data> element's text, blanks left out; its bytes decoded when a handler asks.
class XmlData : public PropertyListData
{
public:
    explicit XmlData(const std::string& text)
        : m_text(text)
    {
    }
    uint64_t size() const override
    {
        const size_t last = m_text.find_last_not_of('=');
        return last == std::string::npos ? 0 : (last + 1) * 3 / 4;
    }
    const std::string* bytes() const override
    {
        if (!m_decoded) {
            m_reads = decodeBase64Text(m_text, &m_bytes);
            m_decoded = true;
        }
        return m_reads ? &m_bytes : nullptr;
    }
    const std::string& text() const override { return m_text; }

private:
    const std::string& m_text;
    mutable bool m_decoded = false;
    mutable bool m_reads = false;
    mutable std::string m_bytes;
};

class XmlReader
{
public:
    XmlReader(size_t size, PropertyListHandler& handler, PropertyListTop top)
        : m_handler(handler)
        , m_budget(propertyListMemoryBudget(size))
        , m_top(top)
        , m_parser(XML_ParserCreate(nullptr))
    {
        if (m_parser != nullptr) {
            XML_SetUserData(m_parser, this);
            XML_SetElementHandler(m_parser, onStart, onEnd);
            XML_SetCharacterDataHandler(m_parser, onText);
            XML_SetEntityDeclHandler(m_parser, onEntityDeclaration);
            XML_SetSkippedEntityHandler(m_parser, onSkippedEntity);
        }
    }

    ~XmlReader() { XML_ParserFree(m_parser); }

    PropertyListOutcome read(const char* bytes, size_t size)
    {
        if (m_parser == nullptr) {
            return noMemory();
        }
        // The text of the element being read may grow to the size of the list.
        if (!Tally::add(m_handler, size)) {
            return stopped(PropertyListOutcome::kPastBound, tooCostly(m_budget));
        }
        m_handler.objectCount(kBooleanObjects);
        // expat takes an int's worth of bytes at a time, and copies each piece it is given before
        // it reads it. The first piece is small: the top value stands near the start, and one of
        // a kind not asked for is refused before the rest of the list is copied.
        const size_t kFirstChunk = 1 << 16;
        const size_t kChunk = 1 << 24;
        for (size_t at = 0;;) {
            const size_t length = std::min(at == 0 ? kFirstChunk : kChunk, size - at);
            const bool last = at + length == size;
            if (XML_Parse(m_parser, bytes + at, static_cast<int>(length), last) != XML_STATUS_OK) {
                if (m_outcome.result != PropertyListOutcome::kRead) {
                    return m_outcome;
                }
                if (XML_GetErrorCode(m_parser) == XML_ERROR_NO_MEMORY) {
                    return noMemory();
                }
                return stopped(PropertyListOutcome::kDamaged,
                               std::string("it is not a well-formed property list: ") +
                                   XML_ErrorString(XML_GetErrorCode(m_parser)) + " at line " +
                                   std::to_string(XML_GetCurrentLineNumber(m_parser)));
            }
            at += length;
            if (last) {
                break;
            }
        }
        if (!m_haveTop && m_top != PropertyListTop::kAnyValue) {
            return wrongTop(m_top);
        }
        return m_outcome;
    }

private:
    // No exception crosses expat's C frames: one that ran out of memory stops the parser.
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char**)
    {
        XmlReader* reader = static_cast<XmlReader*>(self);
        try {
            reader->start(elementNamed(name));
        } catch (const std::bad_alloc&) {
            reader->stopForMemory();
        }
    }

    static void XMLCALL onEnd(void* self, const XML_Char*)
    {
        XmlReader* reader = static_cast<XmlReader*>(self);
        try {
            reader->end();
        } catch (const std::bad_alloc&) {
            reader->stopForMemory();
        }
    }

    static void XMLCALL onText(void* self, const XML_Char* text, int length)
    {
        XmlReader* reader = static_cast<XmlReader*>(self);
        if (!reader->isStopped() && !reader->m_open.empty() && holdsText(reader->m_open.back())) {
            try {
                reader->m_text.append(text, static_cast<size_t>(length));
            } catch (const std::bad_alloc&) {
                reader->stopForMemory();
            }
        }
    }

    void stopForMemory()
    {
        const PropertyListOutcome outcome = noMemory();
        stop(outcome.result, outcome.why);
    }

    // Entities are what expand a few bytes into many; a property list has no use for them.
    static void XMLCALL onEntityDeclaration(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                            const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<XmlReader*>(self)->stop(PropertyListOutcome::kDamaged, "it declares an XML entity");
    }

    // A document that names an external DTD may use entities declared only there, which are never
    // read: expat skips such a reference, and its text would go without a word. (Parameter
    // entities are never parsed, so none is skipped.)
    static void XMLCALL onSkippedEntity(void* self, const XML_Char* name, int)
    {
        XmlReader* reader = static_cast<XmlReader*>(self);
        const size_t kQuoted = 64;
        std::string reference("&");
        reference.append(name, std::min(std::strlen(name), kQuoted));
        reference += std::strlen(name) > kQuoted ? "..." : ";";
        reader->stop(PropertyListOutcome::kDamaged, "it uses an XML entity it does not declare, " + reference +
                                                        ", at line " +
                                                        std::to_string(XML_GetCurrentLineNumber(reader->m_parser)));
    }

    bool isStopped() const { return m_outcome.result != PropertyListOutcome::kRead; }

    PropertyListOutcome stopped(PropertyListOutcome::Result result, const std::string& why)
    {
        m_outcome.result = result;
        m_outcome.why = why;
        return m_outcome;
    }

    // Ends the reading from inside a call-back: expat returns from XML_Parse with an error.
    void stop(PropertyListOutcome::Result result, const std::string& why)
    {
        if (!isStopped()) {
            stopped(result, why);
            XML_StopParser(m_parser, XML_FALSE);
        }
    }

    bool handled(bool carryOn)
    {
        if (!carryOn) {
            stop(PropertyListOutcome::kRefusedByHandler, m_handler.refusal());
        }
        return carryOn;
    }

    // Counts a value of `cost` bytes against the bounds, before the handler builds it.
    bool take(uint64_t cost)
    {
        const bool withinBudget = Tally::add(m_handler, cost);
        if (++m_values > kPropertyListMostValues) {
            stop(PropertyListOutcome::kPastBound, tooManyValues());
        } else if (!withinBudget) {
            stop(PropertyListOutcome::kPastBound, tooCostly(m_budget));
        }
        return !isStopped();
    }

    // A value begins: it must stand where a value may, and its place in a container is paid for.
    // The top value's kind is known from its element, before anything inside it is read.
    bool place(Element element)
    {
        if (m_containers.empty()) {
            if (m_haveTop) {
                stop(PropertyListOutcome::kDamaged, "it holds more than one value at its top");
            } else if (!takenAtTop(element)) {
                const PropertyListOutcome outcome = wrongTop(m_top);
                stop(outcome.result, outcome.why);
            }
            m_haveTop = true;
            return !isStopped();
        }
        if (m_containers.back() == Element::kArray) {
            Tally::add(m_handler, ValueCost::arraySlot());
            return true;
        }
        if (!m_keyPending) {
            stop(PropertyListOutcome::kDamaged, "a value in a dictionary has no key");
            return false;
        }
        m_keyPending = false;
        Tally::add(m_handler, ValueCost::dictionaryEntry(m_keyLength));
        return true;
    }

    bool takenAtTop(Element element) const
    {
        switch (m_top) {
        case PropertyListTop::kDictionary:
            return element == Element::kDictionary;
        case PropertyListTop::kArray:
            return element == Element::kArray;
        default:
            return true;
        }
    }

    void start(Element element)
    {
        if (isStopped()) {
            return;
        }
        if (!m_open.empty() && holdsText(m_open.back())) {
            stop(PropertyListOutcome::kDamaged, std::string("an element stands inside a <") + nameOf(m_open.back()) + ">");
            return;
        }
        if (m_open.size() >= static_cast<size_t>(kPropertyListDeepestNesting)) {
            stop(PropertyListOutcome::kPastBound, tooDeep());
            return;
        }
        m_open.push_back(element);
        m_text.clear();
        switch (element) {
        case Element::kOther:
            return;
        case Element::kKey:
            if (m_containers.empty() || m_containers.back() != Element::kDictionary) {
                stop(PropertyListOutcome::kDamaged,
                     m_containers.empty() ? "a key stands outside a dictionary" : "a key stands inside an array");
            } else if (m_keyPending) {
                stop(PropertyListOutcome::kDamaged, "a key has no value");
            }
            return;
        case Element::kDictionary:
            if (place(element) && take(ValueCost::dictionary()) && handled(m_handler.beginDictionary(0))) {
                m_containers.push_back(element);
            }
            return;
        case Element::kArray:
            if (place(element) && take(ValueCost::array()) && handled(m_handler.beginArray(0))) {
                m_containers.push_back(element);
            }
            return;
        default:
            // Paid for when its text is known.
            place(element);
            return;
        }
    }

    void end()
    {
        if (isStopped()) {
            return;
        }
        const Element element = m_open.back();
        m_open.pop_back();
        switch (element) {
        case Element::kOther:
            return;
        case Element::kDictionary:
            m_containers.pop_back();
            if (m_keyPending) {
                stop(PropertyListOutcome::kDamaged, "a key has no value");
                return;
            }
            handled(m_handler.endDictionary());
            return;
        case Element::kArray:
            m_containers.pop_back();
            handled(m_handler.endArray());
            return;
        case Element::kKey:
            m_keyPending = true;
            m_keyLength = m_text.size();
            handled(m_handler.key(m_text));
            return;
        case Element::kString:
            if (take(ValueCost::string(m_text.size()))) {
                handled(m_handler.string(XmlString(m_text), kUnsharedObject));
            }
            return;
        case Element::kTrue:
        case Element::kFalse: {
            // A handler keeps one value for each of the two, which is paid for once.
            const uint64_t object = element == Element::kTrue ? kTrueObject : kFalseObject;
            if (take(m_booleanPaid[object] ? 0 : ValueCost::string(1))) {
                m_booleanPaid[object] = true;
                handled(m_handler.boolean(element == Element::kTrue, object));
            }
            return;
        }
        case Element::kData: {
            // Blanks are left out where the text stands: no second copy of a long one.
            m_text.erase(std::remove_if(m_text.begin(), m_text.end(),
                                        [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }),
                         m_text.end());
            const XmlData data(m_text);
            if (take(ValueCost::data(data.size()))) {
                handled(m_handler.data(data, kUnsharedObject));
            }
            return;
        }
        default:
            if (element == Element::kInteger) {
                readXmlInteger(m_text, &m_scalar);
            } else if (element == Element::kReal) {
                readXmlReal(m_text, &m_scalar);
            } else {
                readXmlDate(m_text, &m_scalar);
            }
            if (take(ValueCost::string(m_scalar.reads ? m_scalar.decimal.size() : m_scalar.written.size()))) {
                handled(m_handler.scalar(m_scalar, kUnsharedObject));
            }
            return;
        }
    }

    PropertyListHandler& m_handler;
    const uint64_t m_budget;
    const PropertyListTop m_top;
    XML_Parser m_parser;
    PropertyListOutcome m_outcome;
    std::vector<Element> m_open;       // every open element, at most the deepest nesting
    std::vector<Element> m_containers; // the open dictionaries and arrays
    std::string m_text;                // of the open element that holds text
    bool m_keyPending = false;         // the innermost dictionary has a key waiting for its value
    uint64_t m_keyLength = 0;
    bool m_haveTop = false;
    bool m_booleanPaid[kBooleanObjects] = { false, false };
    uint64_t m_values = 0;
    PropertyListScalar m_scalar;
};

} // namespace

PropertyListOutcome readXmlPropertyList(const char* bytes, size_t size, PropertyListHandler& handler,
                                        PropertyListTop top)
{
    XmlReader reader(size, handler, top);
    return reader.read(bytes, size);
}

} // namespace plist_reading
} // namespace platform
} // namespace fennec
