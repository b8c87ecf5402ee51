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
#include "platform_linux/plist/PropertyListFile.h"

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

bool CCConfiguration::getWrittenNumber(const char* key, double* value) const
{
    const auto found = m_writtenValues.find(key);
    if (found == m_writtenValues.end() || !found->second.numberHeld) {
        return false;
    }
    *value = found->second.number;
    return true;
}

bool CCConfiguration::getWrittenValue(const char* key, std::string* element, std::string* text) const
{
    const auto found = m_writtenValues.find(key);
    if (found == m_writtenValues.end()) {
        return false;
    }
    const WrittenValue& written = found->second;
    if (element != nullptr) {
        *element = written.element;
    }
    if (text != nullptr) {
        if (written.text != nullptr) {
            *text = *written.text;
        } else if (std::strcmp(written.element, "string") == 0) {
            // The value read, unless something has set another kind of value there since.
            const CCString* value = dynamic_cast<CCString*>(m_pValueDict->objectForKey(key));
            if (value != nullptr) {
                *text = value->m_sString;
            } else {
                text->clear();
            }
        } else if (std::strcmp(written.element, "true") == 0 || std::strcmp(written.element, "false") == 0) {
            *text = written.element;
        } else {
            text->clear();
        }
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

// The configuration file read once, as a dictionary, with how it wrote each entry of its
// "data" dictionary; NULL, with why in *damage, when there is no such dictionary to read.
CCDictionary* readConfigFile(const char* filename, std::vector<platform::PropertyListEntry>* entries,
                             std::string* damage)
{
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string path = files->fullPathForFilename(filename);
    // Checked first so that a missing file gets the configuration's line alone.
    if (!files->isFileExist(path) || files->isDirectoryExist(path)) {
        *damage = "there is no such file";
        return nullptr;
    }
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes(files->getFileData(path.c_str(), "rb", &size));
    if (bytes == nullptr) {
        *damage = "it cannot be read";
        return nullptr;
    }
    CCDictionary* dict = platform::readPropertyListDictionary(reinterpret_cast<const char*>(bytes.get()),
                                                              static_cast<size_t>(size), "data", entries, damage);
    if (dict != nullptr) {
        dict->autorelease();
    }
    return dict;
}

// Base64 data can be long; a log line quotes its start.
std::string quotedData(const std::string& text)
{
    const size_t kQuoted = 64;
    return text.size() > kQuoted ? text.substr(0, kQuoted) + "..." : text;
}

// Why the configuration holds no value of this kind; NULL for the kinds it holds.
const char* unkeptKind(const std::string& element)
{
    if (element == "date") {
        return "is a date, which the configuration does not hold";
    }
    if (element == "data") {
        return "is data, which the configuration does not hold";
    }
    if (element == "uid") {
        return "is a UID, which the configuration does not hold";
    }
    if (element == "null") {
        return "is a null object, which the configuration does not hold";
    }
    return nullptr;
}

bool isNumber(const std::string& element)
{
    return element == "integer" || element == "real";
}

const char* const kIntegerRule = "an integer from -9223372036854775808 to 9223372036854775807";
const char* const kRealRule = "a decimal number within a double's range";

// Why the configuration cannot keep a value as its file wrote it; empty when it can. Said only
// of values no reader has refused with its own line. *quoted becomes what the line quotes.
std::string unkeptReason(const std::string& element, const std::string& text, bool numberHeld,
                         const std::string& unreadElement, const std::string& unreadText, std::string* quoted)
{
    *quoted = element == "data" ? quotedData(text) : text;
    if (const char* reason = unkeptKind(element)) {
        return reason;
    }
    if (isNumber(element) && !numberHeld) {
        return std::string("must be ") + (element == "integer" ? kIntegerRule : kRealRule);
    }
    if (unreadElement.empty()) {
        return std::string();
    }
    *quoted = unreadText;
    if (unreadElement == "date") {
        return "holds a date that does not read";
    }
    return std::string("holds a number that must be ") + (unreadElement == "integer" ? kIntegerRule : kRealRule);
}

} // namespace

void CCConfiguration::loadConfigFile(const char* filename)
{
    std::vector<platform::PropertyListEntry> entries;
    std::string damage;
    CCDictionary* dict = readConfigFile(filename, &entries, &damage);
    if (dict == nullptr) {
        // A missing or damaged file leaves the settings as they are.
        CCLog("fennec: CCConfiguration: cannot create dictionary from config file: %s (%s)", filename,
              damage.c_str());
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
    if (!damage.empty()) {
        // Read, with a loss the reader names: two keys of a dictionary that it keeps as one.
        CCLog("fennec: CCConfiguration: %s: %s", filename, damage.c_str());
    }

    // The entries are what the reader read, each key once with its last value: what they were
    // written as is known for every one, whatever the file's form.
    std::vector<std::string> added;
    for (const platform::PropertyListEntry& entry : entries) {
        const char* key = entry.key.c_str();
        // Numbers are held as the one reading read them. Dates, data, UIDs and nulls have no
        // container in the engine, so the dictionary left them out; they, numbers the
        // configuration does not hold and lists or dictionaries holding such a number are known
        // only as written, long enough for a reader to refuse them.
        const std::string element = entry.element;
        const bool numberHeld = isNumber(element) && entry.numberHeld;
        const bool heldAsWritten = unkeptKind(element) != nullptr || (isNumber(element) && !numberHeld) ||
                                   !entry.unreadElement.empty();
        const bool isContainer = element == "array" || element == "dict";
        // A number the configuration holds is its exact decimal text, as the dictionary has it.
        CCObject* value = heldAsWritten ? nullptr : data->objectForKey(key);
        if (m_pValueDict->objectForKey(key) != nullptr) {
            CCLog("Key already present. Ignoring '%s'", key);
        } else if (isEngineKey(key) &&
                   (isContainer || (value != nullptr && dynamic_cast<CCString*>(value) == nullptr))) {
            // The engine reads its own settings with typed getters, natively and at start-up,
            // where a list or a dictionary would fail the misuse check and stop the game.
            CCLog("fennec: CCConfiguration: '%s' must be a single value; ignored. Config file: %s", key, filename);
        } else if (value != nullptr || heldAsWritten) {
            if (value != nullptr) {
                m_pValueDict->setObject(value, key);
            }
            WrittenValue& written = m_writtenValues[key];
            written.element = entry.element;
            written.text = entry.text;
            written.numberHeld = numberHeld;
            written.number = entry.number;
            written.unreadElement = entry.unreadElement;
            written.unreadText = entry.unreadText;
            added.push_back(key);
        }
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
        const WrittenValue& value = found->second;
        std::string quoted;
        static const std::string kNoText;
        const std::string& text = value.text != nullptr ? *value.text : kNoText;
        const std::string reason = unkeptReason(value.element, text, value.numberHeld, value.unreadElement,
                                                value.unreadText, &quoted);
        if (!reason.empty()) {
            CCLog("fennec: CCConfiguration: '%s' in %s %s: '%s' %s", key.c_str(), filename, reason.c_str(),
                  quoted.c_str(), unkeptKind(value.element) != nullptr ? "left out" : "refused");
            removeObject(key.c_str());
        }
    }
}

NS_FN_END
