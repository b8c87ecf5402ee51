// The Lua search directories start-up derives from the main script's path.
#include <gtest/gtest.h>

#include "AppDelegate.h"

namespace {

TEST(AppDelegateTest, ScriptSearchDirectoriesAreTheScriptsFolderThenItsParent)
{
    const struct {
        const char* path;
        std::vector<std::string> expected;
    } rows[] = {
        { "main.lua", {} },
        { "scripts/main.lua", { "scripts" } },
        { "/main.lua", { "" } },
        { "/game/scripts/main.lua", { "/game/scripts", "/game" } },
        { "/a/b/c/main.lua", { "/a/b/c", "/a/b" } },
        // A backslash is part of a Linux file name, not a separator.
        { "/odd\\dir/scripts\\x/main.lua", { "/odd\\dir/scripts\\x", "/odd\\dir" } },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AppDelegate::scriptSearchDirectories(row.path), row.expected) << row.path;
    }
}

} // namespace
