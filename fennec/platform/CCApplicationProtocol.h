// What the application object answers and what the application shell fills in.
#ifndef FENNEC_PLATFORM_CCAPPLICATIONPROTOCOL_H
#define FENNEC_PLATFORM_CCAPPLICATIONPROTOCOL_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

typedef enum {
    kLanguageEnglish = 0,
    kLanguageChinese,
    kLanguageFrench,
    kLanguageItalian,
    kLanguageGerman,
    kLanguageSpanish,
    kLanguageRussian,
    kLanguageKorean,
    kLanguageJapanese,
    kLanguageHungarian,
    kLanguagePortuguese,
    kLanguageArabic,
} ccLanguageType;

typedef enum {
    kTargetWindows = 0,
    kTargetLinux,
    kTargetMacOS,
    kTargetAndroid,
    kTargetIphone,
    kTargetIpad,
    kTargetBlackBerry,
    kTargetNaCl,
    kTargetEmscripten,
    kTargetTizen,
} TargetPlatform;

class CCApplicationProtocol
{
public:
    virtual ~CCApplicationProtocol() {}

    // True when the engine was set up and the frame loop may start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double interval) = 0;
    virtual ccLanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
};

NS_FN_END

#endif
