// The director's scene stack, frame loop, projection, coordinates and statistics.
#include "CCDirector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "CCConfiguration.h"
#include "CCScheduler.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "support/CCPointExtension.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelGlyphs.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCApplication.h"
#include "platform/CCCommon.h"
#include "platform/CCDirectorHooks.h"
#include "platform/CCGL.h"
#include "platform_linux/frame/CCDirectorCaller.h"
#include "platform/ios/CCAccelerometer.h"
#include "platform/ios/CCEGLView.h"
#include "platform_linux/frame/FrameClock.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCNotificationCenter.h"
#include "support/user_default/CCUserDefault.h"
#include "textures/CCTextureCache.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "platform/CCFileUtils.h"
#include "script_support/CCScriptSupport.h"
#include "textures/CCTexture2D.h"

NS_FN_BEGIN

unsigned int g_uNumberOfDraws = 0;

// Frames that took longer than this are counted as one ordinary frame, so a stall
// (a breakpoint, the application in the background) does not make the game leap.
static const float kMaxDeltaTime = 0.2f;
static const float kStalledFrameDelta = 1.0f / 60.0f;
static const double kPausedAnimationInterval = 1.0 / 4.0;
static const float kStatsRefreshPeriod = 0.5f;
static const float kEyeDistanceDivisor = 1.1566f;

// The values of the configuration keys that name a setting.
struct PNGPixelFormat
{
    const char* name;
    CCTexture2DPixelFormat format;
};
static const PNGPixelFormat kPNGPixelFormats[] = {
    {"rgba8888", kCCTexture2DPixelFormat_RGBA8888},
    {"rgba4444", kCCTexture2DPixelFormat_RGBA4444},
    {"rgba5551", kCCTexture2DPixelFormat_RGB5A1},
};
struct ProjectionName
{
    const char* name;
    ccDirectorProjection projection;
};
static const ProjectionName kProjectionNames[] = {
    {"3d", kCCDirectorProjection3D},
    {"2d", kCCDirectorProjection2D},
    {"custom", kCCDirectorProjectionCustom},
};

static CCDisplayLinkDirector* s_SharedDirector = NULL;
static CCStatsLabelMaker* s_pStatsLabelMaker = NULL;
static bool (*s_pTransitionTest)(CCScene*) = NULL;

// ---------------------------------------------------------------- hooks for the view

static void hookDrawScene()
{
    if (s_SharedDirector != NULL) {
        s_SharedDirector->drawScene();
    }
}

static void hookDesignResolutionChanged()
{
    if (s_SharedDirector != NULL) {
        s_SharedDirector->designResolutionChanged();
    }
}

static unsigned int hookTotalFrames()
{
    return s_SharedDirector != NULL ? s_SharedDirector->getTotalFrames() : 0;
}

static double hookAnimationInterval()
{
    return s_SharedDirector != NULL ? s_SharedDirector->getAnimationInterval() : 0.0;
}

static void hookDestroyFrameDriver()
{
    CCDirectorCaller::destroy();
}

// A configuration file loaded while the game runs: the values it added take effect now, the
// frame rate when frames are already being driven and the projection when a view shows it.
// Settings it does not name keep what the game set for itself meanwhile.
static void hookConfigFileLoaded(const char* filename, const std::vector<std::string>& added)
{
    CCDisplayLinkDirector* director = s_SharedDirector;
    if (director == NULL) {
        return;
    }
    const double interval = director->getAnimationInterval();
    const ccDirectorProjection projection = director->getProjection();
    director->applyConfiguration(
        [&added](const char* key) { return std::find(added.begin(), added.end(), key) != added.end(); }, filename);
    if (director->getAnimationInterval() != interval && CCDirectorCaller::hasSharedDirectorCaller()) {
        director->setAnimationInterval(director->getAnimationInterval());
    }
    if (director->getProjection() != projection && director->getOpenGLView() != NULL) {
        director->setProjection(director->getProjection());
    }
}

static void installDirectorHooks()
{
    CCDirectorHooks& hooks = ccDirectorHooks();
    hooks.drawScene = hookDrawScene;
    hooks.designResolutionChanged = hookDesignResolutionChanged;
    hooks.getTotalFrames = hookTotalFrames;
    hooks.getAnimationInterval = hookAnimationInterval;
    hooks.destroyFrameDriver = hookDestroyFrameDriver;
    CCConfiguration::setConfigFileLoadedHandler(hookConfigFileLoaded);
}

// ---------------------------------------------------------------- creation

CCDirector* CCDirector::sharedDirector()
{
    if (!s_SharedDirector) {
        s_SharedDirector = new CCDisplayLinkDirector();
        s_SharedDirector->init();
    }
    return s_SharedDirector;
}

