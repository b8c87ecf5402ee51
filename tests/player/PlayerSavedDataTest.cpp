// A game run by the real player saves its player's progress, a score and one string, and finds
// both at its next start, whatever UTF-8 text the string or its key holds, U+0000 included; text
// that is not UTF-8 is refused when set, with a line, and the score is kept. Each row is two
// player starts of a game folder of its own, as a test case of its own. Two instances of a game
// over one writable folder keep each other's saves.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "player/PlayerProcess.h"
#include "support/PlistlibDump.h"

namespace fennec_test {
namespace {

struct SavedRow
{
    const char* name;
    // Lua expressions of the key and the value.
    const char* key;
    const char* value;
    // Whether the set is refused: the text is not UTF-8.
    bool refused;
};

void PrintTo(const SavedRow& row, std::ostream* out)
{
    *out << row.name;
}

const SavedRow kRows[] = {
    { "a control character", "'name'", "'Ann\\1'", false },
    { "terminal escapes", "'name'", "'\\27[31mred\\27[0m\\7\\8'", false },
    { "U+FFFF", "'name'", "'\\239\\191\\191'", false },
    { "U+FFFE", "'name'", "'x\\239\\191\\190'", false },
    { "U+0000", "'name'", "'a\\0b\\0'", false },
    { "a control character in the key", "'na\\1me'", "'Ann'", false },
    { "a carriage return", "'name'", "'a\\rb\\r\\n'", false },
    { "every plane", "'\\229\\144\\141'", "'\\195\\169\\228\\184\\173\\240\\159\\152\\128'", false },
    { "a megabyte", "'name'", "string.rep('line \\195\\169\\t\\r\\n', 100000)", false },
    { "Latin-1", "'name'", "'Jos\\233'", true },
    { "a lone surrogate in UTF-8 form", "'name'", "'\\237\\160\\128'", true },
    { "Latin-1 in the key", "'caf\\233'", "'x'", true },
};

std::string game(const SavedRow& row, const char* body)
{
    return std::string("local defaults = CCUserDefault:sharedUserDefault()\n") + "local KEY, VALUE = " + row.key + ", " +
           row.value + "\n" + body + "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";
}

const char kSaving[] = R"lua(
defaults:setIntegerForKey("score", 1234)
defaults:setStringForKey(KEY, VALUE)
defaults:flush()
)lua";

const char kReading[] = R"lua(
print("CHECK score=" .. defaults:getIntegerForKey("score"))
local got = defaults:getStringForKey(KEY, "<none>\0")
print("CHECK value=" .. (got == VALUE and "same" or got == "<none>\0" and "none" or ("different, " .. #got .. " bytes")))
)lua";

class PlayerSavedDataTest : public ::testing::TestWithParam<SavedRow>
{
};

TEST_P(PlayerSavedDataTest, AStringComesBackAtTheNextStartBesideTheScore)
{
    const SavedRow& row = GetParam();
    GameFolder folder;
    folder.write("scripts/main.lua", game(row, kSaving));
    const PlayerRun saving = runGame(folder, 1);
    ASSERT_EQ(saving.status, 0) << saving.output;
    EXPECT_FALSE(saving.has("[LUA ERROR]")) << saving.output;
    EXPECT_EQ(saving.has("is not UTF-8 text"), row.refused) << saving.output;
    EXPECT_EQ(0u, plistlibDump(folder.writable() + "UserDefaults.plist").find("binary {"));

    folder.write("scripts/main.lua", game(row, kReading));
    const PlayerRun reading = runGame(folder, 1);
    ASSERT_EQ(reading.status, 0) << reading.output;
    EXPECT_FALSE(reading.has("damaged")) << reading.output;
    EXPECT_TRUE(reading.has("CHECK score=1234\n")) << reading.output;
    EXPECT_TRUE(reading.has(row.refused ? "CHECK value=none\n" : "CHECK value=same\n")) << reading.output;
}

// "a control character in the key" is AControlCharacterInTheKey.
std::string caseName(const ::testing::TestParamInfo<SavedRow>& info)
{
    std::string name;
    bool wordStart = true;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        if (!isalnum(static_cast<unsigned char>(*c))) {
            wordStart = true;
            continue;
        }
        name.push_back(wordStart ? static_cast<char>(toupper(static_cast<unsigned char>(*c))) : *c);
        wordStart = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Strings, PlayerSavedDataTest, ::testing::ValuesIn(kRows), caseName);

// A game that sets its keys and flushes; `before` runs first, `after` once it flushed.
std::string flushingGame(const char* before, const char* sets, const char* after)
{
    return std::string("local defaults = CCUserDefault:sharedUserDefault()\n") + before + sets +
           "defaults:flush()\n" + after + "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";
}

// The game runs twice at once over one writable folder, as a second start from a launcher does:
// B reads the store, A saves and ends, then B saves. Each keeps the other's keys: the keys an
// instance set win, every other key is what the file holds when it saves.
TEST(SharedFolderPlayerSavedDataTest, TwoInstancesKeepEachOthersSaves)
{
    GameFolder earlier("earlier");
    GameFolder a("a");
    GameFolder b("b");
    GameFolder reader("reader");
    const std::string writable = earlier.writable();
    const std::string go = b.scratch() + "go";
    const auto run = [&](const GameFolder& game) {
        return runPlayer({ "--headless", "--fixed-dt", "--frames", "1", "--writable", writable, game.path() });
    };
    earlier.write("scripts/main.lua",
                  flushingGame("", "defaults:setIntegerForKey('score', 1)\ndefaults:setStringForKey('both', 'earlier')\n", ""));
    ASSERT_EQ(run(earlier).status, 0);
    a.write("scripts/main.lua", flushingGame("", "defaults:setIntegerForKey('score', 2)\n"
                                                 "defaults:setStringForKey('fromA', 'a')\n"
                                                 "defaults:setStringForKey('both', 'A')\n",
                                             "print('CHECK A flushed')\n"));
    b.write("scripts/main.lua",
            "local defaults = CCUserDefault:sharedUserDefault()\n"
            "print('CHECK B read score=' .. defaults:getIntegerForKey('score'))\n"
            "CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()\n"
            "    local go = io.open('" + go + "')\n"
            "    if not go then return end\n"
            "    go:close()\n"
            "    defaults:setStringForKey('fromB', 'b')\n"
            "    defaults:setStringForKey('both', 'B')\n"
            "    defaults:flush()\n"
            "    print('CHECK B flushed')\n"
            "    CCDirector:sharedDirector():endToLua()\n"
            "end, 0, false)\n"
            "CCDirector:sharedDirector():runWithScene(CCScene:create())\n");
    reader.write("scripts/main.lua", "local defaults = CCUserDefault:sharedUserDefault()\n"
                                     "print('CHECK score=' .. defaults:getIntegerForKey('score'))\n"
                                     "for _, key in ipairs({'fromA', 'fromB', 'both'}) do\n"
                                     "    print('CHECK ' .. key .. '=' .. defaults:getStringForKey(key, 'none'))\n"
                                     "end\n"
                                     "CCDirector:sharedDirector():runWithScene(CCScene:create())\n");

    PlayerRun first;
    const PlayerRun second = runPlayer({ "--headless", "--writable", writable, b.path() }, {},
                                       [&](pid_t, const std::string& output) {
                                           if (first.status == -1 && output.find("CHECK B read") != std::string::npos) {
                                               first = run(a);
                                               std::ofstream(go) << "go";
                                           }
                                       });
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.has("CHECK A flushed\n")) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(second.has("CHECK B read score=1\n")) << second.output;
    EXPECT_TRUE(second.has("CHECK B flushed\n")) << second.output;

    const PlayerRun read = run(reader);
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_FALSE(read.has("damaged")) << read.output;
    for (const char* line : { "CHECK score=2\n", "CHECK fromA=a\n", "CHECK fromB=b\n", "CHECK both=B\n" }) {
        EXPECT_TRUE(read.has(line)) << line << read.output;
    }
}

} // namespace
} // namespace fennec_test
