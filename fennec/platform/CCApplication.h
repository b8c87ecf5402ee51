// The one application object. The application shell derives its delegate from it; `run`
// launches the engine and then drives frames until the director ends.
#ifndef FENNEC_PLATFORM_CCAPPLICATION_H
#define FENNEC_PLATFORM_CCAPPLICATION_H

#include "platform/CCApplicationProtocol.h"

NS_FN_BEGIN

class CCApplication : public CCApplicationProtocol
{
public:
    CCApplication();
    virtual ~CCApplication();

    CCApplication(const CCApplication&) = delete;
    CCApplication& operator=(const CCApplication&) = delete;

    static CCApplication* sharedApplication();
    static bool hasSharedApplication();

    // Launches; when that succeeds, starts the frame driver and runs the main run loop
    // until the director has ended. 0 then; non-zero when the launch failed.
    int run();

    virtual void setAnimationInterval(double interval);
    virtual ccLanguageType getCurrentLanguage();
    virtual TargetPlatform getTargetPlatform();

    // The language of a locale text such as "zh_CN.UTF-8" or "pt-BR".
    static ccLanguageType languageFromLocale(const char* locale);

protected:
    static CCApplication* sm_pSharedApplication;
};

NS_FN_END

#endif
