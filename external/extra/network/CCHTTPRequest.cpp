// The request's two sides: configuration, polling and delivery on the main thread, the
// transfer on its worker. The state and the worker mark are the only fields both threads
// touch while the transfer runs; the worker writes every result before it stores the final
// state (release) and stores the worker mark last, and the main thread reads results only
// after it has seen one of them (acquire).
#include "external/extra/network/CCHTTPRequest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform_linux/network/HttpTransfer.h"
#include "external/extra/ScriptListener.h"

namespace fennec {
namespace extra {

namespace {

// Carries one HTTP request from setup to answer. The setters fill the transfer while the request
// is idle, then start() takes a reference and hands the request to a detached worker. There
// runWorker() performs the transfer, with TransferSink passing body and header bytes back, while
// update() polls the state each frame. Once that is no longer in progress, update() tells the
// delegate and the script listener. The reference goes when the worker is done too, in update() or
// else in checkCURLState().
const size_t kBufferGrowth = 32768;
const long kDefaultTimeoutSeconds = 10;

std::atomic<int> s_requestsInitialised{ 0 };
std::atomic<size_t> s_maxResponseLength{ CCHTTPRequest::kDefaultMaxResponseLength };

// Either character alone counts. The text must not be null, so callers test that first.
bool hasLineBreak(const char* text)
{
    return strpbrk(text, "\r\n") != nullptr;
}

// Takes the state update() read, not the current one: after a cancel the worker may store failed
// over it, and the script should still hear "cancelled".
const char* eventName(int state)
{
    switch (state) {
    case kCCHTTPRequestStateCompleted:
        return "completed";
    case kCCHTTPRequestStateCancelled:
        return "cancelled";
    case kCCHTTPRequestStateFailed:
        return "failed";
    default:
        return "unknown";
    }
}

} // namespace

// Runs on the worker: the transfer's callbacks land in the request's response fields.
class CCHTTPRequest::TransferSink : public platform::HttpTransferSink
{
public:
    explicit TransferSink(CCHTTPRequest* request) : m_request(request) {}

    bool receiveBody(const char* data, size_t size) override { return m_request->appendBody(data, size); }

    bool receiveHeader(const char* data, size_t size) override
    {
        if (!m_request->countResponseBytes(size))
            return false;
        const void* zero = memchr(data, '\0', size);
        const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
        m_request->m_responseHeaders.emplace_back(data, length);
        return true;
    }

