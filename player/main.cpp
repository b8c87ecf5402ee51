// fennec-player: runs a game folder the way the phone starts it. The folder stands for the
// application bundle ("scripts/main.lua" and "res/"); the player stands for the launcher,
// the window, the view controller and the display link.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppDelegate.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/player/EventScript.h"
#include "platform_linux/player/GameKeys.h"
#include "platform_linux/player/PlayerOptions.h"
#include "platform_linux/player/PlayerSession.h"
#include "platform_linux/player/StopWatchdog.h"

namespace {

// The one application object, made before main runs, as on the phone.
AppDelegate s_sharedApplication;

const int kExitUsage = 2;

int usageError(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return kExitUsage;
}

// A game folder holds its main script; a missing folder or script is named in one line.
bool holdsAGame(const std::filesystem::path& bundle, std::string& message)
{
    std::error_code error;
    if (!std::filesystem::is_directory(bundle, error)) {
        message = "fennec-player: no game folder at " + bundle.string();
        return false;
    }
    const std::filesystem::path mainScript = bundle / "scripts" / "main.lua";
    if (!std::filesystem::is_regular_file(mainScript, error)) {
        message = "fennec-player: no game script at " + mainScript.string();
        return false;
    }
    return true;
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// A window goes only to the display the environment names. Left to itself, SDL tries every
// driver it has: it reaches the off-screen one, which shows nothing, without a word, and on
// the way the Wayland client library warns about a runtime directory nobody asked for. An
// SDL_VIDEODRIVER set by the user is taken as it is.
bool chooseWindowDriver()
{
    if (isSet("SDL_VIDEODRIVER")) {
        return true;
    }
    std::string drivers;
    if (isSet("DISPLAY")) {
        drivers = "x11";
    }
    if (isSet("WAYLAND_DISPLAY")) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    if (drivers.empty()) {
        return false;
    }
    setenv("SDL_VIDEODRIVER", drivers.c_str(), 1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace fennec::player;
    ignoreFileSizeSignal();

    PlayerOptions options;
    std::string message;
    switch (parsePlayerOptions(argc, argv, options, message)) {
    case ParseOutcome::Help:
        std::printf("%s\n", message.c_str());
        return 0;
    case ParseOutcome::Error:
        return usageError(message);
    case ParseOutcome::Run:
        break;
    }

    GameBuildSettings build;
    build.pvrImagesHavePremultipliedAlpha = options.pvrImagesHavePremultipliedAlpha;
    if (!options.scriptKeyPath.empty() && !readScriptKeyFile(options.scriptKeyPath, build.scriptKey, message)) {
        return usageError("fennec-player: --script-key-file " + message);
    }
    if (!options.textureKeyPath.empty()) {
        if (!readTextureKeyFile(options.textureKeyPath, build.textureKey, message)) {
            return usageError("fennec-player: --texture-key-file " + message);
        }
        build.hasTextureKey = true;
    }
    std::vector<ScriptedEvent> events;
    if (!options.eventsPath.empty() && !loadEventScript(options.eventsPath, events, message)) {
        return usageError("fennec-player: --events " + message);
    }

    // The bundle is an absolute path on the phone; scripts see their paths that way too.
    std::error_code ignored;
    const std::filesystem::path bundle = std::filesystem::absolute(options.gameDirectory, ignored).lexically_normal();
    if (!holdsAGame(bundle, message)) {
        return usageError(message);
    }
    fennec::platform::setBundleDirectory(bundle.string());
    // Absolute too: paths built on it (an updater's storage folder) go into the search
    // paths, where a relative path would be taken as relative to the bundle.
    if (!options.writableDirectory.empty()) {
        fennec::platform::setWritableDirectory(
            std::filesystem::absolute(options.writableDirectory, ignored).lexically_normal().string());
    }
    s_sharedApplication.setBuildSettings(build);

    SessionSettings session;
    session.launch.headless = options.headless;
    if (!options.headless && !chooseWindowDriver()) {
        fennec::CCLog("fennec: no display for a window; running headless");
        session.launch.headless = true;
    }
    session.launch.widthInPixels = options.widthInPixels;
    session.launch.heightInPixels = options.heightInPixels;
    session.launch.contentScaleFactor = options.scale;
    session.launch.title = "Fennec - " + fennec::platform::gameName();
    session.launch.renderThread = options.renderThread == "on"    ? LaunchOptions::RenderThread::On
                                  : options.renderThread == "off" ? LaunchOptions::RenderThread::Off
                                                                  : LaunchOptions::RenderThread::Auto;
    session.frames = options.frames;
    session.fixedDelta = options.fixedDelta;
    session.screenshotPath = options.screenshotPath;
    // The game ends with its director, and its scripts with it.
    fennec::CCScriptEngineManager::sharedManager()->setEngineEndsWithDirector(true);
    const int status = PlayerSession(session, events).run();
    // The director's end closed the Lua state; a launch that never got that far closes it here,
    // which lets it free what scripts still held.
    fennec::CCScriptEngineManager::purgeSharedManager();
    return status;
}
