// The player's command line: names, defaults, checks and the key files.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform_linux/player/GameKeys.h"
#include "platform_linux/player/PlayerOptions.h"
#include "support/TemporaryDirectory.h"

using fennec::player::ParseOutcome;
using fennec::player::PlayerOptions;

namespace {

// The words are taken by value, so the program's name can be put in front without changing the
// caller's list. The name fills argv[0], where a command line carries it, and the words under test
// start at index 1.
ParseOutcome parse(std::vector<std::string> words, PlayerOptions& options, std::string& message)
{
    words.insert(words.begin(), "fennec-player");
    // The pointers are taken only after the insert, which moves the strings and would leave
    // earlier pointers dangling. They last until this function returns, so options must hold
    // copies of the text. No null pointer ends the array, so the parser has to stop at the count
    // it is given.
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    return fennec::player::parsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, message);
}

TEST(PlayerOptionsTest, EveryOptionIsRead)
{
    fennec_test::TemporaryDirectory game;
    const std::string events = game.path() + "events.txt";
    // The events file is really written, because a path that cannot be read is refused while the
    // options are parsed.
    std::ofstream(events) << "1 background\n";
    PlayerOptions options;
    std::string message;
    // --frames is needed beside --screenshot, which is refused without it. The game folder is the
    // one word that belongs to no option.
    ASSERT_EQ(parse({ "--headless", "--size", "320x480", "--scale", "2", "--writable", "/tmp/w", "--frames", "7",
                      "--fixed-dt", "--screenshot", "/tmp/s.png", "--events", events, "--pvr-alpha", "straight",
                      "--render-thread", "off", game.path() },
                    options, message),
              ParseOutcome::Run)
        << message;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.widthInPixels, 320);
    EXPECT_EQ(options.heightInPixels, 480);
    EXPECT_FLOAT_EQ(options.scale, 2.0f);
    EXPECT_EQ(options.writableDirectory, "/tmp/w");
    EXPECT_EQ(options.frames, 7);
    EXPECT_TRUE(options.fixedDelta);
    EXPECT_EQ(options.screenshotPath, "/tmp/s.png");
    EXPECT_EQ(options.eventsPath, events);
    // The word straight stands for alpha that is not premultiplied, so the option turns off a flag
    // that is on by default.
    EXPECT_FALSE(options.pvrImagesHavePremultipliedAlpha);
    EXPECT_EQ(options.renderThread, "off");
    EXPECT_EQ(options.gameDirectory, game.path());
}

TEST(PlayerOptionsTest, DefaultsDescribeTheStockDevice)
{
    PlayerOptions options;
    std::string message;
    // With no words the parser sees a count of 1, the program's name alone, and that is a valid
    // command line.
    ASSERT_EQ(parse({}, options, message), ParseOutcome::Run) << message;
    EXPECT_EQ(options.gameDirectory, ".");
    EXPECT_FALSE(options.headless);
    EXPECT_EQ(options.widthInPixels, 960);
    EXPECT_EQ(options.heightInPixels, 640);
    EXPECT_FLOAT_EQ(options.scale, 1.0f);
    // Zero can only mean that no frame count was given, since an explicit --frames 0 is refused.
    EXPECT_EQ(options.frames, 0);
    EXPECT_FALSE(options.fixedDelta);
    EXPECT_TRUE(options.pvrImagesHavePremultipliedAlpha);
    EXPECT_EQ(options.renderThread, "auto");
}

TEST(PlayerOptionsTest, HelpNamesEveryOption)
{
    PlayerOptions options;
    std::string message;
    // The help text comes back in message, the string that also carries the errors. The outcome is
    // what tells a caller which of the two it holds.
    ASSERT_EQ(parse({ "--help" }, options, message), ParseOutcome::Help);
    for (const char* name : { "--headless", "--size", "--scale", "--writable", "--frames", "--fixed-dt",
                              "--screenshot", "--events", "--render-thread", "GAME_DIR" }) {
        EXPECT_NE(message.find(name), std::string::npos) << name;
    }
}