int CCDirector::getClassTypeInfo()
{
    return ccClassTypeHash<CCDirector>();
}

bool CCDirector::hasSharedDirector()
{
    return s_SharedDirector != NULL;
}

CCDirector::CCDirector()
: m_pScheduler(NULL)
, m_pActionManager(NULL)
, m_pTouchDispatcher(NULL)
, m_pKeypadDispatcher(NULL)
, m_pAccelerometer(NULL)
, m_fDeltaTime(0.0f)
, m_bPurgeDirectorInNextLoop(false)
, m_pobOpenGLView(NULL)
, m_dAnimationInterval(1.0 / 60.0)
, m_dOldAnimationInterval(1.0 / 60.0)
, m_bDisplayStats(false)
, m_fAccumDt(0.0f)
, m_fFrameRate(0.0f)
, m_pFPSLabel(NULL)
, m_pSPFLabel(NULL)
, m_pDrawsLabel(NULL)
, m_bPaused(false)
, m_uTotalFrames(0)
, m_uFrames(0)
, m_fSecondsPerFrame(0.0f)
, m_pRunningScene(NULL)
, m_pNextScene(NULL)
, m_bSendCleanupToScene(false)
, m_pobScenesStack(NULL)
, m_pLastUpdate(NULL)
, m_bNextDeltaTimeZero(false)
, m_eProjection(kCCDirectorProjectionDefault)
, m_obWinSizeInPoints(CCSizeZero)
, m_fContentScaleFactor(1.0f)
, m_bRunningSceneExited(false)
{
    m_pszFPS[0] = '\0';
    strcpy(m_szFPSText, "00.0");
    strcpy(m_szSPFText, "0.000");
    strcpy(m_szDrawsText, "000");
}

bool CCDirector::init()
{
    setDefaultValues();

    m_pRunningScene = NULL;
    m_pNextScene = NULL;
    m_pobScenesStack = new CCArray();
    m_pobScenesStack->init();

    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_pFPSLabel = m_pSPFLabel = m_pDrawsLabel = NULL;
    m_uTotalFrames = m_uFrames = 0;
    m_pLastUpdate = new struct cc_timeval();
    m_pLastUpdate->tv_sec = 0;
    m_pLastUpdate->tv_usec = 0;
    m_bPaused = false;
    m_bPurgeDirectorInNextLoop = false;
    m_obWinSizeInPoints = CCSizeZero;
    m_pobOpenGLView = NULL;
    m_fContentScaleFactor = 1.0f;

    m_pScheduler = new CCScheduler();
    // Actions step before every other update of the frame.
    m_pActionManager = new CCActionManager();
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCSchedulerLowestPriority, false);

    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new CCKeypadDispatcher();
    m_pAccelerometer = new CCAccelerometer();

    // The pool every frame drains.
    CCPoolManager::sharedPoolManager()->push();

    installDirectorHooks();
    return true;
}

void CCDirector::setDefaultValues()
{
    applyConfiguration([](const char*) { return true; });
}

namespace {

// Frame rates a configuration may ask for: below one frame a second a game looks frozen, and
// no display refreshes faster than the top.
const double kLowestConfiguredFPS = 1;
const double kHighestConfiguredFPS = 240;

// The value as the configuration holds it, for a log line.
std::string configurationText(CCObject* value)
{
    if (CCString* text = dynamic_cast<CCString*>(value)) {
        return text->getCString();
    }
    if (CCBool* flag = dynamic_cast<CCBool*>(value)) {
        return flag->getValue() ? "true" : "false";
    }
    char number[32] = "";
    if (CCInteger* integer = dynamic_cast<CCInteger*>(value)) {
        snprintf(number, sizeof(number), "%d", integer->getValue());
    } else if (CCDouble* real = dynamic_cast<CCDouble*>(value)) {
        snprintf(number, sizeof(number), "%g", real->getValue());
    } else if (CCFloat* real = dynamic_cast<CCFloat*>(value)) {
        snprintf(number, sizeof(number), "%g", real->getValue());
    }
    return number;
}

// A setting as the director judges it. A key a configuration file added is judged by what
// its author wrote and the file's reader read of it, never by another reading of its text: a
// boolean is no number, a date or data no setting. Any other value is judged by what the
// configuration holds.
struct Setting
{
    CCObject* stored;
    std::string element; // the property-list element a file wrote, empty for none
    std::string text;    // what a refusal quotes
    bool numberRead = false; // a number the file wrote that the configuration holds
    double number = 0;

