// Engine settings and GL capabilities in one process-wide dictionary, with typed fields for
// the capabilities texture code asks for often. Configuration files add keys, never replace.
#ifndef FENNEC_CCCONFIGURATION_H
#define FENNEC_CCCONFIGURATION_H

#include "cocoa/CCObject.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

NS_FN_BEGIN

class CCDictionary;

// What the GL driver reports; filled by whoever owns the GL context.
struct CCGLFacts
{
    std::string vendor;
    std::string renderer;
    std::string version;
    std::string extensions;
    int maxTextureSize = 0;
    int maxTextureUnits = 0;
    int maxSamplesAllowed = 0;
    unsigned int pendingError = 0;  // GL error left after the queries, 0 for none
};

class CCConfiguration : public CCObject
{
public:
    static CCConfiguration* sharedConfiguration();
    static void purgeConfiguration();

    // The GL surface installs how facts are gathered where its context is current; false
    // from the provider means no context was available.
    static void setGLFactsProvider(std::function<bool(CCGLFacts&)> provider);
    // Called after a configuration file was merged with the keys it added, so readers of the
    // defaults (the director) can pick up the new values, or take out the ones they refuse.
    static void setConfigFileLoadedHandler(
        std::function<void(const char* filename, const std::vector<std::string>& added)> handler);

    virtual ~CCConfiguration();

    bool init();
    void gatherGPUInfo();

    int getMaxTextureSize() const;
    int getMaxModelviewStackDepth() const;
    int getMaxTextureUnits() const;
    bool supportsNPOT() const;
    bool supportsPVRTC() const;
    bool supportsBGRA8888() const;
    bool supportsDiscardFramebuffer() const;
    bool supportsShareableVAO() const;
    bool checkForGLExtension(const std::string& searchName) const;

    const char* getCString(const char* key, const char* default_value = nullptr) const;
    bool getBool(const char* key, bool default_value = false) const;
    double getNumber(const char* key, double default_value = 0.0) const;
    CCObject* getObject(const char* key) const;
    void setObject(const char* key, CCObject* value);
    // Forgets a value a reader refused, as if it had never been set.
    void removeObject(const char* key);
    // How a configuration file wrote the value of a key it added, as the file's reader read
    // it: the property-list element ("integer", "real", "string", "true", "false", "date",
    // "data", "array", "dict", or "uid" and "null" in the binary form) and its text ("true" and
    // "false" for the two booleans; for numbers and dates, an XML file's own text, and a binary
    // file's value as its bytes hold it), so that a refusal can judge and quote what the author
    // wrote rather than how it is held. Dates, data, UIDs and nulls, which the configuration
    // cannot hold, are known this way only while the file is being loaded. False for keys no
    // file added, or set by a script since.
    bool getWrittenValue(const char* key, std::string* element, std::string* text) const;
    // The number a configuration file wrote under key, as the file's reader read it, once: what
    // the configuration holds for it (getNumber, getCString) and what the engine's own settings
    // run at. False unless the file wrote an "integer" or "real" there that the configuration
    // holds: an integer from -2^63 to 2^63-1, written in decimal or as 0x and hexadecimal
    // digits, or a real that a double holds.
    bool getWrittenNumber(const char* key, double* value) const;

    void dumpInfo() const;
    void loadConfigFile(const char* filename);

private:
    CCConfiguration();

    static CCConfiguration* s_gSharedConfiguration;

    int m_nMaxTextureSize;
    int m_nMaxModelviewStackDepth;
    bool m_bSupportsPVRTC;
    bool m_bSupportsNPOT;
    bool m_bSupportsBGRA8888;
    bool m_bSupportsDiscardFramebuffer;
    bool m_bSupportsShareableVAO;
    int m_nMaxSamplesAllowed;
    int m_nMaxTextureUnits;
    // A copy of the driver's extension list; empty until the facts are gathered.
    bool m_bHasGLExtensions;
    std::string m_sGLExtensions;
    CCDictionary* m_pValueDict;
    struct WrittenValue
    {
        const char* element = ""; // a property-list element name, which lives as long as the program
        // As written, for numbers, dates, UIDs, nulls and data (one text for all the keys a
        // binary file gave one data object); a string's text is the value the dictionary holds.
        std::shared_ptr<const std::string> text;
        bool numberHeld = false; // an integer or real the configuration holds
        double number = 0;
        // In an array or dictionary: the first number that does not read, as written.
        std::string unreadElement;
        std::string unreadText;
    };
    std::map<std::string, WrittenValue> m_writtenValues;
};

NS_FN_END

#endif
