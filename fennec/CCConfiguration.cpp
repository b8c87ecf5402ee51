// Process-wide settings: engine keys at creation, GL facts once a context exists, then
// whatever configuration files and scripts add.
#include "CCConfiguration.h"

#include "ccMacros.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

NS_FN_BEGIN

CCConfiguration* CCConfiguration::s_gSharedConfiguration = nullptr;

namespace {

std::function<bool(CCGLFacts&)>& glFactsProvider()
{
    static std::function<bool(CCGLFacts&)> provider;
    return provider;
}

using ConfigFileLoadedHandler = std::function<void(const char*, const std::vector<std::string>&)>;

ConfigFileLoadedHandler& configFileLoadedHandler()
{
    static ConfigFileLoadedHandler handler;
    return handler;
}

} // namespace

CCConfiguration* CCConfiguration::sharedConfiguration()
{
    if (s_gSharedConfiguration == nullptr) {
        s_gSharedConfiguration = new CCConfiguration();
        s_gSharedConfiguration->init();
    }
    return s_gSharedConfiguration;
}

void CCConfiguration::purgeConfiguration()
{
    CC_SAFE_RELEASE_NULL(s_gSharedConfiguration);
}

void CCConfiguration::setGLFactsProvider(std::function<bool(CCGLFacts&)> provider)
{
    glFactsProvider() = std::move(provider);
}

void CCConfiguration::setConfigFileLoadedHandler(
    std::function<void(const char*, const std::vector<std::string>&)> handler)
{
    configFileLoadedHandler() = std::move(handler);
}

CCConfiguration::CCConfiguration()
    : m_nMaxTextureSize(0)
    , m_nMaxModelviewStackDepth(0)
    , m_bSupportsPVRTC(false)
    , m_bSupportsNPOT(false)
    , m_bSupportsBGRA8888(false)
    , m_bSupportsDiscardFramebuffer(false)
    , m_bSupportsShareableVAO(false)
    , m_nMaxSamplesAllowed(0)
    , m_nMaxTextureUnits(0)
    , m_bHasGLExtensions(false)
    , m_pValueDict(nullptr)
{
}

CCConfiguration::~CCConfiguration()
{
    CC_SAFE_RELEASE(m_pValueDict);
}

bool CCConfiguration::init()
{
    m_pValueDict = new CCDictionary();
    m_pValueDict->setObject(CCString::create(fennecVersion()), "fennec.version");
    m_pValueDict->setObject(CCBool::create(false), "fennec.compiled_with_profiler");
    m_pValueDict->setObject(CCBool::create(true), "fennec.compiled_with_gl_state_cache");
    return true;
}

void CCConfiguration::gatherGPUInfo()
{
    CCGLFacts facts;
    if (!glFactsProvider() || !glFactsProvider()(facts)) {
        CCLog("fennec: CCConfiguration: no GL context to gather facts from");
        return;
    }

    m_pValueDict->setObject(CCString::create(facts.vendor), "gl.vendor");
    m_pValueDict->setObject(CCString::create(facts.renderer), "gl.renderer");
    m_pValueDict->setObject(CCString::create(facts.version), "gl.version");

    m_sGLExtensions = facts.extensions;
    m_bHasGLExtensions = true;

    m_nMaxTextureSize = facts.maxTextureSize;
    m_pValueDict->setObject(CCInteger::create(m_nMaxTextureSize), "gl.max_texture_size");
    m_nMaxTextureUnits = facts.maxTextureUnits;
    m_pValueDict->setObject(CCInteger::create(m_nMaxTextureUnits), "gl.max_texture_units");
    m_nMaxSamplesAllowed = facts.maxSamplesAllowed;
    m_pValueDict->setObject(CCInteger::create(m_nMaxSamplesAllowed), "gl.max_samples_allowed");

    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    m_pValueDict->setObject(CCBool::create(m_bSupportsPVRTC), "gl.supports_PVRTC");

    // Every supported device draws textures of any size.
    m_bSupportsNPOT = true;
    m_pValueDict->setObject(CCBool::create(m_bSupportsNPOT), "gl.supports_NPOT");

    // Three eights: as a substring this also finds the name that ends in four. Mesa and most
    // desktop drivers offer the same upload (BGRA as both internal format and format) under
    // the EXT name; the APPLE one wants RGBA inside and does not qualify.
    m_bSupportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888") ||
                          checkForGLExtension("GL_EXT_texture_format_BGRA8888");
    m_pValueDict->setObject(CCBool::create(m_bSupportsBGRA8888), "gl.supports_BGRA8888");

    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    m_pValueDict->setObject(CCBool::create(m_bSupportsDiscardFramebuffer), "gl.supports_discard_framebuffer");

    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");
    m_pValueDict->setObject(CCBool::create(m_bSupportsShareableVAO), "gl.supports_vertex_array_object");

    if (facts.pendingError != 0) {
        CCLog("OpenGL error 0x%04X in %s %s %d\n", facts.pendingError, "fennec/CCConfiguration", __FUNCTION__, __LINE__);
    }
}