    bool isSet() const { return stored != NULL || !element.empty(); }
    // No setting is a date, data, a UID or a null, however their text reads.
    bool fitsNoSetting() const
    {
        return element == "date" || element == "data" || element == "uid" || element == "null";
    }
};

Setting readSetting(CCConfiguration* conf, const char* key)
{
    Setting setting;
    setting.stored = conf->getObject(key);
    if (!conf->getWrittenValue(key, &setting.element, &setting.text)) {
        setting.element.clear();
        setting.text = configurationText(setting.stored);
    }
    setting.numberRead = conf->getWrittenNumber(key, &setting.number);
    return setting;
}

// A number written whole (nothing after it), finite; never a boolean, a date, data or a UID.
// A file's numbers are the ones its reader read, so the rate the director runs at is the
// number the configuration holds.
bool readNumber(const Setting& setting, double& number)
{
    if (setting.fitsNoSetting() || setting.element == "true" || setting.element == "false") {
        return false;
    }
    if (setting.element == "integer" || setting.element == "real") {
        number = setting.number;
        return setting.numberRead && std::isfinite(number);
    }
    if (setting.element.empty()) {
        if (CCInteger* integer = dynamic_cast<CCInteger*>(setting.stored)) {
            number = integer->getValue();
            return true;
        }
        if (CCDouble* real = dynamic_cast<CCDouble*>(setting.stored)) {
            number = real->getValue();
            return std::isfinite(number);
        }
        if (dynamic_cast<CCString*>(setting.stored) == NULL) {
            return false;
        }
    }
    if (setting.text.empty()) {
        return false;
    }
    char* end = NULL;
    number = strtod(setting.text.c_str(), &end);
    return *end == '\0' && std::isfinite(number);
}

// true or false as a property list writes them (<true/> is stored as "1"), or as words.
bool readFlag(const Setting& setting, bool& flag)
{
    if (setting.fitsNoSetting()) {
        return false;
    }
    if (CCBool* boolean = dynamic_cast<CCBool*>(setting.stored)) {
        flag = boolean->getValue();
        return true;
    }
    if (setting.text == "1" || setting.text == "true") {
        flag = true;
        return true;
    }
    if (setting.text == "0" || setting.text == "false") {
        flag = false;
        return true;
    }
    return false;
}

// The text of a setting that names one of a few choices; empty for a date or data.
std::string readName(const Setting& setting)
{
    return setting.fitsNoSetting() ? std::string() : setting.text;
}

// Among named choices, the one called `wanted` (NULL when none is); `inForceName` becomes the
// name of the choice whose value is in force, for the refusal's "kept".
template <typename Choice, typename Value, size_t N>
const Choice* namedChoice(const Choice (&choices)[N], Value Choice::*value, const std::string& wanted,
                          Value inForce, const char*& inForceName)
{
    const Choice* chosen = NULL;
    for (const Choice& known : choices) {
        if (wanted == known.name) {
            chosen = &known;
        }
        if (known.*value == inForce) {
            inForceName = known.name;
        }
    }
    return chosen;
}

} // namespace

