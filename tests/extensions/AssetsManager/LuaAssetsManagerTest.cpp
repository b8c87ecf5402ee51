// AssetsManager from Lua through the real binding, against an HTTPS server on 127.0.0.1:
// construction and the accessors, an update whose events reach a Lua function, argument
// checks, and a deleted manager that scripts can no longer reach.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "external/extra/network/NetworkLuaFixture.h"
#include "platform_linux/plist/UserDefaultsStore.h"
#include "support/UpdatePackageFixture.h"
#include "support/network/TestCertificates.h"
#include "support/network/TestHttpServer.h"
#include "support/user_default/CCUserDefault.h"

namespace fennec_test {
namespace {

// Runs Lua chunks against the bound AssetsManager. CCUserDefault and UserDefaultsStore are shared
// across the process, so both are reset before and after each test; otherwise a version recorded
// by one test could be seen by the next.
class LuaAssetsManagerTest : public NetworkLuaFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must come first, because the paths below are built from home.
        NetworkLuaFixture::SetUp();
        fennec::CCUserDefault::purgeSharedUserDefault();
        fennec::platform::UserDefaultsStore::resetStandard();
        mkdir((home.path() + "Documents").c_str(), 0755);
        package = writeZipArchive(home.path() + "built.zip", { { "scripts/fresh.lua", "return 'fresh'" } });
    }

    void TearDown() override
    {
        NetworkLuaFixture::TearDown();
        fennec::CCUserDefault::purgeSharedUserDefault();
        fennec::platform::UserDefaultsStore::resetStandard();
    }

    // Bytes of a zip holding the single entry scripts/fresh.lua, rebuilt for each test and served
    // as the update.
    std::string package;
};

TEST_F(LuaAssetsManagerTest, ScriptDrivesAnUpdateAndHearsItsEvents)
{
    // Declared before the server, which gets only a raw pointer to it, so it is destroyed after
    // the server.
    std::unique_ptr<TlsIdentity> identity = TestCertificateAuthority::shared().issueForLocalHost();
    TestHttpServer server(
        [this](const RecordedRequest& request) {
            TestResponse response;
            // Only the exact target /version is answered with "7"; any other request gets the zip.
            response.body = request.target == "/version" ? "7" : package;
            return response;
        },
        identity.get());
    const std::string storage = home.path() + "Documents/updates";
    const std::string setUp = "manager = AssetsManager:new('" + server.url("/p.zip") + "', '" + server.url("/version") +
                              "', '" + storage + "')\n";
    // runLua returns the error text, so an empty string means that every assert in the chunk held.
    // The storage path gains a trailing slash, and the true passed to find turns off Lua patterns,
    // in which the dot of /p.zip would match any character.
    ASSERT_EQ(runLua(setUp + R"(
        assert(manager:getStoragePath() == ')" + storage + R"(/')
        assert(manager:getPackageUrl():find('/p.zip', 1, true))
        assert(manager:getVersionFileUrl():find('/version', 1, true))
        manager:setConnectionTimeout(5)
        assert(manager:getConnectionTimeout() == 5)
        assert(manager:getVersion() == '')
        events = {}
        manager:registerScriptHandler(function(event) events[#events + 1] = event end)
        manager:update()
    )"),
              "");
    // While events is empty, events[#events] is events[0], which is nil, so the condition is just
    // false and frames keep running.
    ASSERT_TRUE(framesUntil("events[#events] == 'success'")) << eval("table.concat(events, ',')");
    // The last progress value comes directly before success.
    EXPECT_EQ(eval("events[#events - 1]"), "100");
    EXPECT_EQ(eval("manager:getVersion()"), "7");
    // require turns the dot into a slash, so this loads the scripts/fresh.lua that the zip
    // delivered.
    EXPECT_EQ(eval("require('scripts.fresh')"), "fresh");

    // The same version again: the answer comes in a later frame.
    ASSERT_EQ(runLua("events = {} assert(manager:checkUpdate() == false) assert(#events == 0)"), "");
    // The handler looks up the global events on each call, so it fills the new table and this
    // answer is its first entry.
    ASSERT_TRUE(framesUntil("events[1] == 'errorNoNewVersion'"));

    ASSERT_EQ(runLua("manager:deleteVersion() assert(manager:getVersion() == '')"), "");
    ASSERT_EQ(runLua("manager:setStoragePath('elsewhere') assert(manager:getStoragePath() == 'elsewhere/')"), "");
    ASSERT_EQ(runLua("manager:unregisterScriptHandler() manager:delete()"), "");
    // The Lua variable still holds the object after delete(), so the binding must reject it with
    // an error, for a second delete() too.
    EXPECT_NE(runLua("manager:getVersion()").find("invalid 'self'"), std::string::npos);
    EXPECT_NE(runLua("manager:delete()").find("invalid 'self'"), std::string::npos);
    server.stop();
}

TEST_F(LuaAssetsManagerTest, WrongArgumentsAreScriptErrors)
{
    // No update is started in this test, so these addresses are only stored text.
    ASSERT_EQ(runLua("manager = AssetsManager:new('http://h/p.zip', 'http://h/v', 'x')"), "");
    // Each error must name the method that was misused, not merely be non-empty.
    EXPECT_NE(runLua("manager:registerScriptHandler('not a function')").find("registerScriptHandler"), std::string::npos);
    EXPECT_NE(runLua("manager:setConnectionTimeout('soon')").find("setConnectionTimeout"), std::string::npos);
    EXPECT_NE(runLua("AssetsManager:new({})").find("new"), std::string::npos);
    EXPECT_EQ(runLua("manager:delete()"), "");
    // A manager the script lets go of is collected.
    EXPECT_EQ(runLua("local m = AssetsManager('http://h/p.zip', 'http://h/v', 'y') m = nil collectgarbage()"), "");
}

} // namespace
} // namespace fennec_test
