// Property lists read into engine containers through the one reader, and written from them in
// the form that holds them, once they read back equal.
#include "platform_linux/plist/PropertyListFile.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform_linux/files/AtomicFile.h"
#include "platform_linux/files/RegularFile.h"
#include "platform_linux/plist/PropertyListReading.h"
#include "platform_linux/plist/PropertyListTree.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fennec {
namespace platform {

namespace {

// Property lists are configuration and sprite data; a larger file is not one.
const size_t kLargestPropertyList = 256 * 1024 * 1024;

// Why a list past the size limit is not read, as RegularFile says it of a file.
std::string tooLarge()
{
    return "larger than " + std::to_string(kLargestPropertyList) + " bytes";
}

// Why a number or date whose text does not read refuses a list.
std::string unreadReason(const PropertyListScalar& value)
{
    const char* what = value.kind == PropertyListScalar::kInteger ? "an integer"
                       : value.kind == PropertyListScalar::kReal  ? "a real"
                                                                  : "a date";
    return std::string(what) + " does not read: '" + printableForLog(value.written) + "'";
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
        m_frames.push_back(Frame{ new CCDictionary(), m_items.size(), std::string(), {} });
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
        m_frames.push_back(Frame{ nullptr, m_items.size(), std::string(), {} });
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

    // What the engine's dictionaries could not keep as the list wrote it, said once for the list
    // however often it happened; empty when nothing.
    std::string loss() const
    {
        std::string text;
        if (m_unnamedEntries == 1) {
            text = "an entry without a key name was left out";
        } else if (m_unnamedEntries > 1) {
            text = std::to_string(m_unnamedEntries) + " entries without a key name were left out";
        }
        if (m_mergedKeys > 0) {
            text += text.empty() ? "" : "; ";
            text += "key '" + printableForLog(m_mergedKey) + "' ends in the same " + std::to_string(kMaxDictKeyLen) +
                    " bytes as an earlier key of its dictionary, the most of a key a dictionary keeps: the earlier "
                    "key's value is lost";
            if (m_mergedKeys > 1) {
                text += " (" + std::to_string(m_mergedKeys) + " keys in all)";
            }
        }
        return text;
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
        // Of each key of kMaxDictKeyLen bytes or more set so far: the hash of the whole key, by
        // the hash of the text the dictionary keeps of it. Hashes keep this small whatever the
        // keys' lengths; two different keys of equal hashes would only go without their line.
        std::unordered_map<size_t, size_t> longKeys;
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
        try {
            if (frame.dictionary == nullptr) {
                m_items.push_back(value);
                return true;
            }
            if (frame.key.empty()) {
                // The dictionary refuses empty keys; such an entry cannot be kept.
                ++m_unnamedEntries;
            } else {
                noteMergedKey(frame);
                frame.dictionary->setObject(value, frame.key);
            }
        } catch (...) {
            // Out of memory: the read is refused, and the value goes with it.
            value->release();
            throw;
        }
        value->release();
        return true;
    }

    // The dictionary keeps a key's last kMaxDictKeyLen bytes: a key that ends as another key set
    // before it, and is not that key written again, takes its place and its value is lost.
    void noteMergedKey(Frame& frame)
    {
        const std::string& key = frame.key;
        const size_t kept = static_cast<size_t>(kMaxDictKeyLen);
        if (key.size() < kept) {
            return;
        }
        const std::hash<std::string_view> hash;
        const size_t whole = hash(key);
        const auto found = frame.longKeys.emplace(hash(std::string_view(key).substr(key.size() - kept)), whole);
        if (found.second || found.first->second == whole) {
            return;
        }
        // Only when the kept text itself is there: two texts may share a hash.
        if (frame.dictionary->objectForKey(key) != nullptr) {
            if (m_mergedKeys++ == 0) {
                m_mergedKey = key;
            }
        }
        found.first->second = whole;
    }

    std::vector<Frame> m_frames;
    std::vector<CCObject*> m_items; // items of the open arrays, innermost last
    std::vector<CCString*> m_shared;
    CCObject* m_root = nullptr;
    uint64_t m_unnamedEntries = 0;
    uint64_t m_mergedKeys = 0;
    std::string m_mergedKey; // the first key that took another's place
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

    // The part of a key the dictionary keeps: its last kMaxDictKeyLen bytes.
    static std::string_view keptPart(const std::string& key)
    {
        const size_t kept = static_cast<size_t>(kMaxDictKeyLen);
        const std::string_view whole(key);
        return whole.size() > kept ? whole.substr(whole.size() - kept) : whole;
    }

    // The entries' positions by the part of their key the dictionary keeps, kept as indices into
    // the entries: no second copy of a key.
    struct KeyHash
    {
        const std::vector<PropertyListEntry>* entries;
        size_t operator()(size_t entry) const { return std::hash<std::string_view>()(keptPart((*entries)[entry].key)); }
    };
    struct SameKey
    {
        const std::vector<PropertyListEntry>* entries;
        bool operator()(size_t a, size_t b) const
        {
            return keptPart((*entries)[a].key) == keptPart((*entries)[b].key);
        }
    };

    // A value starting now is the value of an entry of the section.
    bool atEntry() const { return m_sectionDepth != 0 && depth() == m_sectionDepth; }

    // The description of key, in the order keys first appear, made ready for its last value. Keys
    // the dictionary keeps as one (the same last kMaxDictKeyLen bytes) have one description.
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

// The top value of property-list bytes when it is a T, with its reference; otherwise NULL, after
// one line naming the list and why. What a dictionary could not keep is said on a line of its own.
template <typename T>
T* readTop(const char* bytes, size_t size, const char* name, const char* typeName)
{
    if (size > kLargestPropertyList) {
        CCLog("fennec: property list %s cannot be read (%s); not read", name, tooLarge().c_str());
        return nullptr;
    }
    ContainerBuilder builder;
    const PropertyListTop taken = std::is_same<T, CCArray>::value ? PropertyListTop::kArray : PropertyListTop::kDictionary;
    const PropertyListOutcome outcome = readPropertyList(bytes, size, builder, taken);
    if (outcome.result == PropertyListOutcome::kWrongTop) {
        CCLog("fennec: property list %s holds no %s at its top; not read", name, typeName);
        return nullptr;
    }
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
    // A date, data, a UID or a null at the top was left out, as anywhere, and leaves no top.
    CCObject* root = builder.takeRoot();
    T* top = dynamic_cast<T*>(root);
    if (top == nullptr) {
        CCLog("fennec: property list %s holds no %s at its top; not read", name, typeName);
        CC_SAFE_RELEASE(root);
        return nullptr;
    }
    const std::string loss = builder.loss();
    if (!loss.empty()) {
        CCLog("fennec: property list %s: %s", name, loss.c_str());
    }
    return top;
}

// A missing file is not said: callers probe for optional files.
template <typename T>
T* readFile(const std::string& path, const char* typeName)
{
    RegularFile file;
    std::vector<char> bytes;
    if (!file.open(path) || !file.readAll(kLargestPropertyList, &bytes)) {
        if (file.problem() != RegularFile::kMissing) {
            CCLog("fennec: property list %s cannot be read (%s); not read", path.c_str(), file.reason().c_str());
        }
        return nullptr;
    }
    return readTop<T>(bytes.data(), bytes.size(), path.c_str(), typeName);
}

// Engine containers as the tree written for them: dictionaries, arrays and strings (all their
// bytes, U+0000 included); other objects are left out. A container that holds itself, or nests
// past what a reader takes, is refused rather than followed for ever.
class WrittenTree
{
public:
    // False, with why, when the containers cannot be written as a property list.
    bool convert(CCObject* object, PropertyListValue* out, bool* kept, std::string* why)
    {
        m_why = why;
        return convert(object, 1, out, kept);
    }

private:
    bool fail(const std::string& why)
    {
        *m_why = why;
        return false;
    }

    bool convert(CCObject* object, int depth, PropertyListValue* out, bool* kept)
    {
        *kept = false;
        if (++m_values > kPropertyListMostValues) {
            return fail(plist_reading::tooManyValues());
        }
        CCDictionary* dict = dynamic_cast<CCDictionary*>(object);
        CCString* text = dict == nullptr ? dynamic_cast<CCString*>(object) : nullptr;
        CCArray* array = dict == nullptr && text == nullptr ? dynamic_cast<CCArray*>(object) : nullptr;
        if (dict == nullptr && text == nullptr && array == nullptr) {
            return true;
        }
        // The binary reader takes a value at the deepest level, the top being the first; the XML
        // form holds two levels less (its <plist> and a value's own element count there), and
        // encodePropertyList then takes the binary form.
        if (depth > kPropertyListDeepestNesting) {
            return fail(plist_reading::tooDeep());
        }
        *kept = true;
        if (dict != nullptr) {
            return convertDictionary(dict, depth, out);
        }
        if (text != nullptr) {
            *out = PropertyListValue::makeString(std::string(text->getCString(), text->length()));
            return true;
        }
        *out = PropertyListValue::ofKind(PropertyListValue::kArray);
        for (unsigned int i = 0; i < array->count() && array->objectAtIndex(i) != nullptr; ++i) {
            PropertyListValue item;
            bool itemKept = false;
            if (!convert(array->objectAtIndex(i), depth + 1, &item, &itemKept)) {
                return false;
            }
            if (itemKept) {
                out->items.push_back(std::move(item));
            }
        }
        return true;
    }

    bool convertDictionary(CCDictionary* dict, int depth, PropertyListValue* out)
    {
        *out = PropertyListValue::ofKind(PropertyListValue::kDictionary);
        if (dict->m_eDictType == CCDictionary::kCCDictInt) {
            CCLog("fennec: property list: a dictionary with integer keys was written empty");
            return true;
        }
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(dict, element)
        {
            PropertyListValue value;
            bool kept = false;
            if (!convert(element->getObject(), depth + 1, &value, &kept)) {
                return false;
            }
            if (kept) {
                out->keys.push_back(element->getStrKey());
                out->items.push_back(std::move(value));
            }
        }
        return true;
    }

    std::string* m_why = nullptr;
    uint64_t m_values = 0;
};

} // namespace

CCDictionary* readPropertyListDictionary(const char* bytes, size_t size, const char* section,
                                         std::vector<PropertyListEntry>* entries, std::string* damage)
{
    entries->clear();
    if (size > kLargestPropertyList) {
        *damage = "it is " + tooLarge();
        return nullptr;
    }
    ConfigurationBuilder builder(section, entries);
    const PropertyListOutcome outcome = readPropertyList(bytes, size, builder, PropertyListTop::kDictionary);
    if (outcome.result != PropertyListOutcome::kRead) {
        *damage = outcome.why;
        entries->clear();
        return nullptr;
    }
    CCObject* root = builder.takeRoot();
    if (CCDictionary* dict = dynamic_cast<CCDictionary*>(root)) {
        *damage = builder.loss();
        return dict;
    }
    CC_SAFE_RELEASE(root);
    *damage = "it holds no dictionary at its top";
    entries->clear();
    return nullptr;
}

CCDictionary* readPropertyListDictionary(const std::string& path)
{
    return readFile<CCDictionary>(path, "dictionary");
}

CCDictionary* readPropertyListDictionary(const char* bytes, size_t size)
{
    return readTop<CCDictionary>(bytes, size, "(in memory)", "dictionary");
}

CCArray* readPropertyListArray(const std::string& path)
{
    return readFile<CCArray>(path, "array");
}

CCArray* readPropertyListArray(const char* bytes, size_t size)
{
    return readTop<CCArray>(bytes, size, "(in memory)", "array");
}

bool writePropertyListDictionary(CCDictionary* dict, const std::string& path)
{
    PropertyListValue top = PropertyListValue::ofKind(PropertyListValue::kDictionary);
    std::string why;
    bool kept = false;
    std::string bytes;
    PropertyListForm form = PropertyListForm::kXml;
    // The XML form, which people and tools read, unless it cannot hold the strings; the binary
    // form then holds them. Either is written only once it reads back equal.
    if ((dict != nullptr && !WrittenTree().convert(dict, &top, &kept, &why)) ||
        !encodePropertyList(top, PropertyListForm::kXml, &bytes, &form, &why)) {
        CCLog("fennec: property list %s is not written: %s", path.c_str(), why.c_str());
        return false;
    }
    // A game that saves every frame and is killed mid-write would otherwise gather temporaries.
    removeStaleTemporaryFiles(path);
    return writeFileAtomically(path, bytes.data(), bytes.size(), modeUnderUmask(0666));
}

} // namespace platform
} // namespace fennec