// The director's own state stands as the default of every key: at creation that is 60 frames
// a second, no statistics and the 3D projection.
void CCDirector::applyConfiguration(const std::function<bool(const char* key)>& isRead, const char* source)
{
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    const auto setting = [conf, &isRead](const char* key) {
        return isRead(key) ? readSetting(conf, key) : Setting{ NULL, std::string(), std::string() };
    };
    // One line naming the file, the key, what it must be, the value refused and the one kept;
    // the value leaves the configuration.
    const auto refuse = [conf, source](const char* key, const Setting& value, const char* rule,
                                       const std::string& kept) {
        CCLog("fennec: CCDirector: '%s' in %s must be %s: '%s' refused, %s kept", key,
              source != NULL ? source : "the configuration", rule, value.text.c_str(), kept.c_str());
        conf->removeObject(key);
    };

    const Setting fpsSetting = setting("fennec.fps");
    if (fpsSetting.isSet()) {
        // A paused director runs at its pause rate; the rate it resumes to is the one set here.
        double& interval = m_bPaused ? m_dOldAnimationInterval : m_dAnimationInterval;
        double fps = 0;
        if (readNumber(fpsSetting, fps) && fps >= kLowestConfiguredFPS && fps <= kHighestConfiguredFPS) {
            interval = 1.0 / fps;
            if (!m_bPaused) {
                m_dOldAnimationInterval = interval;
            }
        } else {
            char kept[32];
            snprintf(kept, sizeof(kept), "%g", 1.0 / interval);
            refuse("fennec.fps", fpsSetting, "a number of frames a second from 1 to 240", kept);
        }
    }

    const Setting statsSetting = setting("fennec.display_fps");
    if (statsSetting.isSet()) {
        bool display = false;
        if (!readFlag(statsSetting, display)) {
            refuse("fennec.display_fps", statsSetting, "true or false", m_bDisplayStats ? "true" : "false");
        } else if (display != m_bDisplayStats) {
            setDisplayStats(display);
        }
    }

    const Setting formatSetting = setting("fennec.texture.pixel_format_for_png");
    if (formatSetting.isSet()) {
        const char* current = "the current format";
        const PNGPixelFormat* chosen = namedChoice(kPNGPixelFormats, &PNGPixelFormat::format, readName(formatSetting),
                                                   CCTexture2D::defaultAlphaPixelFormat(), current);
        if (chosen != NULL) {
            CCTexture2D::setDefaultAlphaPixelFormat(chosen->format);
        } else {
            refuse("fennec.texture.pixel_format_for_png", formatSetting, "rgba8888, rgba4444 or rgba5551", current);
        }
    }

    const Setting pvrSetting = setting("fennec.texture.pvrv2_has_alpha_premultiplied");
    if (pvrSetting.isSet()) {
        bool premultiplied = false;
        if (readFlag(pvrSetting, premultiplied)) {
            CCTexture2D::PVRImagesHavePremultipliedAlpha(premultiplied);
        } else {
            refuse("fennec.texture.pvrv2_has_alpha_premultiplied", pvrSetting, "true or false",
                   CCTexture2D::PVRImagesHavePremultipliedAlpha() ? "true" : "false");
        }
    }

    // Only recorded here; the projection is applied when a view is attached.
    const Setting projectionSetting = setting("fennec.gl.projection");
    if (projectionSetting.isSet()) {
        const char* current = "the current projection";
        const ProjectionName* chosen = namedChoice(kProjectionNames, &ProjectionName::projection,
                                                   readName(projectionSetting), m_eProjection, current);
        if (chosen != NULL) {
            m_eProjection = chosen->projection;
        } else {
            refuse("fennec.gl.projection", projectionSetting, "2d, 3d or custom", current);
        }
    }
}

CCDirector::~CCDirector()
{
    CCLog("deallocing CCDirector %p", this);

    releaseStatsLabels();
    CC_SAFE_RELEASE(m_pRunningScene);
    CC_SAFE_RELEASE(m_pobScenesStack);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pActionManager);
    // The view outlives the director: it must not keep handing touches to a dead dispatcher.
    takeTouchesFromView(m_pTouchDispatcher, NULL);
    CC_SAFE_RELEASE(m_pTouchDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    CC_SAFE_DELETE(m_pAccelerometer);

    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::purgePoolManager();

    CC_SAFE_DELETE(m_pLastUpdate);
    s_SharedDirector = NULL;
}

// ---------------------------------------------------------------- frame

void CCDirector::drawScene()
{
    calculateDeltaTime();

    if (!m_bPaused) {
        m_pScheduler->update(m_fDeltaTime);
    }

    ccGLFlushPendingDraws();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ccGLBeginFrameParts();

    // The switch happens after the scheduler ran: a new scene's updates and actions
    // advance from the frame after the one in which it entered.
    if (m_pNextScene) {
        setNextScene();
    }

    kmGLPushMatrix();
    if (m_pRunningScene) {
        m_pRunningScene->visit();
    }
    if (m_bDisplayStats) {
        showStats();
    }
    kmGLPopMatrix();

    m_uTotalFrames++;

    // Every held-back draw is made before the frame is shown.
    ccGLFlushPendingDraws();
    if (m_pobOpenGLView) {
        m_pobOpenGLView->swapBuffers();
    }
    if (m_bDisplayStats) {
        calculateMPF();
    }
}

void CCDirector::calculateDeltaTime()
{
    struct cc_timeval now;
    if (FrameClock::gettimeofday(&now) != 0) {
        CCLog("CCDirector: error in gettimeofday");
        m_fDeltaTime = 0;
        return;
    }

    if (m_bNextDeltaTimeZero) {
        m_fDeltaTime = 0;
        m_bNextDeltaTimeZero = false;
    } else {
        m_fDeltaTime = (now.tv_sec - m_pLastUpdate->tv_sec) + (now.tv_usec - m_pLastUpdate->tv_usec) / 1000000.0f;
        if (!(m_fDeltaTime > 0)) {
            m_fDeltaTime = 0;
        }
    }
    if (m_fDeltaTime > kMaxDeltaTime) {
        m_fDeltaTime = kStalledFrameDelta;
    }
    *m_pLastUpdate = now;
}

void CCDirector::pause()
{
    if (m_bPaused) {
        return;
    }
    m_dOldAnimationInterval = m_dAnimationInterval;
    // Still drawing, at four frames a second, so the screen stays alive.
    setAnimationInterval(kPausedAnimationInterval);
    m_bPaused = true;
}

