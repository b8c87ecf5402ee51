// Property lists read into engine containers through the one reader, and written from them
// through libplist.
#include "platform_linux/plist/PropertyListFile.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform_linux/files/AtomicFile.h"
#include "platform_linux/files/RegularFile.h"
#include "platform_linux/plist/PropertyListReading.h"

#include <plist/plist.h>


#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fennec {
namespace platform {

namespace {

// Property lists are configuration and sprite data; a larger file is not one.
const size_t kLargestPropertyList = 256 * 1024 * 1024;

struct PlistFree
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHolder = std::unique_ptr<void, PlistFree>;

bool readWholeFile(const std::string& path, std::vector<char>* bytes)
{
    RegularFile file;
    return file.open(path) && file.readAll(kLargestPropertyList, bytes);
}

// A value quoted in a log line: a long one by its start.
std::string quoted(const std::string& text)
{
    const size_t kQuoted = 64;
    return text.size() > kQuoted ? text.substr(0, kQuoted) + "..." : text;
}

// Why a number or date whose text does not read refuses a list.
std::string unreadReason(const PropertyListScalar& value)
{
    const char* what = value.kind == PropertyListScalar::kInteger ? "an integer"
                       : value.kind == PropertyListScalar::kReal  ? "a real"
                                                                  : "a date";
    return std::string(what) + " does not read: '" + quoted(value.written) + "'";
}

// Engine containers built from the reader's values: strings, numbers and booleans as CCString
// texts, dates, data, UIDs and nulls left out. Arrays are built once their items are known, at
// their size; a binary list's scalar object is one CCString wherever it stands (the engine never
// changes a CCString), a container one copy for each place, held by its parent alone.
class ContainerBuilder : public PropertyListHandler
{
public:
    ~ContainerBuilder() override
    {
        for (Frame& frame : m_frames) {
            CC_SAFE_RELEASE(frame.dictionary);
        }
        for (CCObject* item : m_items) {
            item->release();
        }
        for (CCString* text : m_shared) {
            CC_SAFE_RELEASE(text);
        }
        CC_SAFE_RELEASE(m_root);
    }

    void objectCount(uint64_t count) override { m_shared.assign(count, nullptr); }

    bool beginDictionary(uint64_t) override
    {
        m_frames.push_back(Frame{ new CCDictionary(), m_items.size(), std::string() });
        return true;
    }

    bool key(const std::string& key) override
    {
        m_frames.back().key = key;
        return true;
    }

    bool endDictionary() override
    {
        CCDictionary* dict = m_frames.back().dictionary;
        m_frames.pop_back();
        return place(dict);
    }

    bool beginArray(uint64_t) override
    {
        m_frames.push_back(Frame{ nullptr, m_items.size(), std::string() });
        return true;
    }

    bool endArray() override
    {
        const size_t first = m_frames.back().firstItem;
        m_frames.pop_back();
        CCArray* array = new CCArray(static_cast<unsigned int>(m_items.size() - first));
        for (size_t i = first; i < m_items.size(); ++i) {
            array->addObject(m_items[i]);
            m_items[i]->release();
        }
        m_items.resize(first);
        return place(array);
    }

    bool string(const PropertyListString& value, uint64_t object) override
    {
        CCString* text = sharedText(object);
        return place(text != nullptr ? text : keepShared(object, new CCString(value.text())));
    }

    bool boolean(bool value, uint64_t object) override
    {
        CCString* text = sharedText(object);
        return place(text != nullptr ? text : keepShared(object, new CCString(value ? "1" : "0")));
    }

    bool scalar(const PropertyListScalar& value, uint64_t object) override
    {
        if (!value.reads) {
            return refuse(unreadReason(value));
        }
        if (value.kind != PropertyListScalar::kInteger && value.kind != PropertyListScalar::kReal) {
            return true; // dates, UIDs and nulls have no container in the engine, nor has data
        }
        CCString* text = sharedText(object);
        return place(text != nullptr ? text : keepShared(object, new CCString(value.decimal)));
    }

    // The list's top value with its reference; NULL when there is none or it was left out.
    CCObject* takeRoot()
    {
        CCObject* root = m_root;
        m_root = nullptr;
        return root;
    }

protected:
    // How many dictionaries and arrays are open.
    size_t depth() const { return m_frames.size(); }
    bool inDictionary() const { return !m_frames.empty() && m_frames.back().dictionary != nullptr; }
    // The key of the next value of the innermost dictionary.
    const std::string& pendingKey() const { return m_frames.back().key; }

private:
    struct Frame
    {
        CCDictionary* dictionary; // NULL for an array
        size_t firstItem;         // an array's first item in m_items
        std::string key;
    };

    CCString* sharedText(uint64_t object)
    {
        if (object >= m_shared.size() || m_shared[object] == nullptr) {
            return nullptr;
        }
        m_shared[object]->retain();
        return m_shared[object];
    }

    CCString* keepShared(uint64_t object, CCString* text)
    {
        if (object < m_shared.size()) {
            text->retain();
            m_shared[object] = text;
        }
        return text;
    }

