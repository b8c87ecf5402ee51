// User defaults kept as an XML property list written atomically with owner-only access.
#include "platform_linux/plist/UserDefaultsStore.h"

#include "platform/CCCommon.h"
#include "platform_linux/files/AtomicFile.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/plist/PropertyListReader.h"

#include <plist/plist.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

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
    , m_dirty(false)
{
    load();
}

UserDefaultsStore::~UserDefaultsStore()
{
    // The phone writes pending defaults when the application ends; so does this store.
    if (m_dirty) {
        synchronize();
    }
}

// The values at the top of the file's dictionary: booleans, integers, reals and strings; other
// kinds and containers are skipped. Each value is a copy, counted against the reader's budget:
// the binary form may give one string to many keys.
class UserDefaultsStore::FileReader : public PropertyListHandler
{
public:
    FileReader(size_t size, std::map<std::string, Value>* values)
        : m_budget(propertyListMemoryBudget(size))
        , m_values(values)
    {
    }

    bool readDictionary() const { return m_readDictionary; }

    bool beginDictionary(uint64_t) override
    {
        m_readDictionary = m_readDictionary || m_depth == 0;
        ++m_depth;
        return true;
    }
    bool endDictionary() override
    {
        --m_depth;
        return true;
    }
    bool beginArray(uint64_t) override
    {
        ++m_depth;
        return true;
    }
    bool endArray() override
    {
        --m_depth;
        return true;
    }
    bool key(const std::string& key) override
    {
        if (m_depth == 1) {
            m_key = key;
        }
        return true;
    }
    bool string(const PropertyListString& value, uint64_t) override
    {
        return !atTop() || keep(Value{ Value::kString, 0, 0.0, value.text() });
    }
    bool boolean(bool value, uint64_t) override
    {
        return !atTop() || keep(Value{ Value::kBool, value ? 1 : 0, 0.0, std::string() });
    }
    bool scalar(const PropertyListScalar& value, uint64_t) override
    {
        if (!value.reads) {
            return refuse(value.written);
        }
        if (!atTop()) {
            return true;
        }
        if (value.kind == PropertyListScalar::kInteger && value.fitsInt64) {
            return keep(Value{ Value::kInteger, value.integer, 0.0, std::string() });
        }
        // An integer past 64 bits is kept as the nearest real rather than lost.
        if (value.kind == PropertyListScalar::kInteger || value.kind == PropertyListScalar::kReal) {
            return keep(Value{ Value::kDouble, 0, value.real, std::string() });
        }
        return true;
    }

private:
    bool atTop() const { return m_readDictionary && m_depth == 1; }

    bool keep(const Value& value)
    {
        m_kept += m_key.size() + value.text.size();
        if (m_kept > m_budget) {
            return refuse("too large");
        }
        (*m_values)[m_key] = value;
        return true;
    }

    const uint64_t m_budget;
    std::map<std::string, Value>* m_values;
    bool m_readDictionary = false;
    int m_depth = 0;
    std::string m_key;
    uint64_t m_kept = 0;
};

void UserDefaultsStore::load()
{
    if (m_path.empty()) {
        return;
    }
    removeStaleTemporaryFiles(m_path);
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        return;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, Value> values;
    FileReader reader(bytes.size(), &values);
    if (readPropertyList(bytes.data(), bytes.size(), reader).result != PropertyListOutcome::kRead ||
        !reader.readDictionary()) {
        CCLog("fennec: user defaults in %s are damaged; starting without them", m_path.c_str());
        keepDamagedFile();
        return;
    }
    m_values.swap(values);
}

// The next save would overwrite what the player had: the damaged file is kept beside it, for
// whoever wants to recover it. Every damaged file gets a name of its own (".damaged", then
// ".damaged.1", ".damaged.2", ...), so a later one never replaces an earlier copy.
void UserDefaultsStore::keepDamagedFile() const
{
    std::string kept = m_path + ".damaged";
    struct stat existing;
    for (unsigned long copy = 1; lstat(kept.c_str(), &existing) == 0; ++copy) {
        kept = m_path + ".damaged." + std::to_string(copy);
    }
    if (std::rename(m_path.c_str(), kept.c_str()) == 0) {
        CCLog("fennec: the damaged user defaults are kept as %s", kept.c_str());
    } else {
        CCLog("fennec: the damaged user defaults cannot be kept as %s: %s", kept.c_str(), strerror(errno));
    }
}

