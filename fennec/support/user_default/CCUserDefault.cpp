// Typed settings over the platform store, with the one-way migration out of the legacy XML
// file: a key leaves the file the first time it is read or written.
#include "support/user_default/CCUserDefault.h"

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform_linux/files/AtomicFile.h"
#include "platform_linux/plist/UserDefaultsStore.h"

#include <tinyxml2.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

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

// Finds the key's element in the legacy file. The file is deleted once its root has no
// children left: every key has moved.
bool findLegacyElement(const char* pKey, LegacyEntry* entry)
{
    if (pKey == nullptr || !CCUserDefault::isXMLFileExist()) {
        return false;
    }
    const std::string& path = CCUserDefault::getXMLFilePath();
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (data == nullptr) {
        CCLog("can not read xml file");
        return false;
    }
    entry->document.Parse(reinterpret_cast<const char*>(data), size);
    delete[] data;
    tinyxml2::XMLElement* root = entry->document.Error() ? nullptr : entry->document.RootElement();
    if (root == nullptr) {
        // A damaged file keeps what it holds: nothing is removed from it.
        CCLog("read root node error");
        CCLog("fennec: the legacy user defaults file %s is damaged (%s); its keys stay in it", path.c_str(),
              entry->document.Error() ? entry->document.ErrorName() : "it has no root element");
        return false;
    }
    if (root->FirstChildElement() == nullptr) {
        unlink(path.c_str());
        return false;
    }
    entry->element = root->FirstChildElement(pKey);
    return entry->element != nullptr;
}

void saveLegacyDocument(tinyxml2::XMLDocument& document)
{
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    platform::writeFileAtomically(CCUserDefault::getXMLFilePath(), printer.CStr(),
                                  static_cast<size_t>(printer.CStrSize() - 1), 0600);
}

void removeLegacyElement(LegacyEntry* entry)
{
    entry->document.DeleteNode(entry->element);
    entry->element = nullptr;
    saveLegacyDocument(entry->document);
}

void dropLegacyKey(const char* pKey)
{
    LegacyEntry entry;
    if (findLegacyElement(pKey, &entry)) {
        removeLegacyElement(&entry);
    }
}

// The key's text in the legacy file, removed from it. False when the file has no text for
// the key (an element without text is removed all the same).
bool takeLegacyText(const char* pKey, std::string* text)
{
    // The legacy file is never written to: a value the store already has is newer than the
    // file's, which is left there only when its rewrite failed.
    if (pKey != nullptr && store().hasObject(pKey)) {
        dropLegacyKey(pKey);
        return false;
    }
    LegacyEntry entry;
    if (!findLegacyElement(pKey, &entry)) {
        return false;
    }
    const char* value = entry.element->GetText();
    if (value != nullptr) {
        *text = value;
    }
    removeLegacyElement(&entry);
    return value != nullptr;
}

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
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        bool value = text == "true";
        store().setBool(pKey, value);
        flush();
        return value;
    }
    if (pKey == nullptr || !store().hasObject(pKey)) {
        return defaultValue;
    }
    return store().boolValue(pKey);
}

int CCUserDefault::getIntegerForKey(const char* pKey)
{
    return getIntegerForKey(pKey, 0);
}

int CCUserDefault::getIntegerForKey(const char* pKey, int defaultValue)
{
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        int value = platform::UserDefaultsStore::textIntValue(text);
        store().setInteger(pKey, value);
        flush();
        return value;
    }
    if (pKey == nullptr || !store().hasObject(pKey)) {
        return defaultValue;
    }
    return store().intValue(pKey);
}

float CCUserDefault::getFloatForKey(const char* pKey)
{
    return getFloatForKey(pKey, 0.0f);
}

float CCUserDefault::getFloatForKey(const char* pKey, float defaultValue)
{
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        float value = static_cast<float>(platform::UserDefaultsStore::textDoubleValue(text));
        store().setFloat(pKey, value);
        flush();
        return value;
    }
    if (pKey == nullptr || !store().hasObject(pKey)) {
        return defaultValue;
    }
    return store().floatValue(pKey);
}

double CCUserDefault::getDoubleForKey(const char* pKey)
{
    return getDoubleForKey(pKey, 0.0);
}

double CCUserDefault::getDoubleForKey(const char* pKey, double defaultValue)
{
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        double value = platform::UserDefaultsStore::textDoubleValue(text);
        store().setDouble(pKey, value);
        flush();
        return value;
    }
    if (pKey == nullptr || !store().hasObject(pKey)) {
        return defaultValue;
    }
    return store().doubleValue(pKey);
}

std::string CCUserDefault::getStringForKey(const char* pKey)
{
    return getStringForKey(pKey, "");
}

std::string CCUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue)
{
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        store().setString(pKey, text);
        flush();
        return text;
    }
    if (pKey == nullptr || !store().hasObject(pKey)) {
        return defaultValue;
    }
    return store().stringValue(pKey);
}

void CCUserDefault::setBoolForKey(const char* pKey, bool value)
{
    if (pKey == nullptr) {
        return;
    }
    dropLegacyKey(pKey);
    store().setBool(pKey, value);
}

void CCUserDefault::setIntegerForKey(const char* pKey, int value)
{
    if (pKey == nullptr) {
        return;
    }
    dropLegacyKey(pKey);
    store().setInteger(pKey, value);
}

void CCUserDefault::setFloatForKey(const char* pKey, float value)
{
    if (pKey == nullptr) {
        return;
    }
    dropLegacyKey(pKey);
    store().setFloat(pKey, value);
}

void CCUserDefault::setDoubleForKey(const char* pKey, double value)
{
    if (pKey == nullptr) {
        return;
    }
    dropLegacyKey(pKey);
    store().setDouble(pKey, value);
}

void CCUserDefault::setStringForKey(const char* pKey, const std::string& value)
{
    if (pKey == nullptr) {
        return;
    }
    dropLegacyKey(pKey);
    store().setString(pKey, value);
}

void CCUserDefault::flush()
{
    store().synchronize();
}

NS_FN_END
