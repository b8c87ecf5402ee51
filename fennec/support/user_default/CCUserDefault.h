// Small typed settings that survive restarts, kept in the platform's user defaults. Values
// still found in the legacy "UserDefault.xml" move over the first time their key is used.
#ifndef FENNEC_SUPPORT_USER_DEFAULT_CCUSERDEFAULT_H
#define FENNEC_SUPPORT_USER_DEFAULT_CCUSERDEFAULT_H

#include "platform/CCPlatformMacros.h"

#include <string>

NS_FN_BEGIN

class CCUserDefault
{
public:
    ~CCUserDefault();

    bool getBoolForKey(const char* pKey);
    bool getBoolForKey(const char* pKey, bool defaultValue);
    int getIntegerForKey(const char* pKey);
    int getIntegerForKey(const char* pKey, int defaultValue);
    float getFloatForKey(const char* pKey);
    float getFloatForKey(const char* pKey, float defaultValue);
    double getDoubleForKey(const char* pKey);
    double getDoubleForKey(const char* pKey, double defaultValue);
    std::string getStringForKey(const char* pKey);
    std::string getStringForKey(const char* pKey, const std::string& defaultValue);

    void setBoolForKey(const char* pKey, bool value);
    void setIntegerForKey(const char* pKey, int value);
    void setFloatForKey(const char* pKey, float value);
    void setDoubleForKey(const char* pKey, double value);
    void setStringForKey(const char* pKey, const std::string& value);

    // Writes pending changes to disk.
    void flush();

    static CCUserDefault* sharedUserDefault();
    static void purgeSharedUserDefault();
    static const std::string& getXMLFilePath();
    static bool isXMLFileExist();

private:
    CCUserDefault();
    static void initXMLFilePath();

    static CCUserDefault* m_spUserDefault;
    static std::string m_sFilePath;
    static bool m_sbIsFilePathInitialized;
};

NS_FN_END

#endif
