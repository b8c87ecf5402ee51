// Typed settings over the platform store, with the one-way migration out of the legacy XML
// file: a key leaves the file the first time it is read or written. A call that runs out of
// memory says so in one line and leaves the store and the legacy file as they were.
#include "support/user_default/CCUserDefault.h"

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform_linux/files/AtomicFile.h"
#include "platform_linux/files/RegularFile.h"
#include "platform_linux/plist/UserDefaultsStore.h"

#include <tinyxml2.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

NS_FN_BEGIN

CCUserDefault* CCUserDefault::m_spUserDefault = nullptr;
std::string CCUserDefault::m_sFilePath;
bool CCUserDefault::m_sbIsFilePathInitialized = false;

namespace {

platform::UserDefaultsStore& store()
{
    return platform::UserDefaultsStore::standard();
}

// The legacy file, parsed, with the element that holds one key.
struct LegacyEntry
{
    tinyxml2::XMLDocument document{true, tinyxml2::PRESERVE_WHITESPACE};
    tinyxml2::XMLElement* element = nullptr;
};

// The legacy file's root element, parsed into the document; NULL (logged) when the file cannot
// be read or is damaged. The file is deleted once its root has no children left: every key has
// moved.
tinyxml2::XMLElement* readLegacyRoot(tinyxml2::XMLDocument* document)
{
    if (!CCUserDefault::isXMLFileExist()) {
        return nullptr;
    }
    const std::string& path = CCUserDefault::getXMLFilePath();
    platform::RegularFile file;
    std::vector<char> bytes;
    if (!file.open(path) || !file.readAll(platform::UserDefaultsStore::kLargestFile, &bytes)) {
        CCLog("can not read xml file");
        CCLog("fennec: the legacy user defaults file %s cannot be read (%s); its keys stay in it", path.c_str(),
              file.reason().c_str());
        return nullptr;
    }
    document->Parse(bytes.data(), bytes.size());
    tinyxml2::XMLElement* root = document->Error() ? nullptr : document->RootElement();
    if (root == nullptr) {
        // A damaged file keeps what it holds: nothing is removed from it.
        CCLog("read root node error");
        CCLog("fennec: the legacy user defaults file %s is damaged (%s); its keys stay in it", path.c_str(),
              document->Error() ? document->ErrorName() : "it has no root element");
        return nullptr;
    }
    if (root->FirstChildElement() == nullptr) {
        unlink(path.c_str());
        return nullptr;
    }
    return root;
}

bool findLegacyElement(const char* pKey, LegacyEntry* entry)
{
    if (pKey == nullptr) {
        return false;
    }
    tinyxml2::XMLElement* root = readLegacyRoot(&entry->document);
    entry->element = root == nullptr ? nullptr : root->FirstChildElement(pKey);
    return entry->element != nullptr;
}

void saveLegacyDocument(tinyxml2::XMLDocument& document)
{
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    platform::removeStaleTemporaryFiles(CCUserDefault::getXMLFilePath());
    platform::writeFileAtomically(CCUserDefault::getXMLFilePath(), printer.CStr(),
                                  static_cast<size_t>(printer.CStrSize() - 1), 0600);
}

// Removes from the legacy file every key whose value the store has saved: an element leaves the
// file only once what replaces it is on the disk.
void dropSavedLegacyKeys()
{
    tinyxml2::XMLDocument document{true, tinyxml2::PRESERVE_WHITESPACE};
    tinyxml2::XMLElement* root = readLegacyRoot(&document);
    if (root == nullptr) {
        return;
    }
    bool removed = false;
    for (tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;) {
        tinyxml2::XMLElement* next = element->NextSiblingElement();
        if (store().hasObject(element->Name()) && store().isSaved(element->Name())) {
            document.DeleteNode(element);
            removed = true;
        }
        element = next;
    }
    if (removed) {
        saveLegacyDocument(document);
    }
}

// The key's text in the legacy file. False when the file has no text for the key: an element
// without text holds no value and is removed at once. An element with text stays until the
// flush that saves its value in the store.
bool takeLegacyText(const char* pKey, std::string* text)
{
    if (pKey == nullptr) {
        return false;
    }
    if (store().hasObject(pKey)) {
        // The store's value is newer than the file's element, which the next flush removes.
        return false;
    }
    LegacyEntry entry;
    if (!findLegacyElement(pKey, &entry)) {
        return false;
    }
    const char* value = entry.element->GetText();
    if (value == nullptr) {
        entry.document.DeleteNode(entry.element);
        saveLegacyDocument(entry.document);
        return false;
    }
    *text = value;
    return true;
}

// Saves the store, then drops from the legacy file the keys it now holds on the disk.
void saveAndMoveLegacyKeys()
{
    if (store().synchronize()) {
        dropSavedLegacyKeys();
    }
}

// A getter: the legacy file's text of the key moves into the store (`fromText` converts it),
// else the store's setting of the key, else the default.
template <typename Value, typename FromText, typename Setter, typename Getter>
Value settingOrDefault(const char* pKey, Value defaultValue, FromText fromText, Setter setter, Getter getter)
{
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        const Value value = fromText(text);
        if ((store().*setter)(pKey, value)) {
            saveAndMoveLegacyKeys();
        }
        return value;
    }
    if (pKey == nullptr || !store().holdsSetting(pKey)) {
        return defaultValue;
    }
    return (store().*getter)(pKey);
}