    // Takes over the reference of a finished value: into its dictionary under its key, among its
    // array's items, or as the top value.
    bool place(CCObject* value)
    {
        if (m_frames.empty()) {
            m_root = value;
            return true;
        }
        Frame& frame = m_frames.back();
        if (frame.dictionary == nullptr) {
            m_items.push_back(value);
            return true;
        }
        if (frame.key.empty()) {
            // The dictionary refuses empty keys; such an entry cannot be kept.
            CCLog("fennec: property list: an entry without a key name was left out");
        } else {
            frame.dictionary->setObject(value, frame.key);
        }
        value->release();
        return true;
    }

    std::vector<Frame> m_frames;
    std::vector<CCObject*> m_items; // items of the open arrays, innermost last
    std::vector<CCString*> m_shared;
    CCObject* m_root = nullptr;
};

// The container builder for a configuration, which also describes each entry of its top-level
// dictionary named section as the file wrote it. Numbers that do not read there are not the
// file's damage but the entry's: a top-level one is described and left out of the dictionary;
// one inside an entry's array or dictionary, or an integer past 64 bits there, marks the entry.
// What it keeps of each entry, and what its caller will, is counted with the containers.
class ConfigurationBuilder : public ContainerBuilder
{
public:
    ConfigurationBuilder(const char* section, std::vector<PropertyListEntry>* entries)
        : m_section(section)
        , m_entries(entries)
        , m_positions(16, KeyHash{ entries }, SameKey{ entries })
    {
    }

    bool beginDictionary(uint64_t count) override
    {
        const bool isSection = depth() == 1 && inDictionary() && pendingKey() == m_section;
        if (!describe("dict", nullptr) || !ContainerBuilder::beginDictionary(count)) {
            return false;
        }
        if (isSection) {
            // The last dictionary so named is the one the configuration reads.
            m_sectionDepth = depth();
            m_entries->clear();
            m_positions.clear();
        }
        return true;
    }

    bool endDictionary() override
    {
        if (depth() == m_sectionDepth) {
            m_sectionDepth = 0;
        }
        return ContainerBuilder::endDictionary();
    }

    bool beginArray(uint64_t count) override
    {
        return describe("array", nullptr) && ContainerBuilder::beginArray(count);
    }

    bool key(const std::string& key) override
    {
        if (m_sectionDepth != 0 && depth() == m_sectionDepth) {
            if (key.empty()) {
                m_entry = kNoEntry;
            } else if (!entryFor(key)) {
                return false;
            }
        }
        return ContainerBuilder::key(key);
    }

    bool string(const PropertyListString& value, uint64_t object) override
    {
        return describe("string", nullptr) && ContainerBuilder::string(value, object);
    }

    bool boolean(bool value, uint64_t object) override
    {
        return describe(value ? "true" : "false", nullptr) && ContainerBuilder::boolean(value, object);
    }

    bool data(const PropertyListData& value, uint64_t object) override
    {
        if (!atEntry() || m_entry == kNoEntry) {
            return true;
        }
        // Entries that give one binary object share its text.
        std::shared_ptr<const std::string>& shared = m_dataTexts[object];
        if (shared == nullptr || object == kUnsharedObject) {
            if (!keep(plist_reading::ValueCost::string(value.text().size()))) {
                return false;
            }
            shared = std::make_shared<const std::string>(value.text());
        }
        return describe("data", shared);
    }

    bool scalar(const PropertyListScalar& value, uint64_t object) override
    {
        if (atEntry()) {
            if (!keep(plist_reading::ValueCost::string(value.written.size())) ||
                !describe(value.element(), std::make_shared<const std::string>(value.written))) {
                return false;
            }
            if (m_entry != kNoEntry) {
                PropertyListEntry& entry = (*m_entries)[m_entry];
                const bool isNumber = value.kind == PropertyListScalar::kInteger || value.kind == PropertyListScalar::kReal;
                entry.numberHeld = isNumber && value.reads && (value.kind == PropertyListScalar::kReal || value.fitsInt64);
                entry.number = value.real;
            }
            return !value.reads || ContainerBuilder::scalar(value, object);
        }
        const bool inEntry = m_sectionDepth != 0 && depth() > m_sectionDepth;
        if (inEntry && (!value.reads || (value.kind == PropertyListScalar::kInteger && !value.fitsInt64))) {
            if (m_entry != kNoEntry && (*m_entries)[m_entry].unreadElement.empty()) {
                if (!keep(plist_reading::ValueCost::string(value.written.size()))) {
                    return false;
                }
                (*m_entries)[m_entry].unreadElement = value.element();
                (*m_entries)[m_entry].unreadText = value.written;
            }
            return true;
        }
        return ContainerBuilder::scalar(value, object);
    }

private:
    static const size_t kNoEntry = SIZE_MAX;