int CCConfiguration::getMaxTextureSize() const
{
    return m_nMaxTextureSize;
}

int CCConfiguration::getMaxModelviewStackDepth() const
{
    return m_nMaxModelviewStackDepth;
}

int CCConfiguration::getMaxTextureUnits() const
{
    return m_nMaxTextureUnits;
}

bool CCConfiguration::supportsNPOT() const
{
    return m_bSupportsNPOT;
}

bool CCConfiguration::supportsPVRTC() const
{
    return m_bSupportsPVRTC;
}

bool CCConfiguration::supportsBGRA8888() const
{
    return m_bSupportsBGRA8888;
}

bool CCConfiguration::supportsDiscardFramebuffer() const
{
    return m_bSupportsDiscardFramebuffer;
}

bool CCConfiguration::supportsShareableVAO() const
{
    return m_bSupportsShareableVAO;
}

bool CCConfiguration::checkForGLExtension(const std::string& searchName) const
{
    return m_bHasGLExtensions && m_sGLExtensions.find(searchName) != std::string::npos;
}

const char* CCConfiguration::getCString(const char* key, const char* default_value) const
{
    CCObject* object = m_pValueDict->objectForKey(key);
    if (object == nullptr) {
        return default_value;
    }
    if (CCString* text = dynamic_cast<CCString*>(object)) {
        return text->getCString();
    }
    CCAssert(false, "Key found, but from different type");
    return default_value;
}

bool CCConfiguration::getBool(const char* key, bool default_value) const
{
    CCObject* object = m_pValueDict->objectForKey(key);
    if (object == nullptr) {
        return default_value;
    }
    if (CCBool* value = dynamic_cast<CCBool*>(object)) {
        return value->getValue();
    }
    if (CCString* text = dynamic_cast<CCString*>(object)) {
        return text->boolValue();
    }
    CCAssert(false, "Key found, but from different type");
    return default_value;
}

double CCConfiguration::getNumber(const char* key, double default_value) const
{
    CCObject* object = m_pValueDict->objectForKey(key);
    if (object == nullptr) {
        return default_value;
    }
    if (CCDouble* value = dynamic_cast<CCDouble*>(object)) {
        return value->getValue();
    }
    if (CCInteger* value = dynamic_cast<CCInteger*>(object)) {
        return value->getValue();
    }
    if (CCString* text = dynamic_cast<CCString*>(object)) {
        return text->doubleValue();
    }
    CCAssert(false, "Key found, but from different type");
    return default_value;
}

CCObject* CCConfiguration::getObject(const char* key) const
{
    return m_pValueDict->objectForKey(key);
}

void CCConfiguration::setObject(const char* key, CCObject* value)
{
    m_pValueDict->setObject(value, key);
    m_writtenValues.erase(key);
}