void CCDirector::resume()
{
    if (!m_bPaused) {
        return;
    }
    setAnimationInterval(m_dOldAnimationInterval);
    if (FrameClock::gettimeofday(m_pLastUpdate) != 0) {
        CCLog("CCDirector: Error in gettimeofday");
    }
    m_bPaused = false;
    m_fDeltaTime = 0;
}

// ---------------------------------------------------------------- scene stack

void CCDirector::runWithScene(CCScene* pScene)
{
    CCAssert(pScene != NULL, "This command can only be used to start the CCDirector. There is already a scene present.");
    CCAssert(m_pRunningScene == NULL, "m_pRunningScene should be null");
    pushScene(pScene);
    startAnimation();
}

void CCDirector::pushScene(CCScene* pScene)
{
    CCAssert(pScene, "the scene should not null");
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(pScene);
    m_pNextScene = pScene;
}

void CCDirector::replaceScene(CCScene* pScene)
{
    CCAssert(m_pRunningScene, "Use runWithScene: instead to start the director");
    CCAssert(pScene != NULL, "the scene should not be null");

    const unsigned int index = m_pobScenesStack->count();
    m_bSendCleanupToScene = true;
    m_pobScenesStack->replaceObjectAtIndex(index - 1, pScene);
    m_pNextScene = pScene;
}

void CCDirector::popScene()
{
    CCAssert(m_pRunningScene != NULL, "running scene should not null");

    m_pobScenesStack->removeLastObject();
    const unsigned int c = m_pobScenesStack->count();
    if (c == 0) {
        end();
        return;
    }
    m_bSendCleanupToScene = true;
    m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->objectAtIndex(c - 1));
}

void CCDirector::popToRootScene()
{
    popToSceneStackLevel(1);
}

void CCDirector::popToSceneStackLevel(int level)
{
    CCAssert(m_pRunningScene != NULL, "A running Scene is needed");
    if (level < 0) {
        // Scripts can pass any number; below the bottom of the stack there is nothing.
        CCLog("fennec: popToSceneStackLevel(%d): the level must not be negative", level);
        return;
    }
    if (level == 0) {
        end();
        return;
    }
    unsigned int c = m_pobScenesStack->count();
    if (static_cast<unsigned int>(level) >= c) {
        return;
    }

    while (c > static_cast<unsigned int>(level)) {
        CCScene* current = static_cast<CCScene*>(m_pobScenesStack->lastObject());
        if (current->isRunning()) {
            current->onExitTransitionDidStart();
            current->onExit();
            if (current == m_pRunningScene) {
                m_bRunningSceneExited = true;
            }
        }
        current->cleanup();
        m_pobScenesStack->removeLastObject();
        c--;
    }

    m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->lastObject());
    m_bSendCleanupToScene = false;
}

void CCDirector::end()
{
    m_bPurgeDirectorInNextLoop = true;
}

bool CCDirector::isTransition(CCScene* pScene)
{
    return s_pTransitionTest != NULL && pScene != NULL && s_pTransitionTest(pScene);
}

void CCDirector::setTransitionTest(bool (*test)(CCScene*))
{
    s_pTransitionTest = test;
}