TEST(PlayerOptionsTest, BadCommandLinesAreRefusedWithTheirReason)
{
    // Most expected texts are the option or the word at fault. A screenshot without a frame count
    // is different: its message has to name --frames, the option that is absent. A second folder
    // name is refused as an extra word.
    const struct {
        std::vector<std::string> words;
        const char* expected;
    } rows[] = {
        { { "--bogus" }, "--bogus" },
        { { "--size", "960" }, "WxH" },
        { { "--size", "0x640" }, "WxH" },
        { { "--size", "99999x10" }, "WxH" },
        { { "--size", "-5x10" }, "" },
        { { "--scale", "0" }, "--scale" },
        { { "--scale", "abc" }, "--scale" },
        { { "--frames", "0" }, "--frames" },
        { { "--frames", "-3" }, "--frames" },
        { { "--frames" }, "--frames" },
        { { "--events", "/no/such/events.txt" }, "/no/such/events.txt" },
        { { "--screenshot", "a.png" }, "--frames" },
        { { "--pvr-alpha", "sometimes" }, "sometimes" },
        { { "--render-thread", "maybe" }, "maybe" },
        { { ".", "extra" }, "extra" },
    };
    for (const auto& row : rows) {
        PlayerOptions options;
        std::string message;
        std::string line;
        for (const std::string& word : row.words) {
            line += word + " ";
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(parse(row.words, options, message), ParseOutcome::Error);
        EXPECT_NE(message.find(row.expected), std::string::npos) << message;
        // Comparing the position with 0 requires the program's name to open the message; finding
        // it further in would not do.
        EXPECT_EQ(message.find("fennec-player: "), 0u) << message;
    }
}

TEST(PlayerOptionsTest, FrameSizes)
{
    // Each side runs from 1 to 16384 inclusive, so 16384x16384 is read and 16385x1 is refused. The
    // separator may be a small or a capital X, while a space inside a number, a plus sign or a
    // third part makes the whole text invalid.
    const struct {
        const char* text;
        bool ok;
        int width;
        int height;
    } rows[] = {
        { "960x640", true, 960, 640 }, { "1X1", true, 1, 1 },   { "16384x16384", true, 16384, 16384 },
        { "16385x1", false, 0, 0 },    { "x640", false, 0, 0 }, { "960x", false, 0, 0 },
        { "9 60x640", false, 0, 0 },   { "+9x9", false, 0, 0 }, { "960x640x1", false, 0, 0 },
    };
    for (const auto& row : rows) {
        int width = 0;
        int height = 0;
        EXPECT_EQ(fennec::player::parseFrameSize(row.text, width, height), row.ok) << row.text;
        // The sizes are compared only for accepted texts. What a refused one leaves in width and
        // height is not fixed by this test.
        if (row.ok) {
            EXPECT_EQ(width, row.width) << row.text;
            EXPECT_EQ(height, row.height) << row.text;
        }
    }
}

TEST(GameKeysTest, TextureKeysAreFourUnsigned32BitParts)
{
    // Parts may be separated by spaces, commas or line breaks. A leading 0 does not mean octal, so
    // 010 is read as 10. 0xFFFFFFFF is the largest part, and 0x100000000, one more, is refused
    // instead of wrapping round to 0.
    const struct {
        const char* text;
        bool ok;
        unsigned int key[4];
    } rows[] = {
        { "1 2 3 4", true, { 1, 2, 3, 4 } },
        { "0x01234567, 0x89abcdef,\n0XFFFFFFFF 010", true, { 0x01234567u, 0x89abcdefu, 0xFFFFFFFFu, 10 } },
        { "1 2 3", false, {} },
        { "1 2 3 4 5", false, {} },
        { "1 2 3 0x100000000", false, {} },
        { "1 2 3 -4", false, {} },
        { "1 2 3 four", false, {} },
        { "", false, {} },
    };
    for (const auto& row : rows) {
        // The nines show whether a refused text touched the key. In "1 2 3 four" three parts are
        // good before the fourth fails, and still all four slots must keep their 9, so the key is
        // either written whole or left alone.
        unsigned int key[4] = { 9, 9, 9, 9 };
        std::string error;
        EXPECT_EQ(fennec::player::parseTextureKey(row.text, key, error), row.ok) << row.text << ": " << error;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(key[i], row.ok ? row.key[i] : 9u) << row.text;
        }
    }
}

TEST(GameKeysTest, ScriptKeyIsTheFileWithoutItsLastLineBreak)
{
    fennec_test::TemporaryDirectory folder;
    std::string key;
    std::string error;
    // The length is given because the key holds a zero byte, at which a plain C string would end
    // after "se". The eight bytes are the seven of the key and the line break.
    std::ofstream(folder.path() + "key", std::ios::binary) << std::string("se\0cret\n", 8);
    ASSERT_TRUE(fennec::player::readScriptKeyFile(folder.path() + "key", key, error)) << error;
    // Only the final line break goes. The zero byte inside stays, so the key has to be handled by
    // its length and not as a C string.
    EXPECT_EQ(key, std::string("se\0cret", 7));

    // Once its line break is taken off, this file has nothing left, and a key of no bytes is
    // refused.
    std::ofstream(folder.path() + "empty", std::ios::binary) << "\n";
    EXPECT_FALSE(fennec::player::readScriptKeyFile(folder.path() + "empty", key, error));
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
    EXPECT_FALSE(fennec::player::readScriptKeyFile(folder.path() + "missing", key, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

} // namespace