void CCConfiguration::removeObject(const char* key)
{
    m_pValueDict->removeObjectForKey(key);
    m_writtenValues.erase(key);
}

bool CCConfiguration::getWrittenValue(const char* key, std::string* element, std::string* text) const
{
    const auto found = m_writtenValues.find(key);
    if (found == m_writtenValues.end()) {
        return false;
    }
    if (element != nullptr) {
        *element = found->second.element;
    }
    if (text != nullptr) {
        *text = found->second.text;
    }
    return true;
}

void CCConfiguration::dumpInfo() const
{
    CCPrettyPrinter visitor(0);
    m_pValueDict->acceptVisitor(visitor);
    CCLog("%s", visitor.getResult().c_str());
}

namespace {

// The engine's own settings, as opposed to keys a game adds for itself.
bool isEngineKey(const char* key)
{
    return std::strncmp(key, "fennec.", 7) == 0;
}

struct WrittenEntry
{
    std::string key;
    std::string element;
    std::string text;
};

std::string trimmed(const char* text)
{
    std::string result = text != nullptr ? text : "";
    const size_t first = result.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    return result.substr(first, result.find_last_not_of(" \t\r\n") - first + 1);
}

// Base64 data is written across lines; the log line quotes it on one, and only its start.
std::string dataText(const char* text)
{
    std::string result;
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') {
            result += *c;
        }
    }
    const size_t kQuoted = 64;
    return result.size() > kQuoted ? result.substr(0, kQuoted) + "..." : result;
}

// The entries of the "data" dictionary of an XML configuration file as their author wrote
// them, in the file's order. libplist reads what the engine keeps of them, but it reads an
// integer past 64 bits as -1, a boolean as 1 or 0, and leaves dates and data out; this is
// what the file said. Empty for binary files and anything the XML reader cannot read (the
// property-list reader has already accepted the file by then).
std::vector<WrittenEntry> readWrittenData(const char* filename)
{
    std::vector<WrittenEntry> entries;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string path = files->fullPathForFilename(filename);
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes(files->getFileData(path.c_str(), "rb", &size));
    const char* text = reinterpret_cast<const char*>(bytes.get());
    if (text == nullptr || size == 0 || (size >= 6 && std::memcmp(text, "bplist", 6) == 0)) {
        return entries;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, static_cast<size_t>(size)) != tinyxml2::XML_SUCCESS) {
        return entries;
    }
    const tinyxml2::XMLElement* top = document.RootElement();
    if (top != nullptr && std::strcmp(top->Name(), "plist") == 0) {
        top = top->FirstChildElement();
    }
    if (top == nullptr || std::strcmp(top->Name(), "dict") != 0) {
        return entries;
    }
    const tinyxml2::XMLElement* data = nullptr;
    for (const tinyxml2::XMLElement* key = top->FirstChildElement("key"); key != nullptr;
         key = key->NextSiblingElement("key")) {
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (value != nullptr && std::strcmp(value->Name(), "dict") == 0 && key->GetText() != nullptr &&
            std::strcmp(key->GetText(), "data") == 0) {
            data = value;
        }
    }
    if (data == nullptr) {
        return entries;
    }
    for (const tinyxml2::XMLElement* key = data->FirstChildElement("key"); key != nullptr;
         key = key->NextSiblingElement("key")) {
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (value == nullptr || std::strcmp(value->Name(), "key") == 0) {
            continue;
        }
        WrittenEntry entry;
        entry.key = key->GetText() != nullptr ? key->GetText() : "";
        entry.element = value->Name();
        if (entry.element == "true" || entry.element == "false") {
            entry.text = entry.element;
        } else if (entry.element == "string") {
            entry.text = value->GetText() != nullptr ? value->GetText() : "";
        } else if (entry.element == "data") {
            entry.text = dataText(value->GetText());
        } else if (entry.element != "array" && entry.element != "dict") {
            entry.text = trimmed(value->GetText());
        }
        entries.push_back(entry);
    }
    return entries;
}

