// HTTP and HTTPS requests from Lua against servers on 127.0.0.1 started by each test: the
// listener's event on the main thread, bodies, POST forms, compression, cookies, cancel,
// time-outs, TLS verification, lifetime and the misuse checks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "external/extra/network/CCHTTPRequest.h"
#include "external/extra/network/NetworkLuaFixture.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/network/ClosedPort.h"
#include "support/network/TestHttpServer.h"

// Drives CCHTTPRequest through its Lua binding, and in a few tests straight from C++, against
// servers that run inside the test process. A script creates and starts a request, frames then run
// until the listener has appended its event to the Lua table events, and the checks read that
// table back as text. The path in the URL picks the answer, so it decides status, body and delay.
// The events table is shared by all requests of one test, so a test that fetches again has to
// empty it first.
USING_NS_FN;
using namespace fennec::extra;

namespace fennec_test {
namespace {

// The listener every test uses: it keeps what the request says at delivery time.
const char kListener[] = R"(
events = {}
function listener(event)
  local r = event.request
  local e = { name = event.name, state = r:getState(), code = r:getErrorCode(), message = r:getErrorMessage() }
  if event.name == "completed" then
    e.status = r:getResponseStatusCode()
    e.text = r:getResponseString()
    e.data = r:getResponseData()
    e.length = r:getResponseDataLength()
    e.cookies = r:getCookieString()
    e.headers = r:getResponseHeadersString()
  end
  events[#events + 1] = e
end
)";

// Picks a canned response by the request target and keeps no state, so the same function serves
// the fixture's server and the extra ones the TLS tests start. A path without a branch of its own,
// such as /hello or /form, echoes the method, so the body alone tells a GET from a POST.
TestResponse answerByPath(const RecordedRequest& request)
{
    TestResponse response;
    if (request.target == "/missing") {
        response.status = 404;
        response.body = "nothing here";
    } else if (request.target == "/zero") {
        // The explicit length is needed: built from the literal alone, the string would end at the
        // zero byte and hold 2 bytes instead of 5.
        response.body = std::string("ab\0cd", 5);
    } else if (request.target == "/empty") {
        response.status = 204;
    } else if (request.target == "/gzip") {
        // 4000 times z and the 3 bytes of the tail make the 4003 bytes expected after decoding;
        // the tail shows that the end of the stream arrived too.
        response.body = std::string(4000, 'z') + "end";
        response.gzip = request.header("Accept-Encoding").find("gzip") != std::string::npos;
        response.headers.push_back({ "Set-Cookie", "session=abc123; Path=/" });
    } else if (request.target == "/slow") {
        response.body = std::string(1000, 's');
        // The cancel tests need this transfer to be still running when they act, and expect its
        // worker to end well before the 20 s are up.
        response.bodyDelayMilliseconds = 20000;
    } else if (request.target == "/silent") {
        response.silent = true;
    } else if (request.target == "/big") {
        response.body = std::string(200000, 'b');
    } else {
        response.body = "hello " + request.method;
    }
    return response;
}

// The server is a member, so it is built before SetUp and destroyed after TearDown. It is
// therefore still there while the base TearDown runs frames until every tracked request is gone.
class CCHTTPRequestTest : public NetworkLuaFixture
{
protected:
    void SetUp() override
    {
        NetworkLuaFixture::SetUp();
        engine->executeString(kListener);
    }

    // Starts a GET request for the URL and runs frames until its event arrived.
    void fetch(const std::string& url, const std::string& configure = "")
    {
        // The configure text lands between creation and start because the setters raise a script
        // error once the request, called r in this chunk, has left the idle state. The URL is
        // pasted between single quotes and must not contain one.
        ASSERT_EQ(runLua("local r = track(CCHTTPRequest:createWithUrl(listener, '" + url + "'))\n" + configure +
                         "\nr:start()"),
                  "");
        // With an old event still in the table this could hold after the first frame, and the
        // caller would then check the previous result. A failed ASSERT leaves only this helper;
        // the calling test runs on.
        ASSERT_TRUE(framesUntil("#events == 1"));
    }

