// The application object on Linux: the launch, the main run loop of real-time frame
// drivers, and the language from the host's locale settings.
#include "platform/CCApplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ccMacros.h"
#include "label_nodes/CCStatsLabels.h"
#include "platform/CCCommon.h"
#include "platform_linux/frame/CCDirectorCaller.h"

NS_FN_BEGIN

CCApplication* CCApplication::sm_pSharedApplication = NULL;

// These two checks stop the program without going through the script engine, which
// may not exist yet (the application object is made before anything else); they end the
// way every failed check does, with the log line and the C library's assertion line.
static void applicationCheck(bool condition, const char* text, const char* function, int line)
{
    if (condition) {
        return;
    }
    CCLog("Assert failed: %s", text);
    fprintf(stderr, "platform_linux/app/CCApplication:%d: %s: Assertion `%s' failed.\n", line, function, text);
    fflush(stderr);
    abort();
}

CCApplication::CCApplication()
{
    applicationCheck(!sm_pSharedApplication, "! sm_pSharedApplication", __PRETTY_FUNCTION__, __LINE__);
    sm_pSharedApplication = this;
}

CCApplication::~CCApplication()
{
    applicationCheck(this == sm_pSharedApplication, "this == sm_pSharedApplication", __PRETTY_FUNCTION__, __LINE__);
    sm_pSharedApplication = NULL;
}

CCApplication* CCApplication::sharedApplication()
{
    CCAssert(sm_pSharedApplication, "sm_pSharedApplication");
    return sm_pSharedApplication;
}

bool CCApplication::hasSharedApplication()
{
    return sm_pSharedApplication != NULL;
}

int CCApplication::run()
{
    // The statistics labels must be there when launching attaches the GL view.
    CCStatsLabels::install();
    if (!applicationDidFinishLaunching()) {
        // A launch that failed leaves no frame loop; the process must say so.
        CCLog("fennec: the application failed to launch");
        return 1;
    }
    CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    MainRunLoop::shared()->run();
    return 0;
}

void CCApplication::setAnimationInterval(double interval)
{
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

ccLanguageType CCApplication::languageFromLocale(const char* locale)
{
    if (locale == NULL) {
        return kLanguageEnglish;
    }
    // The language code is the text before the region ("pt_BR", "zh-Hans", "sv.UTF-8").
    char code[8] = { 0 };
    size_t n = 0;
    while (locale[n] != '\0' && locale[n] != '_' && locale[n] != '-' && locale[n] != '.' &&
           locale[n] != '@' && n < sizeof(code) - 1) {
        code[n] = locale[n];
        ++n;
    }
    static const struct {
        const char* code;
        ccLanguageType language;
    } kLanguages[] = {
        { "zh", kLanguageChinese },    { "en", kLanguageEnglish }, { "fr", kLanguageFrench },
        { "it", kLanguageItalian },    { "de", kLanguageGerman },  { "es", kLanguageSpanish },
        { "ru", kLanguageRussian },    { "ko", kLanguageKorean },  { "ja", kLanguageJapanese },
        { "hu", kLanguageHungarian },  { "pt", kLanguagePortuguese }, { "ar", kLanguageArabic },
    };
    for (const auto& entry : kLanguages) {
        if (strcmp(code, entry.code) == 0) {
            return entry.language;
        }
    }
    return kLanguageEnglish;
}

ccLanguageType CCApplication::getCurrentLanguage()
{
    // The host's preferred language, in the order the C library itself consults.
    const char* names[] = { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" };
    for (const char* name : names) {
        const char* value = getenv(name);
        if (value != NULL && value[0] != '\0') {
            return languageFromLocale(value);
        }
    }
    return kLanguageEnglish;
}

TargetPlatform CCApplication::getTargetPlatform()
{
    return kTargetLinux;
}

NS_FN_END