// Why the configuration cannot keep a value as its file wrote it; NULL when it can. Said only
// of values no reader has refused with its own line.
const char* unkeptReason(const std::string& element, const std::string& text)
{
    if (element == "date") {
        return "is a date, which the configuration does not hold";
    }
    if (element == "data") {
        return "is data, which the configuration does not hold";
    }
    if (element == "integer") {
        errno = 0;
        strtoll(text.c_str(), nullptr, 0);
        if (errno == ERANGE) {
            return "must be an integer from -9223372036854775808 to 9223372036854775807";
        }
    }
    return nullptr;
}

} // namespace

void CCConfiguration::loadConfigFile(const char* filename)
{
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(filename);
    if (dict == nullptr) {
        // A missing or damaged file leaves the settings as they are.
        CCLog("fennec: CCConfiguration: cannot create dictionary from config file: %s", filename);
        return;
    }

    CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
    CCString* format = metadata != nullptr ? dynamic_cast<CCString*>(metadata->objectForKey("format")) : nullptr;
    if (format == nullptr || format->intValue() != 1) {
        CCLog("Invalid config format for file: %s", filename);
        return;
    }

    CCDictionary* data = dynamic_cast<CCDictionary*>(dict->objectForKey("data"));
    if (data == nullptr) {
        CCLog("Expected 'data' dict, but not found. Config file: %s", filename);
        return;
    }

    // A key written twice holds its last value, as the dictionary does.
    std::map<std::string, WrittenValue> written;
    const std::vector<WrittenEntry> entries = readWrittenData(filename);
    for (const WrittenEntry& entry : entries) {
        written[entry.key] = WrittenValue{ entry.element, entry.text };
    }

    std::vector<std::string> added;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(data, element)
    {
        const char* key = element->getStrKey();
        if (m_pValueDict->objectForKey(key) != nullptr) {
            CCLog("Key already present. Ignoring '%s'", key);
        } else if (isEngineKey(key) && dynamic_cast<CCString*>(element->getObject()) == nullptr) {
            // The engine reads its own settings with typed getters, natively and at start-up,
            // where a list or a dictionary would fail the misuse check and stop the game.
            CCLog("fennec: CCConfiguration: '%s' must be a single value; ignored. Config file: %s", key, filename);
        } else {
            m_pValueDict->setObject(element->getObject(), key);
            const auto found = written.find(key);
            if (found != written.end()) {
                m_writtenValues[key] = found->second;
            }
            added.push_back(key);
        }
    }
    // Dates and data have no container in the engine, so the dictionary read left them out:
    // they are known only as written, long enough for a reader to refuse them.
    for (const WrittenEntry& entry : entries) {
        const WrittenValue& value = written[entry.key];
        if ((value.element != "date" && value.element != "data") || data->objectForKey(entry.key) != nullptr ||
            std::find(added.begin(), added.end(), entry.key) != added.end()) {
            continue;
        }
        if (m_pValueDict->objectForKey(entry.key) != nullptr) {
            CCLog("Key already present. Ignoring '%s'", entry.key.c_str());
            continue;
        }
        m_writtenValues[entry.key] = value;
        added.push_back(entry.key);
    }

    if (configFileLoadedHandler()) {
        configFileLoadedHandler()(filename, added);
    }

    // What no reader took up and the configuration cannot keep as written goes, with a line:
    // a game would otherwise read -1 for a number its file wrote, or nothing without a word.
    for (const std::string& key : added) {
        const auto found = m_writtenValues.find(key);
        if (found == m_writtenValues.end()) {
            continue;
        }
        const WrittenValue value = found->second;
        if (const char* reason = unkeptReason(value.element, value.text)) {
            CCLog("fennec: CCConfiguration: '%s' in %s %s: '%s' %s", key.c_str(), filename, reason, value.text.c_str(),
                  value.element == "integer" ? "refused" : "left out");
            removeObject(key.c_str());
        }
    }
}

NS_FN_END
