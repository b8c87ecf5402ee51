// The sample game and the picture a game draws, through the player, headless. The game's sound
// goes to OpenAL's null device, so a machine without a sound card runs it the same way.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <cstring>
#include <vector>

#include "external/extra/native/NativeOverlay.h"
#include "platform_linux/image/ImageCodec.h"
#include "player/PlayerProcess.h"
#include "support/network/TestHttpServer.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;
using fennec_test::runPlayer;

namespace {

bool readPng(const std::string& path, fennec::platform_image::DecodedImage& image)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string data = bytes.str();
    return fennec::platform_image::decodePng(reinterpret_cast<const unsigned char*>(data.data()), data.size(), image);
}

const unsigned char* pixelAt(const fennec::platform_image::DecodedImage& image, int x, int yFromTop)
{
    return image.pixels.get() + (static_cast<size_t>(yFromTop) * image.width + x) * 4;
}

// Six hundred frames take most of a minute in a sanitizer build on a busy machine; the test
// runner's own limit (two minutes) stays the outer bound.
const int kLongRunSeconds = 110;

const std::vector<std::string> kSilent = { "ALSOFT_DRIVERS=null" };

std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The number of different colours on a grid of every 4th pixel inside a rectangle.
size_t coloursIn(const fennec::platform_image::DecodedImage& image, int left, int top, int width, int height)
{
    std::set<uint32_t> colours;
    for (int y = top; y < top + height; y += 4) {
        for (int x = left; x < left + width; x += 4) {
            const unsigned char* p = pixelAt(image, x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    }
    return colours.size();
}

// Pixels within `tolerance` of a colour inside a rectangle, and where they are on average.
struct ColourPatch
{
    int count = 0;
    double meanX = 0;
    double meanYFromTop = 0;
};

ColourPatch findColour(const fennec::platform_image::DecodedImage& image, int left, int top, int width, int height,
                       const unsigned char (&rgb)[3], int tolerance = 12)
{
    ColourPatch patch;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const unsigned char* p = pixelAt(image, x, y);
            if (std::abs(p[0] - rgb[0]) <= tolerance && std::abs(p[1] - rgb[1]) <= tolerance &&
                std::abs(p[2] - rgb[2]) <= tolerance) {
                patch.meanX += x;
                patch.meanYFromTop += y;
                ++patch.count;
            }
        }
    }
    if (patch.count > 0) {
        patch.meanX /= patch.count;
        patch.meanYFromTop /= patch.count;
    }
    return patch;
}

// An event-file tap: a finger down at a frame and up at the next one, in design points.
std::string tap(int frame, int x, int y)
{
    const std::string at = " 1 " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(frame) + " touch down" + at + std::to_string(frame + 1) + " touch up" + at;
}

// A writable folder in `scratch` holding a config.json of `json`, for a run of the sample.
std::string writableWithConfig(const fennec_test::TemporaryDirectory& scratch, const std::string& json)
{
    const std::string writable = scratch.path() + "writable/";
    std::filesystem::create_directories(writable);
    std::ofstream(writable + "config.json") << json;
    return writable;
}

// The sample, headless with a fixed step and silent, for `frames` frames, with more options.
PlayerRun runSample(int frames, const std::string& writable, const std::vector<std::string>& options)
{
    std::vector<std::string> arguments = { "--headless", "--fixed-dt", "--frames", std::to_string(frames),
                                           "--writable", writable };
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(FENNEC_SAMPLE_GAME);
    return runPlayer(arguments, kSilent, nullptr, kLongRunSeconds);
}

// A quick upward or downward stroke: down, three even moves a frame apart, up.
std::string flick(int frame, int x, int fromY, int toY)
{
    std::string lines = std::to_string(frame) + " touch down 1 " + std::to_string(x) + " " + std::to_string(fromY) + "\n";
    for (int step = 1; step <= 3; ++step) {
        lines += std::to_string(frame + step) + " touch move 1 " + std::to_string(x) + " " +
                 std::to_string(fromY + (toY - fromY) * step / 3) + "\n";
    }
    return lines + std::to_string(frame + 4) + " touch up 1 " + std::to_string(x) + " " + std::to_string(toY) + "\n";
}

