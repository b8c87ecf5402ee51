// The one application object of a game: it configures the director, installs the Lua
// engine, prepares the search paths and runs "scripts/main.lua"; it also turns going to
// the background and back into director, audio and script notifications.
#ifndef FENNEC_SOURCES_APPDELEGATE_H
#define FENNEC_SOURCES_APPDELEGATE_H

#include <string>

#include "ProjectConfig.h"
#include "platform/CCApplication.h"

// What a phone build bakes into the executable. On Linux it comes from the game's own
// configuration or from the launcher's key files, never from the source.
struct GameBuildSettings
{
    // The key of enciphered scripts; empty when the game ships plain scripts.
    std::string scriptKey;
    std::string scriptSign = "XXTEA";
    // The key of enciphered compressed textures, in its four 32-bit parts.
    bool hasTextureKey = false;
    unsigned int textureKey[4] = { 0, 0, 0, 0 };
    bool pvrImagesHavePremultipliedAlpha = true;
};

class AppDelegate : public fennec::CCApplication
{
public:
    AppDelegate();
    virtual ~AppDelegate();

    virtual bool applicationDidFinishLaunching();
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();

    void setBuildSettings(const GameBuildSettings& settings) { m_buildSettings = settings; }
    const GameBuildSettings& buildSettings() const { return m_buildSettings; }
    const ProjectConfig& projectConfig() const { return m_projectConfig; }

    // The Lua search directories for a main script's full path: its directory, then that
    // directory's parent, each only when the path has a separator to cut at.
    static std::vector<std::string> scriptSearchDirectories(const std::string& mainScriptPath);

private:
    void setUpScriptEngine();
    void setUpSearchPaths();
    void setUpTextures();
    void runMainScript(const std::string& fullPath);

    ProjectConfig m_projectConfig;
    GameBuildSettings m_buildSettings;
};

#endif