// Runs a call of the game's. Memory that runs out in it (in the store, the legacy file or its
// rewrite) is said in one line, and `fallback` is what the call gives: the files stay as they
// were, and the game goes on.
template <typename Call, typename Fallback>
auto withMemory(const char* function, const char* outcome, Call call, Fallback fallback) -> decltype(call())
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        CCLog("fennec: user defaults: %s ran out of memory; %s", function, outcome);
        return fallback();
    }
}

const char kDefaultGiven[] = "the default is returned";
const char kNothingSet[] = "nothing is set";

} // namespace

CCUserDefault::CCUserDefault()
{
}

CCUserDefault::~CCUserDefault()
{
}

CCUserDefault* CCUserDefault::sharedUserDefault()
{
    initXMLFilePath();
    if (m_spUserDefault == nullptr) {
        m_spUserDefault = new CCUserDefault();
    }
    return m_spUserDefault;
}

void CCUserDefault::purgeSharedUserDefault()
{
    CC_SAFE_DELETE(m_spUserDefault);
}

void CCUserDefault::initXMLFilePath()
{
    if (m_sbIsFilePathInitialized) {
        return;
    }
    std::string cache = CCFileUtils::sharedFileUtils()->getCachePath();
    if (!cache.empty()) {
        m_sFilePath = cache + "UserDefault.xml";
    }
    m_sbIsFilePathInitialized = true;
}

const std::string& CCUserDefault::getXMLFilePath()
{
    return m_sFilePath;
}

bool CCUserDefault::isXMLFileExist()
{
    if (m_sFilePath.empty()) {
        return false;
    }
    struct stat info;
    return stat(m_sFilePath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(m_sFilePath.c_str(), R_OK) == 0;
}

bool CCUserDefault::getBoolForKey(const char* pKey)
{
    return getBoolForKey(pKey, false);
}

bool CCUserDefault::getBoolForKey(const char* pKey, bool defaultValue)
{
    using Store = platform::UserDefaultsStore;
    return withMemory(
        "getBoolForKey", kDefaultGiven,
        [&] {
            return settingOrDefault(
                pKey, defaultValue, [](const std::string& text) { return text == "true"; }, &Store::setBool,
                &Store::boolValue);
        },
        [&] { return defaultValue; });
}

int CCUserDefault::getIntegerForKey(const char* pKey)
{
    return getIntegerForKey(pKey, 0);
}

int CCUserDefault::getIntegerForKey(const char* pKey, int defaultValue)
{
    using Store = platform::UserDefaultsStore;
    return withMemory(
        "getIntegerForKey", kDefaultGiven,
        [&] { return settingOrDefault(pKey, defaultValue, &Store::textIntValue, &Store::setInteger, &Store::intValue); },
        [&] { return defaultValue; });
}

float CCUserDefault::getFloatForKey(const char* pKey)
{
    return getFloatForKey(pKey, 0.0f);
}

float CCUserDefault::getFloatForKey(const char* pKey, float defaultValue)
{
    using Store = platform::UserDefaultsStore;
    return withMemory(
        "getFloatForKey", kDefaultGiven,
        [&] {
            return settingOrDefault(
                pKey, defaultValue,
                [](const std::string& text) { return static_cast<float>(Store::textDoubleValue(text)); },
                &Store::setFloat, &Store::floatValue);
        },
        [&] { return defaultValue; });
}

double CCUserDefault::getDoubleForKey(const char* pKey)
{
    return getDoubleForKey(pKey, 0.0);
}

double CCUserDefault::getDoubleForKey(const char* pKey, double defaultValue)
{
    using Store = platform::UserDefaultsStore;
    return withMemory(
        "getDoubleForKey", kDefaultGiven,
        [&] {
            return settingOrDefault(pKey, defaultValue, &Store::textDoubleValue, &Store::setDouble, &Store::doubleValue);
        },
        [&] { return defaultValue; });
}

std::string CCUserDefault::getStringForKey(const char* pKey)
{
    return getStringForKey(pKey, "");
}

std::string CCUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue)
{
    using Store = platform::UserDefaultsStore;
    return withMemory(
        "getStringForKey", kDefaultGiven,
        [&] {
            return settingOrDefault<std::string>(
                pKey, defaultValue, [](const std::string& text) { return text; }, &Store::setString,
                &Store::stringValue);
        },
        [&] { return defaultValue; });
}

void CCUserDefault::setBoolForKey(const char* pKey, bool value)
{
    if (pKey != nullptr) {
        withMemory("setBoolForKey", kNothingSet, [&] { store().setBool(pKey, value); }, [] {});
    }
}

void CCUserDefault::setIntegerForKey(const char* pKey, int value)
{
    if (pKey != nullptr) {
        withMemory("setIntegerForKey", kNothingSet, [&] { store().setInteger(pKey, value); }, [] {});
    }
}

void CCUserDefault::setFloatForKey(const char* pKey, float value)
{
    if (pKey != nullptr) {
        withMemory("setFloatForKey", kNothingSet, [&] { store().setFloat(pKey, value); }, [] {});
    }
}

void CCUserDefault::setDoubleForKey(const char* pKey, double value)
{
    if (pKey != nullptr) {
        withMemory("setDoubleForKey", kNothingSet, [&] { store().setDouble(pKey, value); }, [] {});
    }
}

void CCUserDefault::setStringForKey(const char* pKey, const std::string& value)
{
    if (pKey != nullptr) {
        withMemory("setStringForKey", kNothingSet, [&] { store().setString(pKey, value); }, [] {});
    }
}

void CCUserDefault::flush()
{
    withMemory("flush", "what is not saved stays to be saved, and the legacy file as it was", saveAndMoveLegacyKeys,
               [] {});
}

NS_FN_END