bool UserDefaultsStore::synchronize()
{
    if (m_path.empty()) {
        CCLog("fennec: user defaults cannot be saved: there is no writable directory");
        return false;
    }
    plist_t root = plist_new_dict();
    for (const auto& entry : m_values) {
        const Value& value = entry.second;
        plist_t node = nullptr;
        switch (value.kind) {
        case Value::kBool:
            node = plist_new_bool(value.integer != 0);
            break;
        case Value::kInteger:
            node = plist_new_uint(static_cast<uint64_t>(value.integer));
            break;
        case Value::kFloat:
        case Value::kDouble:
            node = plist_new_real(value.real);
            break;
        case Value::kString:
            node = plist_new_string(value.text.c_str());
            break;
        }
        plist_dict_set_item(root, entry.first.c_str(), node);
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    bool written = xml != nullptr && writeFileAtomically(m_path, xml, length, 0600);
    if (xml != nullptr) {
        plist_to_xml_free(xml);
    }
    if (written) {
        m_dirty = false;
    }
    return written;
}

void UserDefaultsStore::store(const std::string& key, const Value& value)
{
    m_values[key] = value;
    m_dirty = true;
}

const UserDefaultsStore::Value* UserDefaultsStore::find(const std::string& key) const
{
    auto found = m_values.find(key);
    return found == m_values.end() ? nullptr : &found->second;
}

bool UserDefaultsStore::hasObject(const std::string& key) const
{
    return find(key) != nullptr;
}

void UserDefaultsStore::setBool(const std::string& key, bool value)
{
    store(key, Value{Value::kBool, value ? 1 : 0, 0.0, std::string()});
}

void UserDefaultsStore::setInteger(const std::string& key, int value)
{
    store(key, Value{Value::kInteger, value, 0.0, std::string()});
}

void UserDefaultsStore::setFloat(const std::string& key, float value)
{
    store(key, Value{Value::kFloat, 0, static_cast<double>(value), std::string()});
}

void UserDefaultsStore::setDouble(const std::string& key, double value)
{
    store(key, Value{Value::kDouble, 0, value, std::string()});
}

void UserDefaultsStore::setString(const std::string& key, const std::string& value)
{
    store(key, Value{Value::kString, 0, 0.0, value});
}

void UserDefaultsStore::removeObject(const std::string& key)
{
    if (m_values.erase(key) > 0) {
        m_dirty = true;
    }
}

bool UserDefaultsStore::boolValue(const std::string& key) const
{
    const Value* value = find(key);
    if (value == nullptr) {
        return false;
    }
    switch (value->kind) {
    case Value::kBool:
    case Value::kInteger:
        return value->integer != 0;
    case Value::kFloat:
    case Value::kDouble:
        return value->real != 0.0;
    case Value::kString:
        return textBoolValue(value->text);
    }
    return false;
}

int UserDefaultsStore::intValue(const std::string& key) const
{
    const Value* value = find(key);
    if (value == nullptr) {
        return 0;
    }
    switch (value->kind) {
    case Value::kBool:
    case Value::kInteger:
        return clampToInt(static_cast<double>(value->integer));
    case Value::kFloat:
    case Value::kDouble:
        return clampToInt(value->real);
    case Value::kString:
        return textIntValue(value->text);
    }
    return 0;
}

float UserDefaultsStore::floatValue(const std::string& key) const
{
    return static_cast<float>(doubleValue(key));
}

double UserDefaultsStore::doubleValue(const std::string& key) const
{
    const Value* value = find(key);
    if (value == nullptr) {
        return 0.0;
    }
    switch (value->kind) {
    case Value::kBool:
    case Value::kInteger:
        return static_cast<double>(value->integer);
    case Value::kFloat:
    case Value::kDouble:
        return value->real;
    case Value::kString:
        return textDoubleValue(value->text);
    }
    return 0.0;
}

std::string UserDefaultsStore::stringValue(const std::string& key) const
{
    const Value* value = find(key);
    if (value == nullptr) {
        return std::string();
    }
    switch (value->kind) {
    case Value::kBool:
    case Value::kInteger:
        return std::to_string(value->integer);
    case Value::kFloat:
        return floatText(static_cast<float>(value->real));
    case Value::kDouble:
        return propertyListRealText(value->real);
    case Value::kString:
        return value->text;
    }
    return std::string();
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
