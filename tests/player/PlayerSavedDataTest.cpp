// A game run by the real player saves its player's progress, a score and one string, and finds
// both at its next start, whatever UTF-8 text the string or its key holds; text that is not
// UTF-8 is refused when set, with a line, and the score is kept. Each row is two player starts
// of a game folder of its own, as a test case of its own.
#include <gtest/gtest.h>

#include <cctype>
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
local got = defaults:getStringForKey(KEY, "<none>")
print("CHECK value=" .. (got == VALUE and "same" or got == "<none>" and "none" or ("different, " .. #got .. " bytes")))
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

} // namespace
} // namespace fennec_test
