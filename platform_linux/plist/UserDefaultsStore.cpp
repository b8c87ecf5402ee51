// User defaults kept as a binary property list written atomically with owner-only access. The
// binary form holds every string of UTF-8 text (control characters, U+0000 and U+FFFF among
// them) and every kind of entry; stores of the XML form are read as before.
#include "platform_linux/plist/UserDefaultsStore.h"

#include "platform/CCCommon.h"
#include "platform_linux/files/AtomicFile.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/files/RegularFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace fennec {
namespace platform {

namespace {

std::unique_ptr<UserDefaultsStore> s_standard;

// Numbers convert to int the way a C cast would, without its undefined cases.
int clampToInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

std::string floatText(float value)
{
    char text[32];
    for (int precision = 1; precision <= 9; ++precision) {
        snprintf(text, sizeof(text), "%.*g", precision, static_cast<double>(value));
        if (strtof(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

size_t skipSpace(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    return at;
}

const char kNoMemoryToRead[] = "there is no memory to read it";

// Whether two looks at the file saw the same one: the same file, neither written nor replaced.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the getters read the value; integers past 64 bits are not read as the nearest real.
bool isSettingKind(const PropertyListValue& value)
{
    switch (value.kind) {
    case PropertyListValue::kString:
    case PropertyListValue::kReal:
    case PropertyListValue::kBoolean:
        return true;
    case PropertyListValue::kInteger:
        return value.fitsInt64;
    default:
        return false;
    }
}

} // namespace

UserDefaultsStore& UserDefaultsStore::standard()
{
    if (!s_standard) {
        std::string directory = writableDirectory();
        s_standard.reset(new UserDefaultsStore(directory.empty() ? std::string() : directory + "UserDefaults.plist"));
    }
    return *s_standard;
}

void UserDefaultsStore::resetStandard()
{
    if (s_standard) {
        s_standard->m_dirty = false;
    }
    s_standard.reset();
}

UserDefaultsStore::UserDefaultsStore(const std::string& path)
    : m_path(path)
{
    if (!m_path.empty()) {
        try {
            removeStaleTemporaryFiles(m_path);
        } catch (const std::bad_alloc&) {
            // Leftovers take only room: the next start removes them.
            CCLog("fennec: user defaults: leftovers of interrupted saves beside %s stay: there is no memory to "
                  "look for them",
                  m_path.c_str());
        }
    }
    load();
}

UserDefaultsStore::~UserDefaultsStore()
{
    // The phone writes pending defaults when the application ends; so does this store, which
    // says why when it cannot (a save never throws).
    if (m_dirty) {
        synchronize();
    }
}

// The map's node for each entry (its links and colour, the key's string and the setting, the
// allocator's word) is counted with the tree: the key's characters move into it. A save's
// read-back counts it too, so that what a save writes is what the next start reads.
uint64_t UserDefaultsStore::recordPerEntry()
{
    return 4 * sizeof(void*) + sizeof(decltype(m_values)::value_type) + 16;
}

bool UserDefaultsStore::ensureRead()
{
    if (m_read) {
        return true;
    }
    struct stat now;
    if (m_refusedUntilChanged && stat(m_path.c_str(), &now) == 0 && sameFile(now, m_refusedStatus)) {
        return false;
    }
    return load();
}

bool UserDefaultsStore::load()
{
    try {
        return loadFile();
    } catch (const std::bad_alloc&) {
        return unreadable(kNoMemoryToRead);
    }
}

// Only a missing file is an empty store. A file that cannot be opened or read, one past a bound
// of the reader and one read while memory ran short keep what they hold: nothing replaces them
// until they read. Only a file whose bytes are damaged is set aside, never over an earlier copy,
// and the store goes on without it; one that cannot be set aside stays, and is not replaced.
bool UserDefaultsStore::loadFile()
{
    if (m_path.empty()) {
        return keepOwnValues();
    }
    RegularFile file;
    std::vector<char> bytes;
    if (!file.open(m_path)) {
        return file.problem() == RegularFile::kMissing ? keepOwnValues() : unreadable(file.reason().c_str());
    }
    if (!file.readAll(kLargestFile, &bytes)) {
        return unreadable(file.reason().c_str());
    }
    const struct stat status = file.status();
    file.close();
    PropertyListValue top;
    const PropertyListOutcome outcome =
        readPropertyListTree(bytes.data(), bytes.size(), &top, recordPerEntry(), PropertyListTop::kDictionary);
    std::vector<char>().swap(bytes);
    if (outcome.result == PropertyListOutcome::kRead) {
        return takeFileValues(top, status);
    }
    if (outcome.result == PropertyListOutcome::kNoMemory) {
        return unreadable(outcome.why.c_str());
    }
    if (outcome.result == PropertyListOutcome::kPastBound) {
        m_refusedUntilChanged = true;
        m_refusedStatus = status;
        return unreadable(outcome.why.c_str());
    }
    const std::string& damage = outcome.why;
    std::string kept;
    int error = 0;
    if (!setFileAside(m_path, &kept, &error)) {
        m_refusedUntilChanged = true;
        m_refusedStatus = status;
        return unreadable(("it is damaged (" + damage + ") and cannot be set aside: " + strerror(error)).c_str());
    }
    CCLog("fennec: user defaults in %s are damaged; starting without them (%s); the damaged file is kept as %s",
          m_path.c_str(), damage.c_str(), kept.c_str());
    return keepOwnValues();
}

// The file's entries, with the keys this run set since its last save laid over them: what this
// run set is newer than the file.
bool UserDefaultsStore::takeFileValues(PropertyListValue& top, const struct stat& status)
{
    std::map<std::string, Setting> values;
    for (size_t i = 0; i < top.keys.size(); ++i) {
        values[std::move(top.keys[i])].value = std::move(top.items[i]);
    }
    top = PropertyListValue();
    // Copied, not moved: memory that runs out here leaves this run's values as they were.
    for (const std::string& key : m_unsaved) {
        const auto mine = m_values.find(key);
        if (mine == m_values.end()) {
            values.erase(key);
        } else {
            values[key] = mine->second;
        }
    }
    m_values.swap(values);
    markRead();
    m_fileKnown = true;
    m_fileStatus = status;
    return true;
}

// No file, or a damaged one set aside: the store holds what this run has, its values from an
// earlier read of the file included.
bool UserDefaultsStore::keepOwnValues()
{
    markRead();
    m_fileKnown = false;
    return true;
}

void UserDefaultsStore::markRead()
{
    if (!m_unreadable.empty()) {
        CCLog("fennec: user defaults in %s are read now", m_path.c_str());
    }
    m_refusedUntilChanged = false;
    m_read = true;
    m_unreadable.clear();
    m_notSavedSaid = false;
}

// Said once for each reason; never throws, the line being written from the stack.
bool UserDefaultsStore::unreadable(const char* reason)
{
    if (m_unreadable != reason) {
        CCLog("fennec: user defaults in %s cannot be read (%s); the file is left as it is, and read again at "
              "the next use",
              m_path.c_str(), reason);
        try {
            m_unreadable = reason;
        } catch (const std::bad_alloc&) {
            m_unreadable.clear();
        }
    }
    return false;
}

// Another instance of the game (or anything else) may have written the file since this store
// read or wrote it: identity, size and times tell. It is read again then, this run's changes laid
// over what it holds; false when it cannot be read now, and a save would replace it.
bool UserDefaultsStore::readAgainIfChanged()
{
    struct stat now;
    const bool exists = stat(m_path.c_str(), &now) == 0;
    if (exists == m_fileKnown && (!exists || sameFile(now, m_fileStatus))) {
        return true;
    }
    m_read = false;
    return load();
}

bool UserDefaultsStore::synchronize()
{
    try {
        return save();
    } catch (const std::bad_alloc&) {
        CCLog("fennec: user defaults are not saved to %s: there is no memory to save them; the file is left as it "
              "was",
              m_path.c_str());
        return false;
    }
}

bool UserDefaultsStore::save()
{
    if (m_path.empty()) {
        CCLog("fennec: user defaults cannot be saved: there is no writable directory");
        return false;
    }
    if (!ensureRead() || !readAgainIfChanged()) {
        if (!m_notSavedSaid) {
            CCLog("fennec: user defaults are not saved to %s: it could not be read (%s), and a save would "
                  "replace what it holds",
                  m_path.c_str(), m_unreadable.c_str());
            m_notSavedSaid = true;
        }
        return false;
    }
    std::string bytes;
    std::string why;
    if (!encode(&bytes, &why)) {
        CCLog("fennec: user defaults are not saved to %s: %s", m_path.c_str(), why.c_str());
        return false;
    }
    if (bytes.size() > kLargestFile) {
        CCLog("fennec: user defaults are not saved to %s: they would take %zu bytes, more than the %zu a store "
              "may have to be read",
              m_path.c_str(), bytes.size(), kLargestFile);
        return false;
    }
    if (!writeFileAtomically(m_path, bytes.data(), bytes.size(), 0600)) {
        return false;
    }
    m_dirty = false;
    m_unsaved.clear();
    // What this store wrote is what it holds; a later change of the file is another's.
    m_fileKnown = stat(m_path.c_str(), &m_fileStatus) == 0;
    return true;
}

// The values are lent to the tree that is encoded rather than copied, a store may hold millions,
// and given back whatever the encoding ends with, a throw included.
bool UserDefaultsStore::encode(std::string* bytes, std::string* why)
{
    PropertyListValue top = PropertyListValue::ofKind(PropertyListValue::kDictionary);
    top.keys.reserve(m_values.size());
    top.items.reserve(m_values.size());
    for (const auto& entry : m_values) {
        top.keys.push_back(entry.first);
    }
    // Nothing below throws before the encoding: the items have their room.
    for (auto& entry : m_values) {
        top.items.push_back(std::move(entry.second.value));
    }
    const auto giveBack = [&] {
        size_t i = 0;
        for (auto& entry : m_values) {
            entry.second.value = std::move(top.items[i++]);
        }
    };
    PropertyListForm form = PropertyListForm::kBinary;
    bool held = false;
    try {
        held = encodePropertyList(top, PropertyListForm::kBinary, bytes, &form, why, recordPerEntry());
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
    return held;
}

bool UserDefaultsStore::acceptsKey(const std::string& key)
{
    const size_t wrong = invalidUtf8At(key);
    if (wrong == std::string::npos) {
        return true;
    }
    CCLog("fennec: user defaults: the key '%s' is not UTF-8 text (a wrong byte at %zu); nothing is set",
          printableForLog(key).c_str(), wrong);
    return false;
}

// A setter that runs out of memory sets nothing, with a line: the store stays as it was.
template <typename Make>
bool UserDefaultsStore::set(const std::string& key, Make make)
{
    try {
        Setting setting;
        return acceptsKey(key) && make(&setting) && store(key, setting);
    } catch (const std::bad_alloc&) {
        CCLog("fennec: user defaults: there is no memory to set a value; nothing is set");
        return false;
    }
}

bool UserDefaultsStore::store(const std::string& key, const Setting& setting)
{
    ensureRead();
    // A key marked unsaved holds this run's value, which a read of the file keeps: the mark is
    // undone when the value cannot be placed.
    const auto marked = m_unsaved.insert(key);
    try {
        m_values[key] = setting;
    } catch (...) {
        if (marked.second) {
            m_unsaved.erase(marked.first);
        }
        throw;
    }
    m_dirty = true;
    return true;
}

const UserDefaultsStore::Setting* UserDefaultsStore::setting(const std::string& key)
{
    ensureRead();
    auto found = m_values.find(key);
    if (found == m_values.end() || !isSettingKind(found->second.value)) {
        return nullptr;
    }
    return &found->second;
}

bool UserDefaultsStore::hasObject(const std::string& key)
{
    ensureRead();
    return m_values.count(key) != 0;
}

bool UserDefaultsStore::isSaved(const std::string& key)
{
    return ensureRead() && m_unsaved.count(key) == 0;
}

bool UserDefaultsStore::holdsSetting(const std::string& key)
{
    if (setting(key) != nullptr) {
        return true;
    }
    auto found = m_values.find(key);
    if (found != m_values.end() && m_otherKindsSaid.insert(key).second) {
        CCLog("fennec: user defaults: '%s' holds %s, which the getters do not read; the default is returned",
              printableForLog(key).c_str(), found->second.value.kindName());
    }
    return false;
}

bool UserDefaultsStore::setBool(const std::string& key, bool value)
{
    return set(key, [&](Setting* setting) {
        setting->value = PropertyListValue::makeBoolean(value);
        return true;
    });
}

bool UserDefaultsStore::setInteger(const std::string& key, int value)
{
    return set(key, [&](Setting* setting) {
        setting->value = PropertyListValue::makeInteger(value);
        return true;
    });
}

bool UserDefaultsStore::setFloat(const std::string& key, float value)
{
    return set(key, [&](Setting* setting) {
        setting->value = PropertyListValue::makeReal(static_cast<double>(value));
        setting->single = true;
        return true;
    });
}

bool UserDefaultsStore::setDouble(const std::string& key, double value)
{
    return set(key, [&](Setting* setting) {
        setting->value = PropertyListValue::makeReal(value);
        return true;
    });
}

bool UserDefaultsStore::setString(const std::string& key, const std::string& value)
{
    return set(key, [&](Setting* setting) {
        const size_t wrong = invalidUtf8At(value);
        if (wrong != std::string::npos) {
            CCLog("fennec: user defaults: '%s' is not set: its string '%s' is not UTF-8 text (a wrong byte at %zu)",
                  printableForLog(key).c_str(), printableForLog(value).c_str(), wrong);
            return false;
        }
        setting->value = PropertyListValue::makeString(value);
        return true;
    });
}

bool UserDefaultsStore::boolValue(const std::string& key)
{
    const Setting* found = setting(key);
    if (found == nullptr) {
        return false;
    }
    const PropertyListValue& value = found->value;
    switch (value.kind) {
    case PropertyListValue::kReal:
        return value.real != 0.0;
    case PropertyListValue::kString:
        return textBoolValue(value.text());
    default:
        return value.integer != 0;
    }
}

int UserDefaultsStore::intValue(const std::string& key)
{
    const Setting* found = setting(key);
    if (found == nullptr) {
        return 0;
    }
    const PropertyListValue& value = found->value;
    switch (value.kind) {
    case PropertyListValue::kReal:
        return clampToInt(value.real);
    case PropertyListValue::kString:
        return textIntValue(value.text());
    default:
        return clampToInt(static_cast<double>(value.integer));
    }
}

float UserDefaultsStore::floatValue(const std::string& key)
{
    return static_cast<float>(doubleValue(key));
}

double UserDefaultsStore::doubleValue(const std::string& key)
{
    const Setting* found = setting(key);
    if (found == nullptr) {
        return 0.0;
    }
    const PropertyListValue& value = found->value;
    switch (value.kind) {
    case PropertyListValue::kReal:
        return value.real;
    case PropertyListValue::kString:
        return textDoubleValue(value.text());
    default:
        return static_cast<double>(value.integer);
    }
}

std::string UserDefaultsStore::stringValue(const std::string& key)
{
    const Setting* found = setting(key);
    if (found == nullptr) {
        return std::string();
    }
    const PropertyListValue& value = found->value;
    switch (value.kind) {
    case PropertyListValue::kReal:
        return found->single ? floatText(static_cast<float>(value.real)) : propertyListRealText(value.real);
    case PropertyListValue::kString:
        return value.text();
    default:
        return std::to_string(value.integer);
    }
}

bool UserDefaultsStore::textBoolValue(const std::string& text)
{
    size_t at = skipSpace(text);
    if (at < text.size() && strchr("YyTt", text[at]) != nullptr) {
        return true;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    while (at < text.size() && text[at] == '0') {
        ++at;
    }
    return at < text.size() && text[at] >= '1' && text[at] <= '9';
}

int UserDefaultsStore::textIntValue(const std::string& text)
{
    size_t at = skipSpace(text);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    value = negative ? -value : value;
    return clampToInt(static_cast<double>(value));
}

double UserDefaultsStore::textDoubleValue(const std::string& text)
{
    // Only decimal text counts: no hexadecimal, infinity or NaN spellings.
    size_t at = skipSpace(text);
    size_t digits = at;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
        ++digits;
    }
    if (digits >= text.size() || !(isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.')) {
        return 0.0;
    }
    if (text.compare(digits, 2, "0x") == 0 || text.compare(digits, 2, "0X") == 0) {
        return 0.0;
    }
    return strtod(text.c_str() + at, nullptr);
}

} // namespace platform
} // namespace fennec
