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
        removeStaleTemporaryFiles(m_path);
    }
    load();
}

UserDefaultsStore::~UserDefaultsStore()
{
    // The phone writes pending defaults when the application ends; so does this store.
    if (m_dirty) {
        synchronize();
    }
}

bool UserDefaultsStore::ensureRead()
{
    if (m_read) {
        return true;
    }
    struct stat now;
    if (m_damagedSeen && stat(m_path.c_str(), &now) == 0 && now.st_dev == m_damagedStatus.st_dev &&
        now.st_ino == m_damagedStatus.st_ino && now.st_size == m_damagedStatus.st_size &&
        now.st_mtim.tv_sec == m_damagedStatus.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == m_damagedStatus.st_mtim.tv_nsec) {
        return false;
    }
    return load();
}

// Only a missing file is an empty store. A file that cannot be opened or read keeps what it
// holds: nothing replaces it until it reads. A file that reads but is damaged is set aside, never
// over an earlier copy, and the store starts without it.
bool UserDefaultsStore::load()
{
    PropertyListValue top = PropertyListValue::ofKind(PropertyListValue::kDictionary);
    if (m_path.empty()) {
        return takeFileValues(top);
    }
    RegularFile file;
    std::vector<char> bytes;
    if (!file.open(m_path)) {
        return file.problem() == RegularFile::kMissing ? takeFileValues(top) : unreadable(file.reason());
    }
    if (!file.readAll(kLargestFile, &bytes)) {
        return unreadable(file.reason());
    }
    const struct stat status = file.status();
    file.close();
    // The map's node for each entry (its links and colour, the key's string and the setting,
    // the allocator's word) is counted with the tree: the key's characters move into it.
    const uint64_t record = 4 * sizeof(void*) + sizeof(decltype(m_values)::value_type) + 16;
    const PropertyListOutcome outcome = readPropertyListTree(bytes.data(), bytes.size(), &top, record);
    std::string damage = outcome.why;
    if (outcome.result == PropertyListOutcome::kRead && top.kind != PropertyListValue::kDictionary) {
        damage = "it holds " + std::string(top.kindName()) + ", not a dictionary, at its top";
    } else if (outcome.result == PropertyListOutcome::kRead) {
        return takeFileValues(top);
    }
    std::string kept;
    int error = 0;
    if (!setFileAside(m_path, &kept, &error)) {
        m_damagedSeen = true;
        m_damagedStatus = status;
        return unreadable("it is damaged (" + damage + ") and cannot be set aside: " + strerror(error));
    }
    CCLog("fennec: user defaults in %s are damaged; starting without them (%s); the damaged file is kept as %s",
          m_path.c_str(), damage.c_str(), kept.c_str());
    top = PropertyListValue::ofKind(PropertyListValue::kDictionary);
    return takeFileValues(top);
}

bool UserDefaultsStore::takeFileValues(PropertyListValue& top)
{
    std::map<std::string, Setting> values;
    for (size_t i = 0; i < top.keys.size(); ++i) {
        values[std::move(top.keys[i])].value = std::move(top.items[i]);
    }
    // What this run set while the file could not be read is newer than the file.
    for (auto& change : m_changes) {
        values[change.first] = std::move(change.second);
    }
    if (!m_unreadable.empty()) {
        CCLog("fennec: user defaults in %s are read now", m_path.c_str());
    }
    m_values.swap(values);
    m_changes.clear();
    m_damagedSeen = false;
    m_read = true;
    m_unreadable.clear();
    m_notSavedSaid = false;
    return true;
}

bool UserDefaultsStore::unreadable(const std::string& reason)
{
    if (m_unreadable != reason) {
        CCLog("fennec: user defaults in %s cannot be read (%s); the file is left as it is, and read again at "
              "the next use",
              m_path.c_str(), reason.c_str());
        m_unreadable = reason;
    }
    return false;
}

bool UserDefaultsStore::synchronize()
{
    if (m_path.empty()) {
        CCLog("fennec: user defaults cannot be saved: there is no writable directory");
        return false;
    }
    if (!ensureRead()) {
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
        held = encodePropertyList(top, PropertyListForm::kBinary, bytes, &form, why);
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

bool UserDefaultsStore::store(const std::string& key, const Setting& setting)
{
    ensureRead();
    m_values[key] = setting;
    if (!m_read) {
        m_changes[key] = setting;
    }
    m_unsaved.insert(key);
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
    return acceptsKey(key) && store(key, Setting{ PropertyListValue::makeBoolean(value) });
}

bool UserDefaultsStore::setInteger(const std::string& key, int value)
{
    return acceptsKey(key) && store(key, Setting{ PropertyListValue::makeInteger(value) });
}

bool UserDefaultsStore::setFloat(const std::string& key, float value)
{
    return acceptsKey(key) && store(key, Setting{ PropertyListValue::makeReal(static_cast<double>(value)), true });
}

bool UserDefaultsStore::setDouble(const std::string& key, double value)
{
    return acceptsKey(key) && store(key, Setting{ PropertyListValue::makeReal(value) });
}

bool UserDefaultsStore::setString(const std::string& key, const std::string& value)
{
    if (!acceptsKey(key)) {
        return false;
    }
    const size_t wrong = invalidUtf8At(value);
    if (wrong != std::string::npos) {
        CCLog("fennec: user defaults: '%s' is not set: its string '%s' is not UTF-8 text (a wrong byte at %zu)",
              printableForLog(key).c_str(), printableForLog(value).c_str(), wrong);
        return false;
    }
    return store(key, Setting{ PropertyListValue::makeString(value) });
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