void CCDirector::setNextScene()
{
    const bool newIsTransition = isTransition(m_pNextScene);

    // A transition takes over the exit of the scene it replaces. A scene already
    // exited and cleaned by popToSceneStackLevel must not leave a second time.
    if (!newIsTransition && m_pRunningScene && !m_bRunningSceneExited) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        if (m_bSendCleanupToScene) {
            m_pRunningScene->cleanup();
        }
    }
    m_bRunningSceneExited = false;

    CC_SAFE_RELEASE(m_pRunningScene);
    m_pRunningScene = m_pNextScene;
    m_pNextScene->retain();
    m_pNextScene = NULL;

    // A transition enters its incoming scene when it starts, so at the hand-over that scene
    // already runs; any other scene (a second transition, or a scene that replaces a
    // transition before it ends) enters now.
    if (m_pRunningScene && !m_pRunningScene->isRunning()) {
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

void CCDirector::purgeDirector()
{
    getScheduler()->unscheduleAll();
    m_pTouchDispatcher->removeAllDelegates();

    if (m_pRunningScene) {
        if (!m_bRunningSceneExited) {
            m_pRunningScene->onExitTransitionDidStart();
            m_pRunningScene->onExit();
            m_pRunningScene->cleanup();
        }
        m_pRunningScene->release();
    }
    m_bRunningSceneExited = false;
    m_pRunningScene = NULL;
    m_pNextScene = NULL;
    m_pobScenesStack->removeAllObjects();
    // Nodes outside the scenes may still run actions; the action manager holds them and they
    // hold it, which nothing would ever break once the director is gone.
    m_pActionManager->removeAllActions();

    // A game whose scripts end with it ends them here, once the scenes have left and before
    // the programs, caches and GL view go: the collectors that run as the scripts end may
    // still make labels and sprites.
    CCScriptEngineManager* scripts = CCScriptEngineManager::sharedManager();
    if (scripts->engineEndsWithDirector()) {
        scripts->removeScriptEngine();
    }

    stopAnimation();
    releaseStatsLabels();

    ccDrawFree();
    purgeSharedCaches();
    ccGLInvalidateStateCache();
    CHECK_GL_ERROR_DEBUG();

    if (m_pobOpenGLView) {
        takeTouchesFromView(m_pTouchDispatcher, NULL);
        m_pobOpenGLView->end();
        m_pobOpenGLView = NULL;
    }

    // The view ends the frame driver; without a view nobody else would, and a driver
    // left ticking would bring up a fresh director on its next tick.
    CCDirectorCaller::destroy();

    release();
}

void CCDirector::purgeSharedCaches()
{
    // In this order; the caches of the text and sprite layers join it with them.
    CCLabelBMFont::purgeCachedData();
    CCLabelGlyphs::purge();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();
    CCFileUtils::purgeFileUtils();
    CCConfiguration::purgeConfiguration();
    CCUserDefault::purgeSharedUserDefault();
    CCNotificationCenter::purgeNotificationCenter();
}

void CCDirector::purgeCachedData()
{
    CCLabelBMFont::purgeCachedData();
    // Textures are only dropped while there is a GL context to delete them in.
    if (s_SharedDirector && s_SharedDirector->getOpenGLView()) {
        CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    }
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
}

// ---------------------------------------------------------------- owned objects

void CCDirector::setScheduler(CCScheduler* pScheduler)
{
    if (m_pScheduler == pScheduler) {
        return;
    }
    CC_SAFE_RETAIN(pScheduler);
    CC_SAFE_RELEASE(m_pScheduler);
    m_pScheduler = pScheduler;
}

void CCDirector::setActionManager(CCActionManager* pActionManager)
{
    if (m_pActionManager == pActionManager) {
        return;
    }
    CC_SAFE_RETAIN(pActionManager);
    CC_SAFE_RELEASE(m_pActionManager);
    m_pActionManager = pActionManager;
}

void CCDirector::setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher)
{
    if (m_pTouchDispatcher == pTouchDispatcher) {
        return;
    }
    CC_SAFE_RETAIN(pTouchDispatcher);
    takeTouchesFromView(m_pTouchDispatcher, pTouchDispatcher);
    CC_SAFE_RELEASE(m_pTouchDispatcher);
    m_pTouchDispatcher = pTouchDispatcher;
}

void CCDirector::takeTouchesFromView(CCTouchDispatcher* pFrom, CCTouchDispatcher* pTo)
{
    if (m_pobOpenGLView && pFrom && m_pobOpenGLView->getTouchDelegate() == pFrom) {
        m_pobOpenGLView->setTouchDelegate(pTo);
    }
}

