// The player's command line: `fennec-player [options] [GAME_DIR]`. GAME_DIR stands for the
// application bundle (it holds "scripts/main.lua" and "res/"); the options say what the
// device is and how the run is driven.
#ifndef PLATFORM_LINUX_PLAYER_PLAYEROPTIONS_H
#define PLATFORM_LINUX_PLAYER_PLAYEROPTIONS_H

#include <string>

namespace fennec {
namespace player {

struct PlayerOptions
{
    std::string gameDirectory = ".";
    bool headless = false;
    int widthInPixels = 960;
    int heightInPixels = 640;
    float scale = 1.0f;
    // Empty: the per-game folder under $XDG_DATA_HOME.
    std::string writableDirectory;
    // 0: run until the director ends, the window closes or a signal arrives.
    long frames = 0;
    bool fixedDelta = false;
    std::string screenshotPath;
    std::string eventsPath;
    std::string scriptKeyPath;
    std::string textureKeyPath;
    bool pvrImagesHavePremultipliedAlpha = true;
    // GL calls replayed on a thread of their own (GLSurface::startRenderThread): "auto" (for a
    // window only), "on" or "off".
    std::string renderThread = "auto";
};

enum class ParseOutcome
{
    Run,
    // --help: the text is in `message`; exit 0.
    Help,
    // A bad option or argument: the text is in `message`; exit 2.
    Error,
};

// Fills `options` from the command line (argv[0] is the program). The game directory must
// exist; nothing else is read from disk here.
ParseOutcome parsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& message);

// "WxH" with two positive whole numbers up to 16384; false for anything else.
bool parseFrameSize(const std::string& text, int& width, int& height);

} // namespace player
} // namespace fennec

#endif