    // How cancel() reaches the worker: nothing stops the thread from outside, the transfer has to
    // ask here.
    bool shouldAbort() override { return m_request->getState() == kCCHTTPRequestStateCancelled; }

private:
    CCHTTPRequest* m_request;
};

void CCHTTPRequest::setMaxResponseLength(size_t bytes)
{
    s_maxResponseLength.store(bytes);
}

size_t CCHTTPRequest::getMaxResponseLength()
{
    return s_maxResponseLength.load();
}

CCHTTPRequest* CCHTTPRequest::createWithUrl(CCHTTPRequestDelegate* delegate, const char* url, int method)
{
    CCHTTPRequest* request = new CCHTTPRequest();
    request->initWithDelegate(delegate, url, method);
    request->autorelease();
    return request;
}

CCHTTPRequest* CCHTTPRequest::createWithUrlLua(int listener, const char* url, int method)
{
    CCHTTPRequest* request = new CCHTTPRequest();
    request->initWithListener(listener, url, method);
    request->autorelease();
    return request;
}

CCHTTPRequest::CCHTTPRequest()
    : m_delegate(nullptr)
    , m_listener(0)
    , m_workerMark(kWorkerNotStarted)
    , m_state(kCCHTTPRequestStateIdle)
    , m_errorCode(0)
    , m_responseCode(0)
    , m_responseBuffer(nullptr)
    , m_responseBufferCapacity(0)
    , m_responseDataLength(0)
    , m_maxResponseLength(0)
    , m_responseBytesTaken(0)
    , m_responseTooLarge(false)
{
}

CCHTTPRequest::~CCHTTPRequest()
{
    cleanup();
    releaseScriptListener(m_listener);
    CCLog("CCHTTPRequest[0x%04x] - request removed", s_requestsInitialised.load());
}

void CCHTTPRequest::cleanup()
{
    m_state.store(kCCHTTPRequestStateCleared);
    free(m_responseBuffer);
    m_responseBuffer = nullptr;
    m_responseBufferCapacity = 0;
    m_responseDataLength = 0;
    m_transfer.reset();
}

// The delegate is kept as a bare pointer, so an owner that goes away before the answer must call
// cancel(), which forgets it.
bool CCHTTPRequest::initWithDelegate(CCHTTPRequestDelegate* delegate, const char* url, int method)
{
    m_delegate = delegate;
    return initWithUrl(url, method);
}

// The request takes over the listener handle and gives it back in its destructor; the caller must
// not release it as well.
bool CCHTTPRequest::initWithListener(int listener, const char* url, int method)
{
    m_listener = listener;
    return initWithUrl(url, method);
}

bool CCHTTPRequest::initWithUrl(const char* url, int method)
{
    CCAssert(url, "CCHTTPRequest::initWithUrl() - invalid url");
    m_transfer = platform::HttpTransfer::create();
    CCAssert(m_transfer != nullptr, "CCHTTPRequest::initWithUrl() - create transfer failed");
    m_url = url;
    m_transfer->setUrl(m_url);
    m_transfer->setUserAgent("libcurl");
    m_transfer->setTimeouts(kDefaultTimeoutSeconds, kDefaultTimeoutSeconds);
    if (method == kCCHTTPRequestMethodPOST)
        m_transfer->setPostBody(std::string());
    ++s_requestsInitialised;
    return true;
}

void CCHTTPRequest::assertIdle(const char* message) const
{
    CCAssert(getState() == kCCHTTPRequestStateIdle, message);
}

void CCHTTPRequest::assertCompleted(const char* message) const
{
    CCAssert(getState() == kCCHTTPRequestStateCompleted, message);
}

void CCHTTPRequest::setRequestUrl(const char* url)
{
    CCAssert(url, "CCHTTPRequest::setRequestUrl() - invalid url");
    // Once started, the worker may be using m_transfer, and it leaves the pointer null when it
    // ends, so a later call must not get past this test.
    if (getState() != kCCHTTPRequestStateIdle) {
        CCLog("CCHTTPRequest::setRequestUrl() - request not idle");
        return;
    }
    m_url = url;
    m_transfer->setUrl(m_url);
}

void CCHTTPRequest::addRequestHeader(const char* header)
{
    assertIdle("CCHTTPRequest::addRequestHeader() - request not idle");
    // A line break would let the text add header lines of its own.
    CCAssert(header && !hasLineBreak(header), "CCHTTPRequest::addRequestHeader() - invalid header");
    m_headers.emplace_back(header);
}

// Only gathers the field; runWorker() builds the body. A repeated key keeps its last value, and a
// null value is sent as an empty one.
void CCHTTPRequest::addPOSTValue(const char* key, const char* value)
{
    assertIdle("CCHTTPRequest::addPOSTValue() - request not idle");
    CCAssert(key, "CCHTTPRequest::addPOSTValue() - invalid key");
    m_postFields[key] = value ? value : "";
}

void CCHTTPRequest::setPOSTData(const char* data)
{
    assertIdle("CCHTTPRequest::setPOSTData() - request not idle");
    CCAssert(data, "CCHTTPRequest::setPOSTData() - invalid post data");
    // Fields left in the map would replace this data in runWorker(). For the same reason a field
    // added after this call wins over the data.
    m_postFields.clear();
    m_transfer->setPostBody(data);
}

void CCHTTPRequest::setCookieString(const char* cookie)
{
    assertIdle("CCHTTPRequest::setCookieString() - request not idle");
    CCAssert(!cookie || !hasLineBreak(cookie), "CCHTTPRequest::setCookieString() - invalid cookie");
    m_transfer->setCookie(cookie ? cookie : "");
}

void CCHTTPRequest::setAcceptEncoding(int acceptEncoding)
{
    assertIdle("CCHTTPRequest::setAcceptEncoding() - request not idle");
    const char* encoding = "identity";
    if (acceptEncoding == kCCHTTPRequestAcceptEncodingGzip)
        encoding = "gzip";
    else if (acceptEncoding == kCCHTTPRequestAcceptEncodingDeflate)
        encoding = "deflate";
    m_transfer->setAcceptEncoding(encoding);
}

void CCHTTPRequest::setTimeout(int timeout)
{
    assertIdle("CCHTTPRequest::setTimeout() - request not idle");
    m_transfer->setTimeouts(timeout, timeout);
}

bool CCHTTPRequest::start()
{
    assertIdle("CCHTTPRequest::start() - request not idle");
    // State and mark are set before the thread exists. Set afterwards, they could overwrite what a
    // quick worker stored at its end, and update() would wait forever.
    m_state.store(kCCHTTPRequestStateInProgress);
    m_workerMark.store(kWorkerRunning);
    m_maxResponseLength = getMaxResponseLength();
    // Keeps the request alive for the worker even if the caller drops it; matched by one
    // release(), in update() or checkCURLState().
    retain();
    // Compressed bodies are decoded unless an encoding was chosen (all the library knows).
    // The body, header and progress callbacks and the cookie engine are set by the transfer.
    try {
        std::thread(&CCHTTPRequest::runWorker, this).detach();
    } catch (const std::system_error&) {
        // A missing thread takes the ordinary path: update() reports the failure on a later frame,
        // and start() still returns true.
        m_errorCode = -1;
        m_errorMessage = "no thread for the transfer";
        m_state.store(kCCHTTPRequestStateFailed);
        m_workerMark.store(kWorkerFinished);
    }
    CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
    return true;
}

// The delegate is dropped at once and hears nothing more, while the script listener of a running
// request is still told by update(). An idle request has no update scheduled, so cancelling it
// tells nobody.
void CCHTTPRequest::cancel()
{
    m_delegate = nullptr;
    int state = getState();
    // If the worker stores a final state meanwhile, the exchange fails and reloads `state`, so the
    // loop ends and the completed or failed result stands.
    while ((state == kCCHTTPRequestStateIdle || state == kCCHTTPRequestStateInProgress) &&
           !m_state.compare_exchange_weak(state, kCCHTTPRequestStateCancelled)) {
    }
}

void CCHTTPRequest::runWorker()
{
    if (!m_postFields.empty()) {
        std::string body;
        // The map sorts by key and each pair is followed by '&': the fields b=2 and a=1 give
        // "a=1&b=2&".
        for (const auto& field : m_postFields) {
            body += platform::HttpTransfer::escape(field.first);
            body += '=';
            body += platform::HttpTransfer::escape(field.second);
            body += '&';
        }
        m_transfer->setPostBody(body);
    }

    TransferSink sink(this);
    const int code = m_transfer->perform(m_headers, sink);
    m_responseCode = static_cast<int>(m_transfer->responseCode());
    for (const std::string& line : m_transfer->cookieList()) {
        m_responseCookies += line;
        m_responseCookies += '\n';
    }
    m_transfer.reset();

    m_errorCode = code;
    // The code alone is not enough: appendBody() refuses data over the cap and also when memory
    // runs out, and only the cap sets the flag.
    if (code == platform::HttpTransfer::kWriteAborted && m_responseTooLarge)
        m_errorMessage = "response larger than " + std::to_string(m_maxResponseLength) + " bytes";
    else
        m_errorMessage = platform::HttpTransfer::errorText(code);

    m_state.store(code == 0 ? kCCHTTPRequestStateCompleted : kCCHTTPRequestStateFailed, std::memory_order_release);
    // Last: once the main thread sees this, the worker no longer touches the request.
    m_workerMark.store(kWorkerFinished, std::memory_order_release);
}

bool CCHTTPRequest::countResponseBytes(size_t size)
{
    // The bytes taken never exceed the cap, so this subtraction cannot wrap, while a sum with a
    // huge size could. With a cap of 100 and 90 taken, 10 more pass and 11 are refused.
    if (size > m_maxResponseLength - m_responseBytesTaken) {
        m_responseTooLarge = true;
        return false;
    }
    m_responseBytesTaken += size;
    return true;
}

bool CCHTTPRequest::appendBody(const char* data, size_t size)
{
    if (!countResponseBytes(size))
        return false;
    const size_t needed = m_responseDataLength + size + 1;
    if (m_responseBufferCapacity < needed) {
        // Rounds the shortfall up to whole growth steps. A first chunk of 32768 bytes needs 32769
        // with its terminator: (32769 + 32767) / 32768 = 2 steps, so 65536 bytes.
        const size_t steps = (needed - m_responseBufferCapacity + kBufferGrowth - 1) / kBufferGrowth;
        const size_t capacity = m_responseBufferCapacity + steps * kBufferGrowth;
        char* grown = static_cast<char*>(realloc(m_responseBuffer, capacity));
        // On failure realloc leaves the old block valid; it stays in m_responseBuffer for
        // cleanup() to free.
        if (grown == nullptr)
            return false;
        m_responseBuffer = grown;
        m_responseBufferCapacity = capacity;
    }
    memcpy(m_responseBuffer + m_responseDataLength, data, size);
    m_responseDataLength += size;
    m_responseBuffer[m_responseDataLength] = '\0';
    return true;
}

void CCHTTPRequest::update(float dt)
{
    CC_UNUSED_PARAM(dt);
    // Read once: the worker may still store its own final state after a cancel.
    const int state = getState();
    if (state == kCCHTTPRequestStateInProgress)
        return;

    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    scheduler->unscheduleAllForTarget(this);
    // Decided once, before delivery. Asked again below, a worker that finished during the
    // callbacks would make both this call and checkCURLState() release the single reference taken
    // in start().
    const bool workerFinished = !workerRunning();
    if (!workerFinished)
        scheduler->scheduleSelector(schedule_selector(CCHTTPRequest::checkCURLState), this, 0, false);

    deliverResult(state);

    if (workerFinished)
        release();
}

void CCHTTPRequest::deliverResult(int state)
{
    // Any state but completed counts as failed here. After cancel() the pointer is null, so a
    // cancellation reaches only the listener.
    if (m_delegate != nullptr) {
        if (state == kCCHTTPRequestStateCompleted)
            m_delegate->requestFinished(this);
        else
            m_delegate->requestFailed(this);
    }
    if (m_listener == 0)
        return;
    CCLuaValueDict event;
    event["name"] = CCLuaValue::stringValue(eventName(state));
    event["request"] = CCLuaValue::ccobjectValue(this, "CCHTTPRequest");
    callScriptListener(m_listener, event);
}

// Runs after update() has delivered while the worker was still busy, as after a cancel. It tells
// nobody anything, it only waits to drop start()'s reference.
void CCHTTPRequest::checkCURLState(float dt)
{
    CC_UNUSED_PARAM(dt);
    if (workerRunning())
        return;
    CCDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(this);
    release();
}

int CCHTTPRequest::getResponseStatusCode() const
{
    assertCompleted("Request not completed");
    return m_responseCode;
}

// Does not ask for the completed state, so the lines a failed transfer received can be read too.
std::string CCHTTPRequest::getResponseHeadersString() const
{
    std::string text;
    if (workerRunning())
        return text;
    for (const std::string& line : m_responseHeaders)
        text += line;
    return text;
}

// Stops at the first zero byte; binary bodies need getResponseData() together with
// getResponseDataLength().
std::string CCHTTPRequest::getResponseString() const
{
    assertCompleted("CCHTTPRequest::getResponseString() - request not completed");
    return m_responseBuffer ? std::string(m_responseBuffer) : std::string();
}

const char* CCHTTPRequest::getResponseData() const
{
    assertCompleted("CCHTTPRequest::getResponseData() - request not completed");
    return m_responseBuffer ? m_responseBuffer : "";
}

size_t CCHTTPRequest::getResponseDataLength() const
{
    assertCompleted("Request not completed");
    return m_responseDataLength;
}

// Returns the bytes written, so a short write shows against getResponseDataLength(). 0 means that
// the file could not be opened or that the body is empty, which still creates the file.
size_t CCHTTPRequest::saveResponseData(const char* filename) const
{
    assertCompleted("CCHTTPRequest::saveResponseData() - request not completed");
    FILE* file = filename ? fopen(filename, "wb") : nullptr;
    if (file == nullptr) {
        CCLog("CCHTTPRequest::saveResponseData() - open file failure");
        return 0;
    }
    size_t written = 0;
    if (m_responseDataLength > 0)
        written = fwrite(m_responseBuffer, 1, m_responseDataLength, file);
    fclose(file);
    return written;
}

std::string CCHTTPRequest::getCookieString() const
{
    assertCompleted("CCHTTPRequest::getCookieString() - request not completed");
    return m_responseCookies;
}

// Readable in any state. -1 is set when the worker thread could not be started; other nonzero
// values come from the transfer.
int CCHTTPRequest::getErrorCode() const
{
    return workerRunning() ? 0 : m_errorCode;
}

std::string CCHTTPRequest::getErrorMessage() const
{
    return workerRunning() ? std::string() : m_errorMessage;
}

} // namespace extra
} // namespace fennec
