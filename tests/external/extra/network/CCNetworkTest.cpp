// Reachability answers as scripts see them, and the request shortcut.
#include "external/extra/network/CCNetwork.h"
#include "external/extra/network/NetworkLuaFixture.h"
#include "platform_linux/network/Reachability.h"
#include "support/network/TestHttpServer.h"

#include <future>

using fennec::platform::Reachability;
using fennec::platform::ReachabilityTarget;

namespace fennec_test {
namespace {

// Checks the answers CCNetwork gives to scripts, first with the reachability monitor replaced by a
// function that returns a chosen value and records each question, then with the real monitor. The
// replacement is global, so the fixture takes it out after each test. A last test starts a request
// through the createHTTPRequest shortcut and holds the server's answer back until the script has
// seen the request running.
class CCNetworkTest : public NetworkLuaFixture
{
protected:
    void TearDown() override
    {
        // The installed function refers to local variables of the test that set it, so it must not
        // stay behind once that test is over.
        fennec::platform::setReachabilityOverride(nullptr);
        NetworkLuaFixture::TearDown();
    }
};

TEST_F(CCNetworkTest, MonitorAnswersMapToStatusAndAvailability)
{
    const struct {
        Reachability answer;
        const char* status;
        const char* available;
    } cases[] = {
        { Reachability::NotReachable, "0", "false" },
        { Reachability::ViaWiFi, "1", "true" },
        { Reachability::ViaWWAN, "2", "true" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        std::vector<std::string> asked;
        fennec::platform::setReachabilityOverride([&](ReachabilityTarget target, const std::string& host) {
            // Each question is stored as the target's number followed by the host, so a question
            // about example.org with target 2 reads 2example.org.
            asked.push_back(std::to_string(static_cast<int>(target)) + host);
            return c.answer;
        });
        EXPECT_EQ(eval("CCNetwork:getInternetConnectionStatus()"), c.status);
        EXPECT_EQ(eval("CCNetwork:isInternetConnectionAvailable()"), c.available);
        EXPECT_EQ(eval("CCNetwork:isLocalWiFiAvailable()"), c.available);
        EXPECT_EQ(eval("CCNetwork:isHostNameReachable('example.org')"), c.available);
        // Status and availability both ask for target 0 without a host; the WiFi question uses
        // target 1, and only the host question passes a name.
        EXPECT_EQ(asked, (std::vector<std::string>{ "0", "0", "1", "2example.org" }));
    }
    EXPECT_EQ(eval("kCCNetworkStatusNotReachable .. kCCNetworkStatusReachableViaWiFi .. kCCNetworkStatusReachableViaWWAN"),
              "012");
}

TEST_F(CCNetworkTest, RealMonitorKnowsTheLoopbackHostAndNotAnUnresolvableOne)
{
    EXPECT_EQ(eval("CCNetwork:isHostNameReachable('localhost')"), "true");
    EXPECT_EQ(eval("CCNetwork:isHostNameReachable('no-such-host.invalid')"), "false");
}

TEST_F(CCNetworkTest, CreateHTTPRequestReturnsAStartedRequest)
{
    // The server answers only once the checks of a started request are done: a worker that
    // finished first would leave the request completed before the script reads its state.
    std::promise<void> checked;
    // A shared future can be copied into the handler and waited on more than once, which a plain
    // future does not allow.
    std::shared_future<void> answer = checked.get_future().share();
    TestHttpServer server([answer](const RecordedRequest& request) {
        answer.wait();
        TestResponse response;
        response.body = request.method + " " + request.body;
        return response;
    });
    // Declared after the server, so a failed check lets the server answer before it stops.
    struct Answer {
        std::promise<void>& checked;
        bool given = false;
        void give()
        {
            // A promise takes its value only once and throws on a second try. The test calls
            // give() itself and the destructor calls it again, so the flag is needed.
            if (!given) {
                given = true;
                checked.set_value();
            }
        }
        ~Answer() { give(); }
    } release{ checked };
    engine->executeString("done = {} function listener(e) done[#done + 1] = e.request:getResponseString() end");
    ASSERT_EQ(runLua("r = track(CCNetwork:createHTTPRequest(listener, '" + server.url("/") +
                     "', kCCHTTPRequestMethodPOST))\nstate = r:getState()"),
              "");
    // 2 is kCCHTTPRequestStateInProgress: the shortcut has already called start, which is also why
    // the setter below is refused.
    EXPECT_EQ(globalNumber("state"), 2);
    EXPECT_NE(runLua("r:addPOSTValue('a', 'b')").find("CCHTTPRequest::addPOSTValue() - request not idle"),
              std::string::npos);
    release.give();
    ASSERT_TRUE(framesUntil("#done == 1"));
    // The blank is the separator the handler puts before the body, which is empty here.
    EXPECT_EQ(eval("done[1]"), "POST ");
    engine->executeString("r = nil");
}

} // namespace
} // namespace fennec_test
