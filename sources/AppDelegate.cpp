// Start-up and the application events of a game.
#include "AppDelegate.h"

#include <algorithm>

#include "CCDirector.h"
#include "FennecAudio/ios/SimpleAudioEngine.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/ios/CCEGLView.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "support/CCNotificationCenter.h"
#include "support/zip_support/ZipUtils.h"
#include "textures/CCTexture2D.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Launching runs in a fixed order: the director gets its view and frame rate, the script engine is
// installed, search paths and texture settings follow, and the main script runs last, when
// everything it may use is in place. The build settings are read during that sequence, so they
// have to be set before it starts. Later the two application events stop and restart the director
// and audio together, then tell observers through the notification center.
USING_NS_FN;
using FennecAudio::SimpleAudioEngine;

namespace {

const char kMainScript[] = "scripts/main.lua";
const char kResourceDirectory[] = "res/";
// Appended directly to the writable path, which therefore has to end with a separator.
const char kDownloadedResourceDirectory[] = "tmpdir/res/";
const char kDashLine[] = "------------------------------------------------";

// Only "/" separates directories here: a backslash is an ordinary character of a Linux
// file name, so rewriting or cutting at it would name another file.
size_t lastSeparator(const std::string& path)
{
    return path.find_last_of('/');
}

// The error handler scripts get until they define their own "__G__TRACKBACK__": an error at
// start-up, before the game could install one, is logged with the stack that raised it.
int logErrorWithTraceback(lua_State* L)
{
    // Null when the error value is neither a string nor a number, for example a table; the
    // traceback then starts with a fixed message.
    const char* message = lua_tostring(L, 1);
    // Level 1 leaves this handler out of the trace, which begins with the function that called it.
    luaL_traceback(L, L, message != nullptr ? message : "(error object is not a string)", 1);
    CCLog("[LUA ERROR] %s", lua_tostring(L, -1));
    return 1;
}

} // namespace

AppDelegate::AppDelegate()
{
}

AppDelegate::~AppDelegate()
{
    SimpleAudioEngine::sharedEngine();
    SimpleAudioEngine::end();
}

// Works on the text alone and does not touch the disk. "/game/scripts/main.lua" gives
// "/game/scripts" and then "/game"; "scripts/main.lua" gives just "scripts", and "main.lua" gives
// an empty list.
std::vector<std::string> AppDelegate::scriptSearchDirectories(const std::string& mainScriptPath)
{
    std::vector<std::string> directories;
    const size_t cut = lastSeparator(mainScriptPath);
    if (cut == std::string::npos) {
        return directories;
    }
    const std::string directory = mainScriptPath.substr(0, cut);
    directories.push_back(directory);
    const size_t parentCut = lastSeparator(directory);
    if (parentCut != std::string::npos) {
        directories.push_back(directory.substr(0, parentCut));
    }
    return directories;
}

bool AppDelegate::applicationDidFinishLaunching()
{
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    director->setProjection(kCCDirectorProjection2D);
    director->setAnimationInterval(1.0 / 60);

    // Comes before the Lua stack is used below, so a script key is in place before any script is
    // loaded.
    setUpScriptEngine();

    // Resolved before setUpSearchPaths() runs, so the resource directories added there have no
    // part in finding the main script.
    const std::string mainScript = CCFileUtils::sharedFileUtils()->fullPathForFilename(kMainScript);
    CCLuaStack* stack = CCLuaEngine::defaultEngine()->getLuaStack();
    for (const std::string& directory : scriptSearchDirectories(mainScript)) {
        stack->addSearchPath(directory.c_str());
    }

    setUpSearchPaths();
    setUpTextures();
    runMainScript(mainScript);
    return true;
}

void AppDelegate::setUpScriptEngine()
{
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    // Without a key the stack is left as it is, and the signature is not passed on either.
    if (m_buildSettings.scriptKey.empty()) {
        return;
    }
    // Lengths are passed along with the pointers, so a zero byte inside the key or signature does
    // not shorten it here.
    engine->getLuaStack()->setXXTEAKeyAndSign(
        m_buildSettings.scriptKey.data(), static_cast<int>(m_buildSettings.scriptKey.size()),
        m_buildSettings.scriptSign.data(), static_cast<int>(m_buildSettings.scriptSign.size()));
}

void AppDelegate::setUpSearchPaths()
{
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->addSearchPath(kResourceDirectory);

    // Downloaded resources take precedence over everything the game shipped with.
    const std::string downloaded = files->getWritablePath() + kDownloadedResourceDirectory;
    // The list is copied, changed and set back whole because the new entry has to go to the front.
    // With a writable path of "/home/fox/", that entry is "/home/fox/tmpdir/res/", ahead of
    // "res/".
    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), downloaded);
    files->setSearchPaths(paths);
    CCLog("add search path: %s", downloaded.c_str());
}

void AppDelegate::setUpTextures()
{
    // The flag, not the contents of the key, decides whether one is installed. The alpha setting
    // below applies either way.
    if (m_buildSettings.hasTextureKey) {
        const unsigned int* key = m_buildSettings.textureKey;
        ZipUtils::ccSetPvrEncryptionKey(key[0], key[1], key[2], key[3]);
    }
    CCTexture2D::PVRImagesHavePremultipliedAlpha(m_buildSettings.pvrImagesHavePremultipliedAlpha);
}

void AppDelegate::runMainScript(const std::string& fullPath)
{
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    // Set through the Lua API: the path is data, never a piece of Lua source.
    lua_State* L = engine->getLuaStack()->getLuaState();
    // Set before the script runs, so the script can read its own full path from this global.
    lua_pushlstring(L, fullPath.data(), fullPath.size());
    lua_setglobal(L, "__LUA_STARTUP_FILE__");
    lua_getglobal(L, "__G__TRACKBACK__");
    // A handler that is already defined is kept; anything other than a function under that name is
    // replaced.
    const bool hasTraceback = lua_isfunction(L, -1);
    // Removes the looked-up value whatever it was, so this method leaves the Lua stack balanced.
    lua_pop(L, 1);
    if (!hasTraceback) {
        lua_pushcfunction(L, logErrorWithTraceback);
        lua_setglobal(L, "__G__TRACKBACK__");
    }

    CCLog("%s", kDashLine);
    CCLog("LOAD LUA FILE: %s", fullPath.c_str());
    CCLog("%s", kDashLine);
    engine->executeScriptFile(fullPath.c_str());
}

void AppDelegate::applicationDidEnterBackground()
{
    CCDirector* director = CCDirector::sharedDirector();
    director->stopAnimation();
    director->pause();
    SimpleAudioEngine::sharedEngine()->pauseBackgroundMusic();
    SimpleAudioEngine::sharedEngine()->pauseAllEffects();
    // Posted last, so observers run after the director and the audio have been told to pause.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("APP_ENTER_BACKGROUND");
}

// Mirrors applicationDidEnterBackground() call for call, so something newly paused there needs its
// counterpart here. The notification again comes after the director and audio calls.
void AppDelegate::applicationWillEnterForeground()
{
    CCDirector* director = CCDirector::sharedDirector();
    director->startAnimation();
    director->resume();
    SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
    SimpleAudioEngine::sharedEngine()->resumeAllEffects();
    CCNotificationCenter::sharedNotificationCenter()->postNotification("APP_ENTER_FOREGROUND");
}
