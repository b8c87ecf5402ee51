// Project settings: defaults, the normal form of the paths and the "$PROJDIR" macro.
#include <gtest/gtest.h>

#include "ProjectConfig.h"

namespace {

TEST(ProjectConfigTest, DefaultsAreAlreadyNormal)
{
    ProjectConfig config;
    EXPECT_EQ(config.getProjectDir(), "");
    EXPECT_EQ(config.getScriptFile(), "$PROJDIR/scripts/main.lua");
    EXPECT_EQ(config.getPackagePath(), "");
    EXPECT_EQ(config.getWritablePath(), "");
    EXPECT_FLOAT_EQ(config.getFrameSize().width, 960);
    EXPECT_FLOAT_EQ(config.getFrameSize().height, 640);
    EXPECT_FLOAT_EQ(config.getFrameScale(), 1.0f);
    EXPECT_FLOAT_EQ(config.getWindowOffset().x, 0);
    config.normalize();
    EXPECT_EQ(config.getScriptFile(), "$PROJDIR/scripts/main.lua");
    EXPECT_EQ(config.getWritablePath(), "");
}

TEST(ProjectConfigTest, NormalizeTable)
{
    struct Row {
        const char* projectDir;
        const char* scriptFile;
        const char* packagePath;
        const char* writablePath;
        const char* expectedProjectDir;
        const char* expectedScriptFile;
        const char* expectedPackagePath;
        const char* expectedWritablePath;
    };
    const Row rows[] = {
        // An absolute project directory gets its final "/" and becomes the writable path.
        { "/games/demo", "$PROJDIR/scripts/main.lua", "", "", "/games/demo/", "$PROJDIR/scripts/main.lua", "",
          "$PROJDIR/" },
        // Relative package parts are put under the macro and ";;" collapses.
        { "", "$PROJDIR/scripts/main.lua", "lib;;src", "", "", "$PROJDIR/scripts/main.lua",
          "$PROJDIR/lib;$PROJDIR/src", "" },
        // Backslashes anywhere become "/".
        { "C:\\games\\demo", "scripts\\main.lua", "a\\b;c\\d", "save\\here", "C:/games/demo/",
          "$PROJDIR/scripts/main.lua", "$PROJDIR/a/b;$PROJDIR/c/d", "$PROJDIR/save/here/" },
        // Absolute paths inside the project lose the project part, others stay.
        { "/p/", "/p/boot.lua", "/p/lib;/usr/share/lua;;", "/var/save", "/p/", "$PROJDIR/boot.lua",
          "$PROJDIR/lib;/usr/share/lua", "/var/save/" },
        // A path that only shares a prefix with the project is outside it.
        { "/p", "/pq/main.lua", "", "/p/w", "/p/", "/pq/main.lua", "", "$PROJDIR/w/" },
        // Text already under the macro is kept.
        { "/p", "$PROJDIR/x.lua", "$PROJDIR/lib", "", "/p/", "$PROJDIR/x.lua", "$PROJDIR/lib", "$PROJDIR/" },
    };
    for (const Row& row : rows) {
        ProjectConfig config;
        config.setProjectDir(row.projectDir);
        config.setScriptFile(row.scriptFile);
        config.setPackagePath(row.packagePath);
        config.setWritablePath(row.writablePath);
        config.normalize();
        SCOPED_TRACE(std::string("project ") + row.projectDir + ", script " + row.scriptFile);
        EXPECT_EQ(config.getProjectDir(), row.expectedProjectDir);
        EXPECT_EQ(config.getScriptFile(), row.expectedScriptFile);
        EXPECT_EQ(config.getPackagePath(), row.expectedPackagePath);
        EXPECT_EQ(config.getWritablePath(), row.expectedWritablePath);
    }
}

TEST(ProjectConfigTest, PackagePathArrayDropsEmptyParts)
{
    ProjectConfig config;
    config.setPackagePath(";a;;b;");
    const std::vector<std::string> parts = config.getPackagePathArray();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "a");
    EXPECT_EQ(parts[1], "b");
}

TEST(ProjectConfigTest, MakeNormalizePathUsesTheGivenSeparator)
{
    std::string path = "a/b\\c";
    SimulatorConfig::makeNormalizePath(&path, "\\");
    EXPECT_EQ(path, "a\\b\\c");
    SimulatorConfig::makeNormalizePath(&path, nullptr);
    EXPECT_EQ(path, "a/b/c");
    SimulatorConfig::makeNormalizePath(nullptr, "/");
}

TEST(ProjectConfigTest, AbsolutePathsBeginWithASlash)
{
    ProjectConfig config;
    EXPECT_TRUE(config.isAbsolutePath("/x"));
    EXPECT_FALSE(config.isAbsolutePath("x/y"));
    EXPECT_FALSE(config.isAbsolutePath(""));
}

} // namespace
