// The game's folders: per-game XDG defaults, explicit paths, and the game name taken from
// the bundle folder.
#include "platform_linux/files/PlatformDirectories.h"

#include "support/TemporaryDirectory.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace fennec::platform;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value)
        : m_name(name)
    {
        const char* old = getenv(name);
        m_hadValue = old != nullptr;
        m_old = m_hadValue ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_hadValue) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    bool m_hadValue;
    std::string m_old;
};

TEST(PlatformDirectoriesTest, DefaultsArePerGameFoldersOfTheXdgDirectories)
{
    fennec_test::TemporaryDirectory xdg;
    const std::string previousBundle = bundleDirectory();
    ScopedEnvironment data("XDG_DATA_HOME", xdg.path() + "data");
    ScopedEnvironment cache("XDG_CACHE_HOME", xdg.path() + "cache");
    setWritableDirectory("");
    setCacheDirectory("");

    setBundleDirectory(xdg.path() + "games/Space Fox");
    EXPECT_EQ(xdg.path() + "games/Space Fox/", bundleDirectory());
    EXPECT_EQ("Space Fox", gameName());
    EXPECT_EQ(xdg.path() + "data/fennec/Space Fox/", writableDirectory());
    EXPECT_EQ(xdg.path() + "cache/fennec/Space Fox/", cacheDirectory());

    struct stat info;
    ASSERT_EQ(0, stat(writableDirectory().c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(0700u, info.st_mode & 0777u);

    setGameName("fox");
    EXPECT_EQ(xdg.path() + "data/fennec/fox/", writableDirectory());
    setGameName("");

    // An explicit folder wins, with the final separator added.
    setWritableDirectory(xdg.path() + "mine");
    EXPECT_EQ(xdg.path() + "mine/", writableDirectory());
    setWritableDirectory("");
    setBundleDirectory(previousBundle);
}

} // namespace