void CCDirector::setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher)
{
    if (m_pKeypadDispatcher == pKeypadDispatcher) {
        return;
    }
    CC_SAFE_RETAIN(pKeypadDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    m_pKeypadDispatcher = pKeypadDispatcher;
}

void CCDirector::setAccelerometer(CCAccelerometer* pAccelerometer)
{
    if (m_pAccelerometer == pAccelerometer) {
        return;
    }
    CC_SAFE_DELETE(m_pAccelerometer);
    m_pAccelerometer = pAccelerometer;
}

// ---------------------------------------------------------------- view and projection

void CCDirector::setOpenGLView(CCEGLView* pobOpenGLView)
{
    CCAssert(pobOpenGLView, "opengl view should not be null");
    if (m_pobOpenGLView == pobOpenGLView) {
        return;
    }
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    conf->gatherGPUInfo();
    conf->dumpInfo();

    // The one view is the platform's own object, which it keeps for the whole process;
    // the director only lets go of an earlier one.
    m_pobOpenGLView = pobOpenGLView;
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();

    refreshStatsLabels();
    setGLDefaultValues();
    CHECK_GL_ERROR_DEBUG();

    m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    m_pTouchDispatcher->setDispatchEvents(true);
}

void CCDirector::designResolutionChanged()
{
    if (m_pobOpenGLView == NULL) {
        return;
    }
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();
    refreshStatsLabels();
    setGLDefaultValues();
}

void CCDirector::setGLDefaultValues()
{
    CCAssert(m_pobOpenGLView, "opengl view should not be null");
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(m_eProjection);
    ccGLFlushPendingDraws();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void CCDirector::setAlphaBlending(bool bOn)
{
    if (bOn) {
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }
    CHECK_GL_ERROR_DEBUG();
}

void CCDirector::setDepthTest(bool bOn)
{
    ccGLFlushPendingDraws();
    if (bOn) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    CHECK_GL_ERROR_DEBUG();
}

void CCDirector::setViewport()
{
    if (m_pobOpenGLView) {
        m_pobOpenGLView->setViewPortInPoints(0, 0, m_obWinSizeInPoints.width, m_obWinSizeInPoints.height);
    }
}

float CCDirector::getZEye()
{
    return m_obWinSizeInPoints.height / kEyeDistanceDivisor;
}

void CCDirector::setProjection(ccDirectorProjection kProjection)
{
    const CCSize size = m_obWinSizeInPoints;
    setViewport();

    switch (kProjection) {
    case kCCDirectorProjection2D: {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 orthoMatrix;
        kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1024, 1024);
        kmGLMultMatrix(&orthoMatrix);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        break;
    }
    case kCCDirectorProjection3D: {
        const float zeye = getZEye();
        kmMat4 matrixPerspective, matrixLookup;

        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4PerspectiveProjection(&matrixPerspective, 60, size.width / size.height, 0.1f, zeye * 2);
        kmGLMultMatrix(&matrixPerspective);

        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        kmVec3 eye, center, up;
        kmVec3Fill(&eye, size.width / 2, size.height / 2, zeye);
        kmVec3Fill(&center, size.width / 2, size.height / 2, 0.0f);
        kmVec3Fill(&up, 0.0f, 1.0f, 0.0f);
        kmMat4LookAt(&matrixLookup, &eye, &center, &up);
        kmGLMultMatrix(&matrixLookup);
        break;
    }
    case kCCDirectorProjectionCustom:
        break;
    default:
        CCLog("CCDirector: unrecognized projection");
        break;
    }

    m_eProjection = kProjection;
    ccSetProjectionMatrixDirty();
}

CCSize CCDirector::getWinSizeInPixels() const
{
    return CCSizeMake(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                      m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

CCSize CCDirector::getVisibleSize()
{
    if (m_pobOpenGLView) {
        return m_pobOpenGLView->getVisibleSize();
    }
    return CCSizeZero;
}

CCPoint CCDirector::getVisibleOrigin()
{
    if (m_pobOpenGLView) {
        return m_pobOpenGLView->getVisibleOrigin();
    }
    return CCPointZero;
}

// Projection x model-view: maps world points to clip space.
static void currentWorldToClip(kmMat4* transform)
{
    kmMat4 projection, modelview;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(transform, &projection, &modelview);
}

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint)
{
    CCAssert(m_pobOpenGLView, "opengl view should not be null");
    kmMat4 transform, transformInv;
    currentWorldToClip(&transform);
    kmMat4Inverse(&transformInv, &transform);

    // The clip depth of the world origin keeps the point on the z = 0 plane.
    const kmScalar zClip = transform.mat[14] / transform.mat[15];

    const CCSize glSize = m_pobOpenGLView->getDesignResolutionSize();
    kmVec3 clipCoord = { 2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip };
    kmVec3 glCoord;
    kmVec3TransformCoord(&glCoord, &clipCoord, &transformInv);
    return ccp(glCoord.x, glCoord.y);
}

CCPoint CCDirector::convertToUI(const CCPoint& glPoint)
{
    CCAssert(m_pobOpenGLView, "opengl view should not be null");
    kmMat4 transform;
    currentWorldToClip(&transform);

    kmVec3 clipCoord;
    kmVec3 glCoord = { glPoint.x, glPoint.y, 0.0f };
    kmVec3TransformCoord(&clipCoord, &glCoord, &transform);

    const CCSize glSize = m_pobOpenGLView->getDesignResolutionSize();
    return ccp(glSize.width * (clipCoord.x * 0.5f + 0.5f), glSize.height * (-clipCoord.y * 0.5f + 0.5f));
}

void CCDirector::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor == m_fContentScaleFactor) {
        return;
    }
    m_fContentScaleFactor = scaleFactor;
    refreshStatsLabels();
}

// ---------------------------------------------------------------- statistics

void CCDirector::setStatsLabelMaker(CCStatsLabelMaker* maker)
{
    s_pStatsLabelMaker = maker;
}

void CCDirector::releaseStatsLabels()
{
    CC_SAFE_RELEASE_NULL(m_pFPSLabel);
    CC_SAFE_RELEASE_NULL(m_pSPFLabel);
    CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
}

