// Option parsing through CLI11: the names and their checks in one table.
#include "platform_linux/player/PlayerOptions.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace fennec {
namespace player {

namespace {

const int kMaxSide = 16384;

// Five characters at most, digits only, keep atoi far from overflow: "00640" gives 640, "000640"
// is refused. The value is written before the range test, so it means something only when true is
// returned.
bool parseSide(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 5) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    value = std::atoi(text.c_str());
    return value > 0 && value <= kMaxSide;
}

} // namespace

bool parseFrameSize(const std::string& text, int& width, int& height)
{
    // The cut is at the first "x" or "X". In "960x640x2" the rest, "640x2", fails the digit test,
    // and a missing side is an empty string, which parseSide refuses.
    const size_t cut = text.find_first_of("xX");
    if (cut == std::string::npos) {
        return false;
    }
    int w = 0;
    int h = 0;
    if (!parseSide(text.substr(0, cut), w) || !parseSide(text.substr(cut + 1), h)) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

// Binds each option to its field, lets CLI11 parse and check the values, then settles what needs
// more than one option or a translation. Fields whose options are absent keep the defaults from
// PlayerOptions. On Help or Error some fields may already be filled, so the options are meant for
// use after Run alone.
ParseOutcome parsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& message)
{
    CLI::App app("Runs a Fennec game folder (scripts/main.lua and res/) in a window or headless.",
                 "fennec-player");
    std::string size;
    // This default decides the field when the option is absent, since the field is assigned from
    // this string after every successful parse.
    std::string pvrAlpha = "premultiplied";
    // Whether the folder holds a game is checked by the player, which names the path it looked for.
    app.add_option("GAME_DIR", options.gameDirectory, "The game folder (default: the current directory)");
    app.add_flag("--headless", options.headless, "No window: draw off-screen (EGL surfaceless)");
    app.add_option("--size", size, "Frame size in pixels, WxH (default 960x640)")
        ->type_name("WxH")
        ->check(CLI::Validator(
            [](std::string& text) {
                // A CLI11 validator returns an empty string to accept and the error text to
                // refuse. The numbers parsed here are thrown away; the size is parsed again after
                // the whole command line has passed.
                int w = 0;
                int h = 0;
                return parseFrameSize(text, w, h) ? std::string()
                                                  : "expected WxH with sides from 1 to 16384, got '" + text + "'";
            },
            "WxH"));
    app.add_option("--scale", options.scale, "Content scale factor (default 1)")
        ->check(CLI::Range(0.25f, 8.0f));
    app.add_option("--writable", options.writableDirectory,
                   "The writable (Documents) directory (default: a per-game folder under $XDG_DATA_HOME)")
        ->type_name("DIR");
    // The range starts at 1, so 0 can't be typed and keeps its meaning of no frame limit.
    app.add_option("--frames", options.frames, "Run N frames, then end the director and exit")
        ->type_name("N")
        ->check(CLI::Range(1L, LONG_MAX));
    app.add_flag("--fixed-dt", options.fixedDelta, "Every frame advances exactly 1/60 s; nothing sleeps");
    app.add_option("--screenshot", options.screenshotPath, "After the last frame, write what it showed as a PNG")
        ->type_name("FILE");
    app.add_option("--events", options.eventsPath, "Input and lifecycle events by frame number (see README)")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    app.add_option("--script-key-file", options.scriptKeyPath, "The key of enciphered scripts (the file's bytes)")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    app.add_option("--texture-key-file", options.textureKeyPath,
                   "The key of enciphered compressed textures: four 32-bit numbers")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    app.add_option("--render-thread", options.renderThread,
                   "Hand the frame's GL calls to a thread of their own: auto (default: for a window), on or off")
        ->check(CLI::IsMember({ "auto", "on", "off" }));
    app.add_option("--pvr-alpha", pvrAlpha, "Alpha of PVR images: premultiplied (default) or straight")
        ->check(CLI::IsMember({ "premultiplied", "straight" }));

    // CallForHelp derives from ParseError, so its handler must come first; otherwise --help would
    // be reported as an error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        message = app.help();
        return ParseOutcome::Help;
    } catch (const CLI::ParseError& error) {
        message = std::string("fennec-player: ") + error.what() + "\nRun with --help for more information.";
        return ParseOutcome::Error;
    }
    // An empty string means --size was absent, and the default 960x640 stays. The result needs no
    // test because the validator has already accepted this text.
    if (!size.empty()) {
        parseFrameSize(size, options.widthInPixels, options.heightInPixels);
    }
    // IsMember lets two words through, so anything but "premultiplied" here is "straight".
    options.pvrImagesHavePremultipliedAlpha = pvrAlpha == "premultiplied";
    // With frames at 0 no frame counts as the last one, so the screenshot would never be taken;
    // the pair is refused before the game starts.
    if (!options.screenshotPath.empty() && options.frames == 0) {
        message = "fennec-player: --screenshot needs --frames N (the screenshot is taken after the last frame)";
        return ParseOutcome::Error;
    }
    return ParseOutcome::Run;
}

} // namespace player
} // namespace fennec