// Lines that say a file the game asked for is not there, or that a script failed.
std::vector<std::string> complaints(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        if (line.find("LUA ERROR") != std::string::npos || line.find("Get data from file(") != std::string::npos ||
            line.find("Couldn't") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(SampleGameTest, RunsFromTheRepositoryWithNoMissingFileOrLuaError)
{
    const std::string source = std::string(FENNEC_TEST_SOURCE_DIR) + "/../samples/game";
    ASSERT_EQ(std::filesystem::weakly_canonical(source), std::filesystem::weakly_canonical(FENNEC_SAMPLE_GAME))
        << "the tests run the sample where it stands in the repository";
    fennec_test::TemporaryDirectory scratch;
    const PlayerRun run = runPlayer({ "--headless", "--fixed-dt", "--frames", "30", "--writable",
                                      scratch.path() + "writable", source },
                                    kSilent);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(complaints(run.output), std::vector<std::string>()) << run.output;
    EXPECT_TRUE(run.has("deallocing CCDirector")) << run.output;
}

// The files under a folder, as paths relative to it.
std::set<std::string> filesUnder(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.insert(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    return names;
}

TEST(SampleGameTest, ItsImagesAreWhatTheResourceProgramDraws)
{
    fennec_test::TemporaryDirectory scratch;
    const PlayerRun drawn = fennec_test::runProgram({ FENNEC_MAKE_SAMPLE_RESOURCES, scratch.path() + "res" });
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    // The armature character comes from its own generator, run here by the engine's Lua.
    GameFolder generator;
    generator.write("scripts/main.lua", "arg = { '" + scratch.path() + "res/hero' }\ndofile('" +
                                            std::string(FENNEC_TEST_SOURCE_DIR) +
                                            "/../tools/armature_character/make_armature_character.lua')\n");
    const PlayerRun hero = runGame(generator, 1);
    ASSERT_EQ(hero.status, 0) << hero.output;
    ASSERT_FALSE(hero.has("LUA ERROR")) << hero.output;
    const std::set<std::string> committed = filesUnder(std::string(FENNEC_SAMPLE_GAME) + "res");
    const std::set<std::string> fresh = filesUnder(scratch.path() + "res");
    for (const std::string& name : fresh) {
        const std::filesystem::path file = scratch.path() + "res/" + name;
        SCOPED_TRACE(name);
        if (file.extension() != ".png") {
            EXPECT_TRUE(fileBytes(std::string(FENNEC_SAMPLE_GAME) + "res/" + name) == fileBytes(file.string()))
                << "make them again: cmake --build build --target fennec-sample-resources";
            continue;
        }
        fennec::platform_image::DecodedImage kept;
        fennec::platform_image::DecodedImage made;
        ASSERT_TRUE(readPng(std::string(FENNEC_SAMPLE_GAME) + "res/" + name, kept));
        ASSERT_TRUE(readPng(file.string(), made));
        ASSERT_EQ(kept.width, made.width);
        ASSERT_EQ(kept.height, made.height);
        EXPECT_EQ(memcmp(kept.pixels.get(), made.pixels.get(), size_t(made.width) * made.height * 4), 0)
            << "draw them again: cmake --build build --target fennec-sample-resources";
    }
    EXPECT_EQ(committed, fresh);
}

// The player hands GL calls to a render thread unless told not to: the frames must not change.
// The title's waves, buttons, labels and particles are drawn by then.
TEST(SampleGameTest, TheRenderThreadDrawsTheFramesTheMainThreadDraws)
{
    fennec_test::TemporaryDirectory scratch;
    std::string shots[2];
    const char* modes[2] = { "on", "off" };
    for (int i = 0; i < 2; ++i) {
        shots[i] = scratch.path() + "sample-" + modes[i] + ".png";
        const PlayerRun run = runSample(90, scratch.path() + "writable-" + modes[i],
                                        { "--render-thread", modes[i], "--screenshot", shots[i] });
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_FALSE(run.has("LUA ERROR")) << run.output;
        EXPECT_FALSE(run.has("OpenGL error")) << run.output;
    }
    const std::string streamed = fileBytes(shots[0]);
    ASSERT_FALSE(streamed.empty());
    EXPECT_TRUE(streamed == fileBytes(shots[1])) << "the screenshots differ: " << shots[0] << " " << shots[1];
}

TEST(SampleGameTest, RunsSixHundredFramesWithoutALuaErrorAndShowsSomething)
{
    fennec_test::TemporaryDirectory scratch;
    const std::string shot = scratch.path() + "sample.png";
    const PlayerRun run = runPlayer({ "--headless", "--fixed-dt", "--frames", "600", "--writable",
                                      scratch.path() + "writable", "--screenshot", shot, FENNEC_SAMPLE_GAME },
                                    kSilent, nullptr, kLongRunSeconds);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.has("LUA ERROR")) << run.output;
    EXPECT_TRUE(run.has("screenshot of frame 600 written to " + shot)) << run.output;
    // Left alone, the basket steers itself: the game is played, not only drawn.
    const size_t caught = run.find("sample: caught ");
    ASSERT_NE(caught, std::string::npos) << run.output;
    EXPECT_GT(std::atoi(run.output.c_str() + caught + 15), 0) << run.output;

    fennec::platform_image::DecodedImage image;
    ASSERT_TRUE(readPng(shot, image));
    EXPECT_EQ(image.width, 960u);
    EXPECT_EQ(image.height, 640u);
    std::set<uint32_t> colours;
    for (uint32_t y = 0; y < image.height; y += 8) {
        for (uint32_t x = 0; x < image.width; x += 8) {
            const unsigned char* p = pixelAt(image, x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    }
    EXPECT_GT(colours.size(), 8u) << "the last frame is nearly blank";

    // Frame 600 is inside the first round: the round minimap (tile map through a clipping
    // node) in the top right, the round's progress bar filling from the left at the top, and
    // explosions of the caught stars drawn through the batch node.
    EXPECT_TRUE(run.has("sample: explosions drawn through one batch node")) << run.output;
    EXPECT_GT(coloursIn(image, 836, 104, 88, 88), 4u) << "the minimap is blank";
    const unsigned char* bar = pixelAt(image, 370, 34);
    EXPECT_GT(bar[1], 150) << "the progress bar has not started to fill";
    EXPECT_GT(bar[1], bar[2] + 60) << "the progress bar has not started to fill";
    // The map's ground row runs across the circle (centre 880,150, radius 52) and beyond it:
    // shown inside, cut off outside.
    const unsigned char* inside = pixelAt(image, 880, 172);
    const unsigned char* outside = pixelAt(image, 830, 172);
    EXPECT_GT(std::max(inside[0], inside[1]), 80) << "no ground on the minimap";
    EXPECT_LT(std::max(outside[0], outside[1]), 60) << "the minimap is not clipped to its circle";
}

// The first command of the README, on a machine without a display, draws the picture the
// README shows: the same game at the same frame with the same steps. The screenshot program
// is the script itself, with the player of this build; llvmpipe runs on one thread.
TEST(SampleGameTest, RunSampleHeadlessDrawsTheReadmePicture)
{
    fennec_test::TemporaryDirectory scratch;
    const std::string repository = std::string(FENNEC_TEST_SOURCE_DIR) + "/..";
    const PlayerRun run = fennec_test::runProgram(
        { "/bin/bash", repository + "/tools/run-sample.sh" },
        { "FENNEC_PLAYER=" FENNEC_PLAYER_PATH, "ALSOFT_DRIVERS=null", "LP_NUM_THREADS=1", "DISPLAY=",
          "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_DATA_HOME=" + scratch.path() + "data" },
        nullptr, kLongRunSeconds);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string said = "run-sample: the last frame is in ";
    const size_t at = run.find(said);
    ASSERT_NE(at, std::string::npos) << run.output;
    const size_t end = run.output.find('\n', at);
    const std::string shot = run.output.substr(at + said.size(), end - at - said.size());

    fennec::platform_image::DecodedImage drawn;
    fennec::platform_image::DecodedImage readme;
    ASSERT_TRUE(readPng(shot, drawn)) << shot;
    ASSERT_TRUE(readPng(repository + "/docs/sample-game.png", readme));
    ASSERT_EQ(drawn.width, readme.width);
    ASSERT_EQ(drawn.height, readme.height);
    // Within 8 levels per channel on all but one pixel in a thousand (a real-time run of the
    // same 600 frames matches 98 %).
    size_t close = 0;
    const size_t pixels = size_t(readme.width) * readme.height;
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* a = drawn.pixels.get() + i * 4;
        const unsigned char* b = readme.pixels.get() + i * 4;
        close += std::abs(a[0] - b[0]) <= 8 && std::abs(a[1] - b[1]) <= 8 && std::abs(a[2] - b[2]) <= 8 ? 1 : 0;
    }
    EXPECT_GE(close * 1000, pixels * 999) << close << " of " << pixels << " pixels match docs/sample-game.png";
}

TEST(SampleGameTest, PlaysWithScriptedTouchesAndEndsOnBack)
{
    fennec_test::TemporaryDirectory scratch;
    // Offline: the news address and the score server answer nothing, and the game plays on.
    std::filesystem::create_directories(scratch.path() + "writable");
    std::ofstream(scratch.path() + "writable/config.json")
        << "{\"newsUrl\": \"http://127.0.0.1:1/news.txt\", \"scoreServer\": \"ws://127.0.0.1:1/scores\"}";
    const std::string events = scratch.path() + "events.txt";
    // Play on the title, then a finger in the round once the fade into it is over (touches
    // wait while a transition runs); back asks, and the second button quits.
    std::ofstream(events) << "10 touch down 1 480 365\n"
                             "11 touch up 1 480 365\n"
                             "50 touch down 1 100 40\n"
                             "51 touch move 1 120 40\n"
                             "60 touch up 1 120 40\n"
                             "70 background\n"
                             "80 foreground\n"
                             "100 key back\n"
                             "101 alert 1\n"
                             "110 key back\n"
                             "111 alert 2\n";
    const PlayerRun run = runPlayer({ "--headless", "--fixed-dt", "--frames", "600", "--writable",
                                      scratch.path() + "writable", "--events", events, FENNEC_SAMPLE_GAME },
                                    kSilent, nullptr, kLongRunSeconds);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.has("LUA ERROR")) << run.output;
    EXPECT_TRUE(run.has("sample: news unavailable (failed)\n")) << run.output;
    EXPECT_TRUE(run.has("sample: touch began at 100,40\n")) << run.output;
    EXPECT_LT(run.find("sample: in the background: paused"), run.find("sample: in the foreground again"));
    EXPECT_LT(run.find("sample: back: staying\n"), run.find("sample: back: the game ends\n")) << run.output;
    EXPECT_TRUE(run.has("sample: back: the game ends\n")) << run.output;
    EXPECT_TRUE(run.has("deallocing CCDirector")) << run.output;
}

// The back key's question is drawn over the game and answered with a tap on its buttons, as
// a player in a window answers it.
TEST(SampleGameTest, TheBackKeyAlertIsDrawnAndAnsweredByATap)
{
    fennec_test::TemporaryDirectory scratch;
    const std::string writable = writableWithConfig(scratch, "{\"attractSeconds\": 100}");
    // Two buttons side by side under a one-line message: Stay on the left, Quit on the right.
    const fennec::extra::AlertLayout probe = fennec::extra::layOutAlert(fennec::CCRectMake(0, 0, 960, 640), 0, 2);
    const fennec::extra::AlertLayout layout =
        fennec::extra::layOutAlert(fennec::CCRectMake(0, 0, 960, 640), 1.25f * probe.messageFontSize, 2);
    const fennec::CCRect stay = layout.buttonRect(0, 0);
    const fennec::CCRect quit = layout.buttonRect(1, 0);
    const std::string events = scratch.path() + "events.txt";
    std::ofstream(events) << "30 key back\n"
                          << tap(40, stay.getMidX(), stay.getMidY()) << "50 key back\n"
                          << tap(60, quit.getMidX(), quit.getMidY());
    const std::string shot = scratch.path() + "asking.png";
    const PlayerRun asking = runSample(35, writable, { "--events", events, "--screenshot", shot });
    ASSERT_EQ(asking.status, 0) << asking.output;
    fennec::platform_image::DecodedImage image;
    ASSERT_TRUE(readPng(shot, image));
    const unsigned char panel[3] = { 242, 242, 247 };
    const unsigned char white[3] = { 255, 255, 255 };
    EXPECT_GT(findColour(image, 240, 200, 480, 120, panel, 4).count, 480 * 30) << "no alert panel";
    const int buttonsTop = 640 - static_cast<int>(stay.getMaxY());
    EXPECT_GT(findColour(image, 240, buttonsTop + 4, 480, static_cast<int>(stay.size.height) - 8, white, 4).count,
              480 * 20)
        << "no buttons";

    const PlayerRun run = runSample(100, writable, { "--events", events });
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t staying = run.find("sample: back: staying\n");
    ASSERT_NE(staying, std::string::npos) << run.output;
    EXPECT_NE(run.find("sample: back: the game ends\n", staying), std::string::npos) << run.output;
    EXPECT_TRUE(run.has("deallocing CCDirector")) << run.output;
}

// Short rounds set by a configuration in the writable directory take the game through every
// screen: a round, its picture, the high scores in SQLite under a typed name, the physics bonus
// level and back to the title, with the news fetched over HTTP and a score server that is not
// there.
TEST(SampleGameTest, ARoundLeadsThroughTheHighScoresAndTheBonusLevelBackToTheTitle)
{
    fennec_test::TestHttpServer server([](const fennec_test::RecordedRequest&) {
        fennec_test::TestResponse response;
        response.body = "Meteor shower tonight\n";
        return response;
    });
    fennec_test::TemporaryDirectory scratch;
    const std::string writable = scratch.path() + "writable/";
    std::filesystem::create_directories(writable);
    std::ofstream(writable + "config.json")
        << "{\"levelSeconds\": 3, \"highScoreSeconds\": 1.5, \"bonusSeconds\": 2.5, \"attractSeconds\": 0.5,"
           " \"newsUrl\": \"" + server.url("/news.txt") + "\", \"scoreServer\": \"ws://127.0.0.1:1/scores\"}";
    // The round ends near frame 215. On the high scores the name box (260x44 from 360,458 from the
    // bottom left) is tapped, the name typed, and a tap on the sky closes the keyboard.
    const std::string events = scratch.path() + "events.txt";
    std::ofstream(events) << tap(250, 490, 480) << "253 text Ada\n" << tap(256, 100, 300);
    const PlayerRun run = runPlayer({ "--headless", "--fixed-dt", "--frames", "600", "--writable", writable,
                                      "--events", events, FENNEC_SAMPLE_GAME },
                                    kSilent, nullptr, kLongRunSeconds);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(complaints(run.output), std::vector<std::string>()) << run.output;
    EXPECT_TRUE(run.has("sample: news: Meteor shower tonight\n")) << run.output;
    EXPECT_TRUE(run.has("sample: live feed unavailable")) << run.output;

    const char* const screens[] = { "sample: title", "sample: round over: caught ",
                                    "sample: picture of the level saved to level-1.png",
                                    "sample: high score ", "sample: bonus level\n",
                                    "sample: bonus level over: ", "sample: title" };
    size_t at = 0;
    for (const char* screen : screens) {
        const size_t next = run.find(screen, at);
        ASSERT_NE(next, std::string::npos) << "no \"" << screen << "\" after the previous screen\n" << run.output;
        at = next + 1;
    }
    // The tap outside the box ends the editing; the score is saved under the name kept then.
    const size_t ended = run.find("sample: name box ended: Ada\n");
    ASSERT_NE(ended, std::string::npos) << "the tap outside the box did not close it\n" << run.output;
    const size_t saved = run.find(" by Ada saved, rank 1\n");
    ASSERT_NE(saved, std::string::npos) << run.output;
    EXPECT_LT(ended, saved) << run.output;
    const size_t impacts = run.find("sample: bonus level over: ");
    EXPECT_GT(std::atoi(run.output.c_str() + impacts + 26), 0) << "the ball never hit a crate\n" << run.output;

    fennec::platform_image::DecodedImage picture;
    ASSERT_TRUE(readPng(writable + "level-1.png", picture));
    EXPECT_EQ(picture.width, 960u);
    EXPECT_GT(coloursIn(picture, 0, 0, 960, 640), 8u) << "the picture of the level is blank";
    const std::string settings = fileBytes(writable + "settings.json");
    EXPECT_NE(settings.find("\"name\":\"Ada\""), std::string::npos) << settings;
    EXPECT_TRUE(fileBytes(writable + "scores.sqlite").rfind("SQLite format 3", 0) == 0);
}

// The options panel's controls take the touches while the title's menu waits: the volume slider
// and the sound switch change what is kept, Done closes the panel and Play works again.
TEST(SampleGameTest, TheOptionsPanelSetsTheVolumeAndTheSound)
{
    fennec_test::TemporaryDirectory scratch;
    const std::string writable = scratch.path() + "writable/";
    std::filesystem::create_directories(writable);
    const std::string events = scratch.path() + "events.txt";
    // Options; the slider dragged from a fifth to the middle; the switch; Options again, under
    // the open panel (taken by nobody); Done; Play; a finger in the round.
    std::ofstream(events) << "10 touch down 1 480 305\n"
                             "11 touch up 1 480 305\n"
                             "30 touch down 1 450 370\n"
                             "32 touch move 1 530 370\n"
                             "34 touch up 1 530 370\n"
                             "40 touch down 1 630 300\n"
                             "41 touch up 1 630 300\n"
                             "45 touch down 1 480 305\n"
                             "46 touch up 1 480 305\n"
                             "60 touch down 1 480 210\n"
                             "61 touch up 1 480 210\n"
                             "70 touch down 1 480 365\n"
                             "71 touch up 1 480 365\n"
                             "120 touch down 1 100 40\n"
                             "121 touch up 1 100 40\n";
    const PlayerRun run = runPlayer({ "--headless", "--fixed-dt", "--frames", "130", "--writable", writable,
                                      "--events", events, FENNEC_SAMPLE_GAME },
                                    kSilent, nullptr, kLongRunSeconds);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(complaints(run.output), std::vector<std::string>()) << run.output;
    const size_t closed = run.find("sample: options closed: sound off, volume 0.50\n");
    ASSERT_NE(closed, std::string::npos) << run.output;
    const size_t opened = run.find("sample: options\n");
    EXPECT_LT(opened, run.find("sample: sound off\n"));
    EXPECT_EQ(run.find("sample: options\n", opened + 1), std::string::npos) << "the menu under the panel took a tap";
    // Nothing but Play starts the round once someone has touched the title.
    const size_t touched = run.find("sample: touch began at 100,40\n");
    ASSERT_NE(touched, std::string::npos) << run.output;
    EXPECT_LT(closed, touched);
    const std::string settings = fileBytes(writable + "settings.json");
    EXPECT_NE(settings.find("\"sound\":false"), std::string::npos) << settings;
    const size_t volume = settings.find("\"volume\":");
    ASSERT_NE(volume, std::string::npos) << settings;
    EXPECT_NEAR(std::atof(settings.c_str() + volume + 9), 0.5, 0.01) << settings;
}

namespace {

// The title left alone (no round starts by itself) after each number of frames: what the
// player printed and what it showed.
void shootTitle(const std::vector<int>& frames, std::vector<std::string>& outputs,
                std::vector<fennec::platform_image::DecodedImage>& shots)
{
    fennec_test::TemporaryDirectory scratch;
    const std::string writable = scratch.path() + "writable/";
    std::filesystem::create_directories(writable);
    std::ofstream(writable + "config.json") << "{\"attractSeconds\": 100}";
    outputs.resize(frames.size());
    shots.resize(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string shot = scratch.path() + "title-" + std::to_string(frames[i]) + ".png";
        const PlayerRun run = runPlayer({ "--headless", "--fixed-dt", "--frames", std::to_string(frames[i]), "--writable",
                                          writable, "--screenshot", shot, FENNEC_SAMPLE_GAME },
                                        kSilent, nullptr, kLongRunSeconds);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(complaints(run.output), std::vector<std::string>()) << run.output;
        ASSERT_TRUE(readPng(shot, shots[i]));
        outputs[i] = run.output;
    }
}

// White pixels across the row where the game's name stands once it is in place.
int whiteOfTheName(const fennec::platform_image::DecodedImage& image)
{
    int white = 0;
    for (int x = 280; x < 680; ++x) {
        const unsigned char* p = pixelAt(image, x, 105);
        white += std::min({ p[0], p[1], p[2] }) > 230;
    }
    return white;
}

} // namespace

// The title ripples when it opens and settles again: once the waves are over the whole screen
// is drawn flat again, sky to its corners and the name in place, not left on a grid.
TEST(SampleGameTest, TheTitleSettlesAfterItsWaves)
{
    std::vector<std::string> outputs;
    std::vector<fennec::platform_image::DecodedImage> shots;
    shootTitle({ 60, 300 }, outputs, shots);
    ASSERT_EQ(shots.size(), 2u);
    // While it waves the grid pulls the picture away from the screen's edges in places; settled,
    // the sky reaches every edge.
    const auto bareEdge = [](const fennec::platform_image::DecodedImage& image) {
        int bare = 0;
        for (int x = 0; x < 960; x += 2) {
            bare += pixelAt(image, x, 0)[2] < 30;
            bare += pixelAt(image, x, 639)[2] < 30;
        }
        for (int y = 0; y < 640; y += 2) {
            bare += pixelAt(image, 0, y)[2] < 30;
            bare += pixelAt(image, 959, y)[2] < 30;
        }
        return bare;
    };
    EXPECT_GT(bareEdge(shots[0]), 0) << "the title does not wave";
    EXPECT_EQ(bareEdge(shots[1]), 0) << "the title is still drawn through a grid after its waves";
    EXPECT_GT(whiteOfTheName(shots[1]), 20) << "the name is not on the settled title";
}

// The title's sky, name and comet are read from its scene file, whose "intro" timeline plays by
// itself: at the start the name is not yet seen (it fades in from above), and the script hears
// from the timeline's manager when the intro is over, a second in.
TEST(SampleGameTest, TheTitleComesFromItsSceneFileAndPlaysItsIntro)
{
    std::vector<std::string> outputs;
    std::vector<fennec::platform_image::DecodedImage> shots;
    shootTitle({ 3, 90 }, outputs, shots);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_NE(outputs[0].find("sample: title from title.ccbi"), std::string::npos) << outputs[0];
    EXPECT_EQ(outputs[0].find("sample: title intro over"), std::string::npos) << outputs[0];
    EXPECT_EQ(whiteOfTheName(shots[0]), 0) << "the name is in place before its intro has played";
    const size_t read = outputs[1].find("sample: title from title.ccbi");
    ASSERT_NE(read, std::string::npos) << outputs[1];
    EXPECT_NE(outputs[1].find("sample: title intro over", read), std::string::npos) << outputs[1];
    EXPECT_GT(whiteOfTheName(shots[1]), 20) << "the name is not in place after its intro";
}

TEST(SampleGameTest, AFourColourSpriteShowsItsColoursWhereItIs)
{
    GameFolder game;
    std::ifstream png(std::string(FENNEC_SAMPLE_GAME) + "res/four-colours.png", std::ios::binary);
    std::ostringstream bytes;
    bytes << png.rdbuf();
    game.write("res/four-colours.png", bytes.str());
    game.write("scripts/main.lua", R"(
local scene = CCScene:create()
local sprite = CCSprite:create("four-colours.png")
sprite:setScale(10)
sprite:setPosition(ccp(100, 100))
scene:addChild(sprite)
CCDirector:sharedDirector():runWithScene(scene)
)");
    const std::string shot = game.scratch() + "shot.png";
    const PlayerRun run = runGame(game, 2, { "--size", "200x200", "--screenshot", shot });
    ASSERT_EQ(run.status, 0) << run.output;
    fennec::platform_image::DecodedImage image;
    ASSERT_TRUE(readPng(shot, image));
    ASSERT_EQ(image.width, 200u);
    // The 40x40 sprite is centred at (100, 100): red top left, green top right, blue bottom
    // left, yellow bottom right, black around it.
    const struct {
        int x;
        int yFromTop;
        unsigned char rgb[3];
    } probes[] = {
        { 90, 90, { 255, 0, 0 } },  { 110, 90, { 0, 255, 0 } }, { 90, 110, { 0, 0, 255 } },
        { 110, 110, { 255, 255, 0 } }, { 70, 100, { 0, 0, 0 } },  { 100, 130, { 0, 0, 0 } },
    };
    for (const auto& probe : probes) {
        const unsigned char* p = pixelAt(image, probe.x, probe.yFromTop);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(p[c], probe.rgb[c], 2) << "at " << probe.x << "," << probe.yFromTop << " channel " << c;
        }
    }
}

// The round is played on the tile map the resource program writes: its ground layer runs along
// the bottom, its clouds hang in the sky, and its object group gives the star spawns.
TEST(SampleGameTest, TheRoundIsPlayedOnTheTiledLevel)
{
    fennec_test::TemporaryDirectory scratch;
    const std::string writable = writableWithConfig(scratch, "{\"attractSeconds\": 0.2}");
    const std::string shot = scratch.path() + "round.png";
    const PlayerRun run = runSample(150, writable, { "--screenshot", shot });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(complaints(run.output), std::vector<std::string>()) << run.output;
    EXPECT_TRUE(run.has("sample: level map level.tmx: 30x20 tiles, 6 star spawns\n")) << run.output;

    fennec::platform_image::DecodedImage image;
    ASSERT_TRUE(readPng(shot, image));
    // The ground tiles: earth in the bottom row's lower part, grass above it, all the way across
    // but for what the basket and its sparkle cover.
    const unsigned char earth[3] = { 134, 92, 52 };
    const unsigned char grass[3] = { 70, 180, 80 };
    EXPECT_GT(findColour(image, 0, 620, 960, 16, earth, 4).count, 960 * 16 / 2) << "no ground layer";
    EXPECT_GT(findColour(image, 0, 608, 960, 6, grass, 4).count, 960) << "no grass on the ground";
    EXPECT_EQ(findColour(image, 0, 500, 960, 60, earth, 4).count, 0) << "ground where there is none";
    // A cloud tile pair spans columns 3 and 4 of row 3: light in its middle, dark sky beside it.
    const unsigned char* cloud = pixelAt(image, 128, 112);
    const unsigned char* sky = pixelAt(image, 128, 150);
    EXPECT_GT(cloud[2], sky[2] + 60) << "no cloud layer";
}

// The hero on the title plays his movements one after another from the movement events, walks
// to the right, and is drawn from his sheet's pieces.
TEST(SampleGameTest, TheHeroWalksJumpsAndLandsOnTheTitle)
{
    fennec_test::TemporaryDirectory scratch;
    const std::string writable = writableWithConfig(scratch, "{\"attractSeconds\": 100}");
    const unsigned char body[3] = { 60, 110, 200 };
    const unsigned char head[3] = { 240, 200, 160 };
    ColourPatch bodies[2];
    const int frames[2] = { 260, 400 };
    for (int i = 0; i < 2; ++i) {
        const std::string shot = scratch.path() + "title-" + std::to_string(frames[i]) + ".png";
        const PlayerRun run = runSample(frames[i], writable, { "--screenshot", shot });
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(complaints(run.output), std::vector<std::string>()) << run.output;
        size_t at = 0;
        for (const char* movement : { "walk", "jump", "land", "walk", "jump" }) {
            const size_t next = run.find(std::string("sample: hero ") + movement + "\n", at);
            ASSERT_NE(next, std::string::npos) << "no \"" << movement << "\" after the movement before\n" << run.output;
            at = next + 1;
        }
        fennec::platform_image::DecodedImage image;
        ASSERT_TRUE(readPng(shot, image));
        // Below the level icons, whose first one is blue too.
        bodies[i] = findColour(image, 0, 548, 960, 92, body);
        EXPECT_GT(bodies[i].count, 300) << "the hero's body is not on the title at frame " << frames[i];
        const ColourPatch face = findColour(image, 0, 548, 960, 92, head);
        EXPECT_GT(face.count, 100) << "the hero's head is not on the title at frame " << frames[i];
        // The bones hold together: the head sits on the body (24 points above its middle at
        // the hero's scale of 1.2, give or take a hop or a nod), not off on its own.
        EXPECT_NEAR(face.meanX, bodies[i].meanX, 8);
        EXPECT_NEAR(bodies[i].meanYFromTop - face.meanYFromTop, 1.2 * 24, 8) << "at frame " << frames[i];
    }
    EXPECT_GT(bodies[1].meanX, bodies[0].meanX + 60) << "the hero does not walk";
}

// The high scores are a table view filled by the game's Lua functions: it has a row for every
// score kept, scrolls under a finger, says which row was tapped, glides down to the score saved,
// draws that row gold and clips the rows out of sight.
TEST(SampleGameTest, TheHighScoresScrollInATableView)
{
    fennec_test::TemporaryDirectory scratch;
    const std::string writable =
        writableWithConfig(scratch, "{\"attractSeconds\": 0.2, \"levelSeconds\": 2, \"highScoreSeconds\": 100}");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((writable + "scores.sqlite").c_str(), &db), SQLITE_OK);
    std::string seed = "CREATE TABLE scores (name TEXT NOT NULL, score INTEGER NOT NULL, played TEXT);";
    for (int i = 1; i <= 30; ++i) {
        seed += "INSERT INTO scores (name, score) VALUES ('Pilot " + std::to_string(i) + "', " +
                std::to_string(1000 - i * 10) + ");";
    }
    ASSERT_EQ(sqlite3_exec(db, seed.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // The name box is tapped and a name typed to its twelve characters; a thirteenth is refused
    // and Return (Done) closes the keyboard. Then the list (440x216 at 260,140 from the bottom
    // left) is flicked up, a row near its top is tapped, and Save; then the bottom row once the
    // list has glided down to the saved score.
    const std::string events = scratch.path() + "events.txt";
    std::ofstream(events) << tap(196, 490, 480) << "200 text Ada Lovelace\n201 text !\n202 text \\n\n"
                          << flick(220, 480, 180, 300) << tap(280, 480, 340) << tap(300, 480, 90) << tap(345, 480, 158);
    const std::string shot = scratch.path() + "scores.png";
    const PlayerRun run = runSample(370, writable, { "--events", events, "--screenshot", shot });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(complaints(run.output), std::vector<std::string>()) << run.output;
    EXPECT_TRUE(run.has("sample: high score list: 30 rows\n")) << run.output;
    const size_t scrolled = run.find("sample: high scores from row ");
    ASSERT_NE(scrolled, std::string::npos) << "the list did not scroll\n" << run.output;
    const size_t touched = run.find("sample: score row ");
    ASSERT_NE(touched, std::string::npos) << "no row heard the tap\n" << run.output;
    EXPECT_LT(scrolled, touched);
    const int row = std::atoi(run.output.c_str() + touched + 18);
    EXPECT_GT(row, 6) << "the tapped row is not one scrolled into sight\n" << run.output;
    EXPECT_NE(run.output.find("touched: Pilot " + std::to_string(row) + " " + std::to_string(1000 - row * 10) + "\n",
                              touched),
              std::string::npos)
        << run.output;
    const char* const editing[] = { "sample: name box began: \n", "sample: name box changed: Ada Lovelace\n",
                                    "sample: name box returnDone: Ada Lovelace\n",
                                    "sample: name box ended: Ada Lovelace\n" };
    size_t at = 0;
    for (const char* line : editing) {
        const size_t next = run.find(line, at);
        ASSERT_NE(next, std::string::npos) << "no \"" << line << "\" after the one before\n" << run.output;
        at = next + 1;
    }
    EXPECT_EQ(run.find("sample: name box changed: ", run.find("sample: name box changed: ") + 1), std::string::npos)
        << "the text changed past its twelve characters\n" << run.output;
    // The round's few stars rank last, 31st: the list glides down to that row, drawn gold.
    const size_t saved = run.find(" by Ada Lovelace saved, rank 31\n");
    ASSERT_NE(saved, std::string::npos) << run.output;
    // Six rows are in sight; the gold one ends up in the middle of them.
    EXPECT_NE(run.find("sample: high scores from row 26\n", saved), std::string::npos)
        << "the list did not scroll to the saved score\n" << run.output;
    EXPECT_NE(run.find("sample: score row 31 touched: Ada Lovelace ", saved), std::string::npos)
        << "the saved row does not carry the name\n" << run.output;

    fennec::platform_image::DecodedImage image;
    ASSERT_TRUE(readPng(shot, image));
    const unsigned char gold[3] = { 200, 150, 30 };
    const unsigned char shade[3] = { 40, 44, 90 };
    EXPECT_GT(findColour(image, 260, 284, 440, 216, gold, 4).count, 440 * 20) << "the saved score is not in sight";
    EXPECT_GT(findColour(image, 260, 284, 440, 216, shade, 4).count, 440 * 20) << "no other rows";
    // Rows scrolled out of the view are clipped away.
    EXPECT_EQ(findColour(image, 260, 504, 440, 60, shade, 4).count, 0) << "rows drawn outside the list";
    EXPECT_EQ(findColour(image, 260, 200, 440, 80, shade, 4).count, 0) << "rows drawn outside the list";
}

// The options panel shows the title again through the chosen transition, then through every kind
// in turn, and reopens when each is done.
TEST(SampleGameTest, TheOptionsPanelTriesEveryTransition)
{
    fennec_test::TemporaryDirectory scratch;
    const std::string writable = writableWithConfig(scratch, "{\"attractSeconds\": 100, \"tourSeconds\": 0.05}");
    // Options; the transition's name twice (the third kind); Try; once the panel is back, Try all.
    const std::string events = scratch.path() + "events.txt";
    std::ofstream(events) << tap(10, 480, 305) << tap(20, 570, 435) << tap(25, 570, 435) << tap(30, 310, 210)
                          << tap(90, 650, 210);
    const PlayerRun run = runSample(450, writable, { "--events", events });
    // Mid-way through Try with the first kind, a fade through black, the whole screen is dark.
    const std::string fadeEvents = scratch.path() + "fade.txt";
    std::ofstream(fadeEvents) << tap(10, 480, 305) << tap(30, 310, 210);
    const std::string shot = scratch.path() + "fade.png";
    const PlayerRun fading = runSample(44, writable, { "--events", fadeEvents, "--screenshot", shot });
    ASSERT_EQ(fading.status, 0) << fading.output;
    EXPECT_TRUE(fading.has("sample: trying transition Fade\n")) << fading.output;
    fennec::platform_image::DecodedImage image;
    ASSERT_TRUE(readPng(shot, image));
    for (const auto& probe : { std::make_pair(100, 320), std::make_pair(480, 600), std::make_pair(850, 100) }) {
        const unsigned char* p = pixelAt(image, probe.first, probe.second);
        EXPECT_LT(int(std::max({ p[0], p[1], p[2] })), 12) << "not faded at " << probe.first << "," << probe.second;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(complaints(run.output), std::vector<std::string>()) << run.output;
    const size_t tried = run.find("sample: trying transition Cross-fade\n");
    ASSERT_NE(tried, std::string::npos) << run.output;
    const size_t arrived = run.find("sample: transition tried: Cross-fade\n", tried);
    ASSERT_NE(arrived, std::string::npos) << run.output;
    EXPECT_NE(run.find("sample: options\n", arrived), std::string::npos) << "the panel did not come back";

    const size_t tour = run.find("sample: trying every transition\n", arrived);
    ASSERT_NE(tour, std::string::npos) << run.output;
    int kinds = 0;
    size_t at = tour;
    while ((at = run.find("sample: transition tried: ", at + 1)) != std::string::npos) {
        ++kinds;
    }
    EXPECT_EQ(kinds, 35) << run.output;
    EXPECT_TRUE(run.has("sample: every transition tried (35)\n")) << run.output;
    EXPECT_TRUE(run.has("deallocing CCDirector")) << run.output;
}

} // namespace