void CCDirector::setDisplayStats(bool bDisplayStats)
{
    m_bDisplayStats = bDisplayStats;
    if (m_bDisplayStats && m_pFPSLabel == NULL && m_pobOpenGLView) {
        createStatsLabel();
    }
}

// Hidden statistics cost nothing at start-up: their digits texture and labels are made when
// they are first shown. Labels made earlier are remade now, at the new scale or size, so they
// do not come back stale.
void CCDirector::refreshStatsLabels()
{
    if (m_bDisplayStats || m_pFPSLabel) {
        createStatsLabel();
    }
}

void CCDirector::createStatsLabel()
{
    if (m_pFPSLabel && m_pSPFLabel) {
        releaseStatsLabels();
        if (s_pStatsLabelMaker) {
            s_pStatsLabelMaker->statsLabelsReleased();
        }
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    }
    strcpy(m_szFPSText, "00.0");
    strcpy(m_szSPFText, "0.000");
    strcpy(m_szDrawsText, "000");
    if (s_pStatsLabelMaker == NULL) {
        return;
    }

    m_pFPSLabel = s_pStatsLabelMaker->createStatsLabel(m_szFPSText);
    m_pSPFLabel = s_pStatsLabelMaker->createStatsLabel(m_szSPFText);
    m_pDrawsLabel = s_pStatsLabelMaker->createStatsLabel(m_szDrawsText);
    CC_SAFE_RETAIN(m_pFPSLabel);
    CC_SAFE_RETAIN(m_pSPFLabel);
    CC_SAFE_RETAIN(m_pDrawsLabel);
    if (!m_pFPSLabel || !m_pSPFLabel || !m_pDrawsLabel) {
        releaseStatsLabels();
        return;
    }

    const CCPoint origin = getVisibleOrigin();
    m_pDrawsLabel->setPosition(ccpAdd(ccp(0, 34), origin));
    m_pSPFLabel->setPosition(ccpAdd(ccp(0, 17), origin));
    m_pFPSLabel->setPosition(origin);
}

void CCDirector::setStatsText(CCNode* label, char* stored, const char* text)
{
    snprintf(stored, kStatsTextSize, "%s", text);
    s_pStatsLabelMaker->setStatsLabelText(label, stored);
}

void CCDirector::showStats()
{
    m_uFrames++;
    m_fAccumDt += m_fDeltaTime;

    if (m_bDisplayStats && m_pFPSLabel && m_pSPFLabel && m_pDrawsLabel && s_pStatsLabelMaker) {
        if (m_fAccumDt > kStatsRefreshPeriod) {
            snprintf(m_pszFPS, sizeof(m_pszFPS), "%.3f", m_fSecondsPerFrame);
            setStatsText(m_pSPFLabel, m_szSPFText, m_pszFPS);

            m_fFrameRate = m_uFrames / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0;

            snprintf(m_pszFPS, sizeof(m_pszFPS), "%.1f", m_fFrameRate);
            setStatsText(m_pFPSLabel, m_szFPSText, m_pszFPS);

            snprintf(m_pszFPS, sizeof(m_pszFPS), "%4lu", static_cast<unsigned long>(g_uNumberOfDraws));
            setStatsText(m_pDrawsLabel, m_szDrawsText, m_pszFPS);
        }
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
    }
    g_uNumberOfDraws = 0;
}

void CCDirector::calculateMPF()
{
    struct cc_timeval now;
    if (FrameClock::gettimeofday(&now) != 0) {
        return;
    }
    m_fSecondsPerFrame = (now.tv_sec - m_pLastUpdate->tv_sec) + (now.tv_usec - m_pLastUpdate->tv_usec) / 1000000.0f;
}

// ---------------------------------------------------------------- display-link director

CCDisplayLinkDirector::CCDisplayLinkDirector()
: m_bInvalid(false)
{
    CCLog("alloc CCDirector %p", this);
}

void CCDisplayLinkDirector::mainLoop()
{
    if (m_bPurgeDirectorInNextLoop) {
        m_bPurgeDirectorInNextLoop = false;
        purgeDirector();
        return;
    }
    if (m_bInvalid) {
        return;
    }
    drawScene();
    CCPoolManager::sharedPoolManager()->pop();
}

void CCDisplayLinkDirector::stopAnimation()
{
    m_bInvalid = true;
}

void CCDisplayLinkDirector::startAnimation()
{
    if (FrameClock::gettimeofday(m_pLastUpdate) != 0) {
        CCLog("fennec: DisplayLinkDirector: Error on gettimeofday");
    }
    m_bInvalid = false;
    CCApplication::sharedApplication()->setAnimationInterval(m_dAnimationInterval);
}

void CCDisplayLinkDirector::setAnimationInterval(double dValue)
{
    m_dAnimationInterval = dValue;
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

NS_FN_END