    TestHttpServer server{ answerByPath };
};

// A 404 is a completed request: the transfer itself worked, so the error code stays 0 and the
// message empty, and a script has to look at the status to notice it.
TEST_F(CCHTTPRequestTest, ListenerGetsOneTableWithTheOutcomeAndTheRequest)
{
    const struct {
        std::string url;
        const char* name;
        const char* status;
        const char* text;
    } cases[] = {
        { server.url("/hello"), "completed", "200", "hello GET" },
        { server.url("/missing"), "completed", "404", "nothing here" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        engine->executeString("events = {}");
        fetch(c.url);
        EXPECT_EQ(eval("events[1].name"), c.name);
        // 3 is kCCHTTPRequestStateCompleted. Numbers and booleans come back from eval as text,
        // hence the quotes.
        EXPECT_EQ(eval("events[1].state"), "3");
        EXPECT_EQ(eval("events[1].status"), c.status);
        EXPECT_EQ(eval("events[1].text"), c.text);
        EXPECT_EQ(eval("events[1].code"), "0");
        EXPECT_EQ(eval("events[1].message"), "");
        EXPECT_NE(eval("events[1].headers"), "");
        EXPECT_EQ(eval("events[1].headers:sub(1, 9)"), "HTTP/1.1 ");
    }
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "libcurl");
}

// Joins the values in the order they are named: methods 0 and 1, encodings 0 to 2, states 0 to 5.
// The other tests compare states with these bare numbers.
TEST_F(CCHTTPRequestTest, ConstantsAreRegisteredForScripts)
{
    EXPECT_EQ(eval("table.concat({ kCCHTTPRequestMethodGET, kCCHTTPRequestMethodPOST, "
                   "kCCHTTPRequestAcceptEncodingIdentity, kCCHTTPRequestAcceptEncodingGzip, "
                   "kCCHTTPRequestAcceptEncodingDeflate, kCCHTTPRequestStateIdle, kCCHTTPRequestStateCleared, "
                   "kCCHTTPRequestStateInProgress, kCCHTTPRequestStateCompleted, kCCHTTPRequestStateCancelled, "
                   "kCCHTTPRequestStateFailed }, ' ')"),
              "0 1 0 1 2 0 1 2 3 4 5");
}

TEST_F(CCHTTPRequestTest, RefusedConnectionFailsWithTheTransferCodeAndItsText)
{
    fetch("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
    EXPECT_EQ(eval("events[1].name"), "failed");
    EXPECT_EQ(eval("events[1].state"), "5");
    // 7 is libcurl's CURLE_COULDNT_CONNECT, and the message is libcurl's own text for it.
    EXPECT_EQ(eval("events[1].code"), "7");
    EXPECT_EQ(eval("events[1].message"), "Couldn't connect to server");
}

// Fields go out sorted by key, each as key=value with a closing &, so adding b and then a gives
// a=1&b=2&. A key added twice keeps the later value, and between fields and raw data the one set
// last wins. Either of them turns a request created without a method into a POST.
TEST_F(CCHTTPRequestTest, PostBodiesFollowFieldsDataAndMethod)
{
    // In the two escaping rows a space becomes %20 and not a plus sign, while ~ . - _ stay as they
    // are and a slash does not. Other bytes are escaped one by one, so the two bytes 195 169 of a
    // single UTF-8 letter become %C3%A9.
    const struct {
        const char* configure;
        const char* method;
        const char* body;
    } cases[] = {
        { "r:addPOSTValue('b', '2') r:addPOSTValue('a', '1')", "POST", "a=1&b=2&" },
        { "r:addPOSTValue('a', 'old') r:addPOSTValue('a', 'new')", "POST", "a=new&" },
        { "r:setPOSTData('raw data') r:addPOSTValue('k', 'v')", "POST", "k=v&" },
        { "r:addPOSTValue('k', 'v') r:setPOSTData('raw data')", "POST", "raw data" },
        { "r:addPOSTValue('a b', 'x&y=~.-_/')", "POST", "a%20b=x%26y%3D~.-_%2F&" },
        { "r:addPOSTValue('\\195\\169', '\\1\\255')", "POST", "%C3%A9=%01%FF&" },
        { "", "GET", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configure);
        engine->executeString("events = {}");
        fetch(server.url("/form"), c.configure);
        // The server also keeps the requests of the earlier rows, so this row's request is the
        // last one.
        const RecordedRequest request = server.requests().back();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.body, c.body);
    }

    // Here the method comes from the constructor argument alone: with neither fields nor data the
    // request still goes out as a POST, with an empty body.
    engine->executeString("events = {}");
    ASSERT_EQ(runLua("track(CCHTTPRequest:createWithUrl(listener, '" + server.url("/form") +
                     "', kCCHTTPRequestMethodPOST)):start()"),
              "");
    ASSERT_TRUE(framesUntil("#events == 1"));
    EXPECT_EQ(server.requests().back().method, "POST");
    EXPECT_EQ(server.requests().back().body, "");
}

TEST_F(CCHTTPRequestTest, BodiesKeepEveryByteWhileTheTextStopsAtAZeroByte)
{
    const std::string saved = home.path() + "saved.bin";
    fetch(server.url("/zero"));
    // The text getter stops at the first zero byte and gives 2 of the 5 bytes; the data getter and
    // the length cover all 5.
    EXPECT_EQ(eval("events[1].text"), "ab");
    // The doubled backslash leaves the escape to Lua. With a single one the C++ literal would hold
    // a real zero byte, and the expression would be cut off there.
    EXPECT_EQ(eval("events[1].data == 'ab\\0cd'"), "true");
    EXPECT_EQ(eval("events[1].length"), "5");

    engine->executeString("events = {}");
    fetch(server.url("/empty"));
    EXPECT_EQ(eval("events[1].status"), "204");
    EXPECT_EQ(eval("events[1].text == '' and events[1].data == ''"), "true");
    EXPECT_EQ(eval("events[1].length"), "0");
}

TEST_F(CCHTTPRequestTest, SaveResponseDataWritesTheWholeBodyOrLogsWhyNot)
{
    // The request is questioned after its event was delivered, so keeper retains it. Each row ends
    // with the matching release; without it the tracked request would stay alive, and TearDown
    // would wait out its 30 s and fail.
    engine->executeString("function keeper(event) kept = event.request kept:retain() listener(event) end");
    const struct {
        const char* path;
        std::string bytes;
    } cases[] = {
        { "/zero", std::string("ab\0cd", 5) },
        { "/empty", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Dropping the slash turns /zero into savedzero, so each row writes a file of its own.
        const std::string file = home.path() + "saved" + std::string(c.path).substr(1);
        engine->executeString("events = {}");
        ASSERT_EQ(runLua("track(CCHTTPRequest:createWithUrl(keeper, '" + server.url(c.path) + "')):start()"), "");
        ASSERT_TRUE(framesUntil("#events == 1"));
        // The return value is the number of bytes written: 5 for the first row and 0 for the
        // second.
        EXPECT_EQ(eval("kept:saveResponseData('" + file + "')"), std::to_string(c.bytes.size()));
        EXPECT_EQ(TemporaryDirectory::read(file), c.bytes);
        // Matters for the empty body: the file must be created even though there is nothing to
        // write into it.
        EXPECT_TRUE(std::filesystem::exists(file));

        // The parent folder does not exist, so opening the file fails. The call then returns 0,
        // the same as for an empty body saved successfully; only the log line tells the two apart.
        const std::string log = logOf("unsaved = kept:saveResponseData('" + home.path() + "no/such/dir/file')");
        EXPECT_NE(log.find("CCHTTPRequest::saveResponseData() - open file failure"), std::string::npos);
        EXPECT_EQ(globalNumber("unsaved"), 0);
        engine->executeString("kept:release() kept = nil");
    }
}

TEST_F(CCHTTPRequestTest, GzipBodiesAreDecodedAndServerCookiesAreListed)
{
    fetch(server.url("/gzip"), "r:setAcceptEncoding(kCCHTTPRequestAcceptEncodingGzip)");
    EXPECT_EQ(server.requests().at(0).header("Accept-Encoding"), "gzip");
    // The length counts decoded bytes, not the compressed ones that were transferred, while the
    // header text below still names the encoding the server used.
    EXPECT_EQ(eval("events[1].length"), "4003");
    EXPECT_EQ(eval("events[1].text:sub(-4)"), "zend");
    EXPECT_NE(eval("events[1].headers"), "");
    // The last argument asks for a plain search. In a Lua pattern the hyphen would be a repetition
    // sign and the header would not be found.
    EXPECT_NE(eval("events[1].headers:find('Content-Encoding: gzip', 1, true)"), "nil");
    // One tab-separated line per cookie in the Netscape cookie file layout: domain, subdomain
    // flag, path, secure flag, expiry, name, value. The expiry is 0 because the server's
    // Set-Cookie gave none, which makes it a session cookie.
    EXPECT_EQ(eval("events[1].cookies"), "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc123\n");
}

TEST_F(CCHTTPRequestTest, CookieAndHeaderLinesReachTheServer)
{
    // A header is added as one whole line with name and value together, whereas the cookie string
    // is only the value and gets its header name on sending.
    fetch(server.url("/hello"), "r:setCookieString('a=1; b=2') r:addRequestHeader('X-Game: fennec')");
    const RecordedRequest request = server.requests().at(0);
    EXPECT_EQ(request.header("Cookie"), "a=1; b=2");
    EXPECT_EQ(request.header("X-Game"), "fennec");
}

// Cancelling has two steps: the state changes inside cancel() itself, but the event waits for the
// next frame. The test therefore reads the state before running a frame and the events after it.
TEST_F(CCHTTPRequestTest, CancelDuringATransferReportsCancelledOnceAtTheNextFrame)
{
    ASSERT_EQ(runLua("slow = track(CCHTTPRequest:createWithUrl(listener, '" + server.url("/slow") + "'))\n"
                     "slow:start()"),
              "");
    // The server has sent its headers and one byte and holds back the rest.
    for (int i = 0; i < 2000 && server.requests().empty(); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The wait gives up after 2000 rounds of 2 ms, a little over 4 s. Cancelling before the server
    // has seen the request would not test the abort of a running transfer.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(eval("#events"), "0");
    engine->executeString("slow:cancel()");
    EXPECT_EQ(eval("slow:getState()"), "4");
    frame();
    EXPECT_EQ(eval("#events"), "1");
    EXPECT_EQ(eval("events[1].name"), "cancelled");
    // The abort makes the worker end long before the server would finish, 20 s on: within half
    // of that, time enough for a busy machine.
    EXPECT_TRUE(framesUntil("allGone()", 10));
    // Counted again once the worker has ended, because its aborted transfer must not produce a
    // second event.
    EXPECT_EQ(eval("#events"), "1");
}

TEST_F(CCHTTPRequestTest, SilentServerFailsAfterTheTimeout)
{
    fetch(server.url("/silent"), "r:setTimeout(1)");
    EXPECT_EQ(eval("events[1].name"), "failed");
    // 28 is libcurl's CURLE_OPERATION_TIMEDOUT, reached here through the time-out of 1 s.
    EXPECT_EQ(eval("events[1].code"), "28");
}

TEST_F(CCHTTPRequestTest, ResponsesAboveTheCapFailTheTransfer)
{
    // The cap is a static setting that outlives this test, so the old value is kept and put back
    // as soon as the fetch is over. The 200000 body bytes alone are twice the cap set here.
    const size_t previous = CCHTTPRequest::getMaxResponseLength();
    CCHTTPRequest::setMaxResponseLength(100000);
    fetch(server.url("/big"));
    CCHTTPRequest::setMaxResponseLength(previous);
    EXPECT_EQ(eval("events[1].name"), "failed");
    EXPECT_EQ(eval("events[1].message"), "response larger than 100000 bytes");
}

// The cap counts the header and body bytes together: a response of exactly the cap arrives
// whole, one byte more fails.
TEST_F(CCHTTPRequestTest, AResponseOfExactlyTheCapArrives)
{
    const size_t previous = CCHTTPRequest::getMaxResponseLength();
    fetch(server.url("/big"));
    ASSERT_EQ(eval("events[1].name"), "completed");
    // A first run under the normal cap measures the total, header text plus 200000 body bytes, so
    // the rows do not depend on how long the server's headers are. The length operator binds
    // tighter than the plus.
    const size_t whole = std::stoul(eval("#events[1].headers + events[1].length"));
    const struct
    {
        size_t cap;
        const char* outcome;
    } cases[] = {{whole, "completed"}, {whole + 1, "completed"}, {whole - 1, "failed"}};
    for (const auto& c : cases) {
        engine->executeString("events = {}");
        CCHTTPRequest::setMaxResponseLength(c.cap);
        fetch(server.url("/big"));
        // Restored before the check, so that the cap does not leak into the next row or another
        // test.
        CCHTTPRequest::setMaxResponseLength(previous);
        EXPECT_EQ(eval("events[1].name"), c.outcome) << "cap " << c.cap << " for " << whole << " bytes";
    }
}

// The servers differ only in their certificate: one issued for the local host by the shared
// authority, one self-signed, and one from that same authority but for another host name. The last
// row shows that a good signature is not enough when the name does not match.
TEST_F(CCHTTPRequestTest, TlsIsVerifiedAgainstTheTrustedAuthorities)
{
    const TestCertificateAuthority& authority = TestCertificateAuthority::shared();
    const std::unique_ptr<TlsIdentity> identities[] = {
        authority.issueForLocalHost(),
        makeSelfSignedLocalHostIdentity(),
        authority.issueForHost("wrong.example.invalid"),
    };
    const char* expected[] = { "completed", "failed", "failed" };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The server is handed a plain pointer; the array outside the loop owns the identity and
        // lives longer than the server.
        TestHttpServer tlsServer(answerByPath, identities[i].get());
        engine->executeString("events = {}");
        fetch(tlsServer.url("/hello"));
        EXPECT_EQ(eval("events[1].name"), expected[i]);
        if (i == 0) {
            EXPECT_EQ(eval("events[1].text"), "hello GET");
        } else {
            // 60 is libcurl's CURLE_PEER_FAILED_VERIFICATION. As the handshake comes before any
            // HTTP, the server must not have recorded a request.
            EXPECT_EQ(eval("events[1].code"), "60");
            EXPECT_TRUE(tlsServer.requests().empty());
        }
    }
}

TEST_F(CCHTTPRequestTest, APrivateAuthorityIsTrustedWhenTheEnvironmentNamesIt)
{
    // Not the authority the test binary trusts by itself: only the environment vouches for it.
    const TestCertificateAuthority authority("Fennec Private CA");
    const std::unique_ptr<TlsIdentity> identities[] = { authority.issueForLocalHost(),
                                                        authority.issueForHost("wrong.example.invalid") };
    TestHttpServer local(answerByPath, identities[0].get());
    TestHttpServer misnamed(answerByPath, identities[1].get());
    TemporaryDirectory folder;
    const std::string pem = folder.path() + "private-ca.pem";
    // OpenSSL looks certificates up in such a folder by file names derived from a hash of the
    // subject, so a copy of the PEM file under any name would not do.
    const std::string hashed = folder.path() + "hashed";
    authority.writePemFile(pem);
    mkdir(hashed.c_str(), 0755);
    authority.writeIntoHashedFolder(hashed);
    const struct
    {
        const char* variable;
        std::string value;
        const TestHttpServer& server;
        const char* outcome;
    } cases[] = {
        { nullptr, "", local, "failed" },
        { "SSL_CERT_FILE", pem, local, "completed" },
        { "CURL_CA_BUNDLE", pem, local, "completed" },
        { "SSL_CERT_DIR", hashed, local, "completed" },
        // Verification stays on: the host name is still checked, and a file that is not
        // there trusts nothing.
        { "SSL_CERT_FILE", pem, misnamed, "failed" },
        { "SSL_CERT_FILE", folder.path() + "missing.pem", local, "failed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable ? c.variable : "nothing set") + " " + c.outcome);
        // Only the variable of the row is set (a desktop session often sets all three).
        ScopedEnvironment noBundle("CURL_CA_BUNDLE"), noFile("SSL_CERT_FILE"), noFolder("SSL_CERT_DIR");
        // Declared after the three guards that clear the variables, so it is destroyed before
        // them: the row's value is undone first, then the values from before the row come back.
        std::unique_ptr<ScopedEnvironment> environment;
        if (c.variable != nullptr)
            environment.reset(new ScopedEnvironment(c.variable, c.value));
        engine->executeString("events = {}");
        fetch(c.server.url("/hello"));
        EXPECT_EQ(eval("events[1].name"), c.outcome) << eval("events[1].message");
        if (std::string(c.outcome) == "completed") {
            EXPECT_EQ(eval("events[1].text"), "hello GET");
        }
    }
    // The row with the wrong host name broke off during the handshake, so no HTTP request got
    // through.
    EXPECT_TRUE(misnamed.requests().empty());
}

// The "CCHTTPRequest[0x....] - request removed" lines a frame's drain produced.
std::vector<std::string> removalLines(const std::string& log)
{
    std::vector<std::string> lines;
    // Each entry runs from its marker up to the line break, which is left out. Searching on from
    // at + 1 avoids finding the same marker again. If the last line has no break, npos - at is
    // still larger than what is left, so substr takes the rest.
    for (size_t at = log.find("CCHTTPRequest[0x"); at != std::string::npos; at = log.find("CCHTTPRequest[0x", at + 1))
        lines.push_back(log.substr(at, log.find('\n', at) - at));
    return lines;
}

// The number in the line is a running total read at destruction, not an identity of the request.
// If the first request logs 0x0005, the next two are both created before either dies, so both log
// 0x0007.
TEST_F(CCHTTPRequestTest, DestroyedRequestLogsTheNumberOfRequestsInitialisedSoFar)
{
    ::testing::internal::CaptureStdout();
    // Nobody retains the new request, so the pool drain in frame() destroys it and the line is
    // printed.
    CCHTTPRequest::createWithUrl(nullptr, "http://127.0.0.1/");
    frame();
    const std::vector<std::string> before = removalLines(::testing::internal::GetCapturedStdout());
    ASSERT_EQ(before.size(), 1u);
    // Earlier tests in the same process may have created requests, so the starting count is read
    // from the log instead of being assumed.
    unsigned int count = 0;
    ASSERT_EQ(sscanf(before[0].c_str(), "CCHTTPRequest[0x%x] - request removed", &count), 1);

    ::testing::internal::CaptureStdout();
    CCHTTPRequest::createWithUrl(nullptr, "http://127.0.0.1/a");
    CCHTTPRequest::createWithUrl(nullptr, "http://127.0.0.1/b");
    frame();
    char expected[64];
    snprintf(expected, sizeof(expected), "CCHTTPRequest[0x%04x] - request removed", count + 2);
    EXPECT_EQ(removalLines(::testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{ expected, expected }));
}

TEST_F(CCHTTPRequestTest, ConfigurationAfterStartIsAScriptError)
{
    // The server at /silent keeps the request busy while the rows run, and the 1 s time-out limits
    // that phase, so the rows have to be quick.
    ASSERT_EQ(runLua("busy = track(CCHTTPRequest:createWithUrl(listener, '" + server.url("/silent") + "'))\n"
                     "busy:setTimeout(1) busy:start()"),
              "");
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        { "busy:addRequestHeader('A: b')", "CCHTTPRequest::addRequestHeader() - request not idle" },
        { "busy:addPOSTValue('a', 'b')", "CCHTTPRequest::addPOSTValue() - request not idle" },
        { "busy:setPOSTData('x')", "CCHTTPRequest::setPOSTData() - request not idle" },
        { "busy:setCookieString('c=d')", "CCHTTPRequest::setCookieString() - request not idle" },
        { "busy:setAcceptEncoding(1)", "CCHTTPRequest::setAcceptEncoding() - request not idle" },
        { "busy:setTimeout(3)", "CCHTTPRequest::setTimeout() - request not idle" },
        { "busy:start()", "CCHTTPRequest::start() - request not idle" },
        { "busy:getResponseString()", "CCHTTPRequest::getResponseString() - request not completed" },
        { "busy:getResponseData()", "CCHTTPRequest::getResponseDataLua() - request not completed" },
        { "busy:getResponseStatusCode()", "Request not completed" },
        { "busy:getCookieString()", "CCHTTPRequest::getCookieString() - request not completed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // runLua returns the error text, or an empty string when the chunk succeeds, so a call
        // that was wrongly accepted fails this check.
        EXPECT_NE(runLua(c.call).find(c.message), std::string::npos);
    }
    // Still running: the URL stays, and the header lines the worker is writing are not read.
    const std::string log = logOf("busy:setRequestUrl('http://127.0.0.1/other')");
    // Unlike the setters in the table, setRequestUrl raises no script error on a busy request: it
    // logs the message and leaves the URL alone.
    EXPECT_NE(log.find("CCHTTPRequest::setRequestUrl() - request not idle"), std::string::npos);
    EXPECT_EQ(eval("busy:getRequestUrl()"), server.url("/silent"));
    EXPECT_EQ(eval("busy:getResponseHeadersString()"), "");
    EXPECT_EQ(eval("busy:getErrorCode()"), "0");
    ASSERT_TRUE(framesUntil("#events == 1"));
    // The transfer still ends by its own time-out, so the refused calls did not disturb it.
    EXPECT_EQ(eval("events[1].code"), "28");
}

TEST_F(CCHTTPRequestTest, BadArgumentsAreScriptErrors)
{
    // A line break inside the value would begin another header line, and a zero byte would cut the
    // text short for code that reads C strings, so both are refused.
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        { "CCHTTPRequest:createWithUrl(listener, nil)", "CCHTTPRequest::initWithUrl() - invalid url" },
        { "r:addRequestHeader('A: b\\r\\nB: c')", "CCHTTPRequest::addRequestHeader() - invalid header" },
        { "r:addRequestHeader('A: b\\nB: c')", "CCHTTPRequest::addRequestHeader() - invalid header" },
        { "r:addRequestHeader('A: b\\0B: c')", "CCHTTPRequest::addRequestHeader() - invalid header" },
        { "r:setCookieString('a=b\\r\\nX: y')", "CCHTTPRequest::setCookieString() - invalid cookie" },
        { "r:setCookieString('a=b\\0c')", "CCHTTPRequest::setCookieString() - invalid cookie" },
    };
    // The request is used over several separate chunks, so it is a global and retained. It is
    // never started and is not passed to track(), so the release at the end is what frees it.
    engine->executeString("r = CCHTTPRequest:createWithUrl(listener, 'http://127.0.0.1/') r:retain()");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_NE(runLua(c.call).find(c.message), std::string::npos);
    }
    // The rejected calls left the request idle, and while idle it takes a new URL, in contrast to
    // the busy request in the test above.
    EXPECT_EQ(runLua("r:setRequestUrl('http://127.0.0.1/again') assert(r:getRequestUrl() == 'http://127.0.0.1/again')"),
              "");
    engine->executeString("r:release() r = nil");
}

// A native listener: the delegate hears completion and failure, never a cancelled request.
class RecordingDelegate : public CCHTTPRequestDelegate
{
public:
    // Calls are kept as text, with the response read during the callback, so the test can sort and
    // compare them as plain strings.
    void requestFinished(CCHTTPRequest* request) override { calls.push_back("finished " + request->getResponseString()); }
    void requestFailed(CCHTTPRequest* request) override
    {
        calls.push_back("failed " + std::to_string(request->getState()));
    }
    std::vector<std::string> calls;
};

TEST_F(CCHTTPRequestTest, DelegateHearsFinishedAndFailedButNotACancelledRequest)
{
    // The requests get only a pointer to the delegate, so it has to stay alive until the last of
    // them has reported.
    RecordingDelegate delegate;
    CCHTTPRequest* done = CCHTTPRequest::createWithUrl(&delegate, server.url("/hello").c_str());
    CCHTTPRequest* refused =
        CCHTTPRequest::createWithUrl(&delegate, ("http://127.0.0.1:" + std::to_string(closedPort()) + "/").c_str());
    CCHTTPRequest* cancelled = CCHTTPRequest::createWithUrl(&delegate, server.url("/slow").c_str());
    for (CCHTTPRequest* request : { done, refused, cancelled }) {
        // The requests come autoreleased and are still read many frames later, so each is retained
        // here and released at the end.
        request->retain();
        request->start();
    }
    cancelled->cancel();
    for (int i = 0; i < 5000 && delegate.calls.size() < 2; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Which of the two workers finishes first is open, so the calls are sorted; "failed" then
    // comes before "finished".
    std::sort(delegate.calls.begin(), delegate.calls.end());
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{ "failed 5", "finished hello GET" }));
    // The cancelled transfer's worker ends with the abort code of its progress callback.
    for (int i = 0; i < 5000 && cancelled->getErrorCode() == 0; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // 42 is libcurl's CURLE_ABORTED_BY_CALLBACK. It shows up only once the worker has ended, well
    // after cancel() returned.
    EXPECT_EQ(cancelled->getErrorCode(), 42);
    // One more frame gives a late report of the cancelled request the chance to arrive, so the
    // count of 2 below means something.
    frame();
    EXPECT_EQ(delegate.calls.size(), 2u);
    for (CCHTTPRequest* request : { done, refused, cancelled })
        request->release();
}

} // namespace
} // namespace fennec_test
