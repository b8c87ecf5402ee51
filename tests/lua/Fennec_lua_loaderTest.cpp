// Modules and chunks reach the Lua state through the file service: search paths, the
// writable directory, enciphered chunks and archives of chunks.
#include "lua/LuaEngineFixture.h"
#include "scripting/lua/fennec_support/Fennec_lua_loader.h"
#include "support/SpeedComparison.h"
#include "support/ZipFixture.h"
#include "support/xxtea.h"

USING_NS_FN;

namespace fennec_test {
namespace {

// A test key only: the game's own key is a setting of the game, never part of the engine.
const char kKey[] = "test-key-0123456";

std::string encipher(const std::string& plain, const char* key = kKey, const char* sign = "XXTEA")
{
    xxtea_long length = 0;
    unsigned char* bytes = xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                         static_cast<xxtea_long>(plain.size()),
                                         reinterpret_cast<const unsigned char*>(key),
                                         static_cast<xxtea_long>(strlen(key)), &length);
    std::string out = std::string(sign) + std::string(reinterpret_cast<char*>(bytes), length);
    free(bytes);
    return out;
}

class LuaLoaderTest : public LuaEngineFixture {};

TEST(LuaModuleFileNameTest, DotsBecomeFoldersAndLuaSuffixIsCut)
{
    const struct {
        const char* module;
        const char* file;
    } cases[] = {
        {"a.b.c", "a/b/c.lua"},
        {"a.lua", "a.lua"},
        {"main", "main.lua"},
        {"x.lua.y.lua", "x/lua/y.lua"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(luaModuleFileName(c.module), c.file) << c.module;
}

TEST_F(LuaLoaderTest, RequireFindsModulesInTheBundleAndInAddedDirectories)
{
    game.write("a/b.lua", "return { name = 'from bundle' }");
    home.write("Documents/patch/c.lua", "return { name = 'from writable' }");
    engine->addSearchPath((files()->getWritablePath() + "patch").c_str());

    EXPECT_EQ(runLua("assert(require('a.b').name == 'from bundle')\n"
                     "assert(require('c').name == 'from writable')\n"
                     "local ok, err = pcall(require, 'missing.module')\n"
                     "assert(not ok and err:find(\"module 'missing.module' not found\", 1, true), err)"),
              "");
}

TEST_F(LuaLoaderTest, EncipheredChunksLoadWithTheKeyAndPlainOnesStillDo)
{
    game.write("secret.lua", encipher("return 'deciphered'"));
    game.write("plain.lua", "return 'plain'");
    game.write("incoroutine.lua", encipher("return 'from a coroutine'"));
    game.write("damaged.lua", std::string("XXTEA") + "\x01\x02\x03\x04\x05\x06\x07");
    game.write("main.lua", encipher("mainRan = true return 1"));
    EXPECT_TRUE(stack->setXXTEAKeyAndSign(kKey, static_cast<int>(strlen(kKey))));

    EXPECT_EQ(runLua("assert(require('secret') == 'deciphered')\n"
                     "assert(require('plain') == 'plain')\n"
                     "local co = coroutine.create(function() return require('incoroutine') end)\n"
                     "local ok, value = coroutine.resume(co)\n"
                     "assert(ok and value == 'from a coroutine', tostring(value))"),
              "");
    EXPECT_EQ(engine->executeScriptFile("main.lua"), 1);

    // A damaged chunk is a load error: nothing runs and require reports it.
    ::testing::internal::CaptureStdout();
    const std::string error = runLua("require('damaged')");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(error.find("cannot decipher chunk"), std::string::npos) << error;
    EXPECT_NE(log.find("error: cannot decipher chunk."), std::string::npos) << log;

    // Without a key the enciphered bytes are no Lua chunk.
    EXPECT_FALSE(stack->setXXTEAKeyAndSign("", 0));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(engine->executeScriptFile("main.lua"), 0);
    ::testing::internal::GetCapturedStdout();
}

TEST_F(LuaLoaderTest, UnreadableOrMissingScriptFileRunsNothing)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(engine->executeScriptFile("nowhere.lua"), 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[LUA ERROR] load \""), std::string::npos) << log;
    EXPECT_NE(log.find("error: cannot open/read file."), std::string::npos) << log;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaLoaderTest, ArchivesPreloadTheirChunksUnderTheirEntryNames)
{
    stack->setXXTEAKeyAndSign(kKey, static_cast<int>(strlen(kKey)));
    writeZipArchive(game.path() + "chunks.zip", {{"game.logic", "return 'logic'"},
                                                 {"game.hidden", encipher("return 'hidden'")},
                                                 {"game.broken", "return +"},
                                                 {"game.empty", ""}});
    const std::string inner = writeZipArchive(home.path() + "inner.zip", {{"sealed", "return 'sealed'"}});
    game.write("sealed.zip", encipher(inner));
    game.write("notzip.zip", "this is not an archive");

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runLua("assert(CCLuaLoadChunksFromZIP('chunks.zip') == true)\n"
                     "assert(require('game.logic') == 'logic')\n"
                     "assert(require('game.hidden') == 'hidden')\n"
                     "assert(package.preload['game.broken'] == nil)"),
              "");
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("lua_loadChunksFromZIP() - load zip file: " + game.path() + "chunks.zip\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("lua_loadChunksFromZIP() - loaded chunks count: 2"), std::string::npos) << log;

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(stack->loadChunksFromZip("sealed.zip"));
    EXPECT_FALSE(stack->loadChunksFromZip("notzip.zip"));
    EXPECT_FALSE(stack->loadChunksFromZip("absent.zip"));
    EXPECT_EQ(runLua("CCLuaLoadChunksFromZIP()"), "");
    log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("load zip file: " + game.path() + "sealed.zip*"), std::string::npos) << log;
    EXPECT_NE(log.find("lua_loadChunksFromZIP() - not found or invalid zip file: " + game.path() + "notzip.zip"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("lua_loadChunksFromZIP() - not found or invalid zip file: "), std::string::npos);
    EXPECT_NE(log.find("lua_loadChunksFromZIP() - invalid arguments"), std::string::npos) << log;
    EXPECT_EQ(runLua("assert(require('sealed') == 'sealed')"), "");
    EXPECT_EQ(lua_gettop(L), 0);
}

// Entries are walked once in archive order: two entries of one name are both read (the later
// one is the module), and thousands of entries load in one pass.
TEST_F(LuaLoaderTest, ArchivesWithRepeatedNamesAndManyEntriesLoadInOnePass)
{
    std::vector<ZipEntry> entries = {{"dup", "return 'first'"}, {"other", "return 'other'"}, {"dup", "return 'second'"}};
    writeZipArchive(game.path() + "repeated.zip", entries);
    // The same 4000 chunks in one archive and in eight of 500.
    const int kParts = 8;
    entries.clear();
    std::vector<ZipEntry> part;
    for (int i = 0; i < 4000; ++i) {
        entries.push_back({"module" + std::to_string(i), "return " + std::to_string(i), true});
        part.push_back(entries.back());
        if (part.size() == 4000 / kParts) {
            writeZipArchive(game.path() + "part" + std::to_string(i * kParts / 4000) + ".zip", part);
            part.clear();
        }
    }
    writeZipArchive(game.path() + "many.zip", entries);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runLua("assert(CCLuaLoadChunksFromZIP('repeated.zip') == true)\n"
                     "assert(require('dup') == 'second' and require('other') == 'other')"),
              "");
    // One pass costs the same whether the chunks come in one archive or in eight; a scan per
    // entry costs eight times as much in the one archive, where each scan is eight times as
    // long. Timed in the processor time of this thread, which does not grow while other programs
    // hold every core.
    SpeedBound bound;
    bound.ratio = 3;
    const SpeedComparison timed = compareSpeeds(
        [&] {
            for (int i = 0; i < kParts; ++i)
                EXPECT_TRUE(stack->loadChunksFromZip(("part" + std::to_string(i) + ".zip").c_str())) << i;
        },
        [&] { EXPECT_TRUE(stack->loadChunksFromZip("many.zip")); }, bound);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("lua_loadChunksFromZIP() - loaded chunks count: 3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("lua_loadChunksFromZIP() - loaded chunks count: 4000\n"), std::string::npos) << log;
    EXPECT_TRUE(timed.held()) << "one archive against the same chunks in " << kParts << " archives: " << timed;
    EXPECT_EQ(runLua("assert(require('module0') == 0 and require('module3999') == 3999)"), "");
}

} // namespace
} // namespace fennec_test