    // The entries' positions by key, kept as indices into the entries: no second copy of a key.
    struct KeyHash
    {
        const std::vector<PropertyListEntry>* entries;
        size_t operator()(size_t entry) const { return std::hash<std::string>()((*entries)[entry].key); }
    };
    struct SameKey
    {
        const std::vector<PropertyListEntry>* entries;
        bool operator()(size_t a, size_t b) const { return (*entries)[a].key == (*entries)[b].key; }
    };

    // A value starting now is the value of an entry of the section.
    bool atEntry() const { return m_sectionDepth != 0 && depth() == m_sectionDepth; }

    // The description of key, in the order keys first appear, made ready for its last value.
    bool entryFor(const std::string& key)
    {
        m_entries->push_back(PropertyListEntry());
        m_entries->back().key = key;
        const auto found = m_positions.insert(m_entries->size() - 1);
        if (!found.second) {
            m_entries->pop_back();
            m_entry = *found.first;
            (*m_entries)[m_entry] = PropertyListEntry();
            (*m_entries)[m_entry].key = key;
            return true;
        }
        m_entry = *found.first;
        // The record while the entries grow (the old and the new array at once), its key, its
        // place in the index, and what the caller keeps of it.
        const uint64_t keyCopy = plist_reading::ValueCost::string(key.size()) - plist_reading::ValueCost::string(0);
        return keep(3 * sizeof(PropertyListEntry) + keyCopy + 4 * sizeof(void*) + kPropertyListEntryRecord +
                    kPropertyListEntryKeyCopies * (sizeof(std::string) + keyCopy));
    }

    // Describes the value of the current entry.
    bool describe(const char* element, std::shared_ptr<const std::string> text)
    {
        if (!atEntry() || m_entry == kNoEntry) {
            return true;
        }
        PropertyListEntry& entry = (*m_entries)[m_entry];
        entry.element = element;
        entry.text = std::move(text);
        return true;
    }

    const std::string m_section;
    std::vector<PropertyListEntry>* m_entries;
    std::unordered_set<size_t, KeyHash, SameKey> m_positions;
    std::unordered_map<uint64_t, std::shared_ptr<const std::string>> m_dataTexts;
    size_t m_sectionDepth = 0; // of the section's dictionary while it is open, else 0
    size_t m_entry = kNoEntry;
};

// Reads bytes into a builder; the log line of a list that is not read names it.
CCObject* readContainer(const char* bytes, size_t size, const char* name)
{
    ContainerBuilder builder;
    const PropertyListOutcome outcome = readPropertyList(bytes, size, builder);
    if (outcome.result == PropertyListOutcome::kPastBound) {
        CCLog("fennec: property list %s nests too deeply or expands too far (%s); not read", name, outcome.why.c_str());
        return nullptr;
    }
    if (outcome.result == PropertyListOutcome::kNoMemory) {
        CCLog("fennec: property list %s cannot be read: %s; not read", name, outcome.why.c_str());
        return nullptr;
    }
    if (outcome.result != PropertyListOutcome::kRead) {
        CCLog("fennec: property list %s is damaged (%s); not read", name, outcome.why.c_str());
        return nullptr;
    }
    return builder.takeRoot();
}

// The top value when it is of type T; another top is logged and released.
template <typename T>
T* topOfType(CCObject* root, const char* name, const char* typeName)
{
    if (root == nullptr) {
        return nullptr;
    }
    if (T* top = dynamic_cast<T*>(root)) {
        return top;
    }
    CCLog("fennec: property list %s holds no %s at its top; not read", name, typeName);
    root->release();
    return nullptr;
}

CCObject* readFile(const std::string& path)
{
    std::vector<char> bytes;
    if (!readWholeFile(path, &bytes)) {
        return nullptr;
    }
    return readContainer(bytes.data(), bytes.size(), path.c_str());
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

CCDictionary* readPropertyListDictionary(const char* bytes, size_t size, const char* section,
                                         std::vector<PropertyListEntry>* entries, std::string* damage)
{
    entries->clear();
    ConfigurationBuilder builder(section, entries);
    const PropertyListOutcome outcome = readPropertyList(bytes, size, builder);
    if (outcome.result != PropertyListOutcome::kRead) {
        *damage = outcome.why;
        entries->clear();
        return nullptr;
    }
    CCObject* root = builder.takeRoot();
    if (CCDictionary* dict = dynamic_cast<CCDictionary*>(root)) {
        return dict;
    }
    CC_SAFE_RELEASE(root);
    *damage = "it holds no dictionary at its top";
    entries->clear();
    return nullptr;
}

CCDictionary* readPropertyListDictionary(const std::string& path)
{
    return topOfType<CCDictionary>(readFile(path), path.c_str(), "dictionary");
}

CCDictionary* readPropertyListDictionary(const char* bytes, size_t size)
{
    return topOfType<CCDictionary>(readContainer(bytes, size, "(in memory)"), "(in memory)", "dictionary");
}

CCArray* readPropertyListArray(const std::string& path)
{
    return topOfType<CCArray>(readFile(path), path.c_str(), "array");
}

CCArray* readPropertyListArray(const char* bytes, size_t size)
{
    return topOfType<CCArray>(readContainer(bytes, size, "(in memory)"), "(in memory)", "array");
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
