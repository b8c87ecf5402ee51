// One HTTP or HTTPS transfer on a worker thread of its own, whose result reaches a native
// delegate or a script listener on the main thread through a per-frame scheduler update.
// A request is configured while idle, started once, finishes once and is then read.
#ifndef FENNEC_EXTRA_NETWORK_CCHTTPREQUEST_H
#define FENNEC_EXTRA_NETWORK_CCHTTPREQUEST_H

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/CCObject.h"

namespace fennec {

namespace platform {
class HttpTransfer;
}

namespace extra {

enum
{
    kCCHTTPRequestMethodGET = 0,
    kCCHTTPRequestMethodPOST = 1,
};

enum
{
    kCCHTTPRequestAcceptEncodingIdentity = 0,
    kCCHTTPRequestAcceptEncodingGzip = 1,
    kCCHTTPRequestAcceptEncodingDeflate = 2,
};

enum
{
    kCCHTTPRequestStateIdle = 0,
    kCCHTTPRequestStateCleared = 1,
    kCCHTTPRequestStateInProgress = 2,
    kCCHTTPRequestStateCompleted = 3,
    kCCHTTPRequestStateCancelled = 4,
    kCCHTTPRequestStateFailed = 5,
};

class CCHTTPRequest;

class CCHTTPRequestDelegate
{
public:
    virtual void requestFinished(CCHTTPRequest* request) { CC_UNUSED_PARAM(request); }
    virtual void requestFailed(CCHTTPRequest* request) { CC_UNUSED_PARAM(request); }
};

class CCHTTPRequest : public CCObject
{
public:
    // The largest response (body plus header lines) a transfer takes before it fails; it
    // applies to requests started afterwards.
    static const size_t kDefaultMaxResponseLength = 128u * 1024u * 1024u;
    static void setMaxResponseLength(size_t bytes);
    static size_t getMaxResponseLength();

    static CCHTTPRequest* createWithUrl(CCHTTPRequestDelegate* delegate, const char* url,
                                        int method = kCCHTTPRequestMethodGET);
    static CCHTTPRequest* createWithUrlLua(int listener, const char* url, int method = kCCHTTPRequestMethodGET);

    virtual ~CCHTTPRequest();

    bool initWithDelegate(CCHTTPRequestDelegate* delegate, const char* url, int method);
    bool initWithListener(int listener, const char* url, int method);
    bool initWithUrl(const char* url, int method);

    // Refused with a log line once the request left the idle state: the worker reads it.
    void setRequestUrl(const char* url);
    const std::string& getRequestUrl() const { return m_url; }
    void addRequestHeader(const char* header);
    void addPOSTValue(const char* key, const char* value);
    void setPOSTData(const char* data);
    void setCookieString(const char* cookie);
    void setAcceptEncoding(int acceptEncoding);
    void setTimeout(int timeout);

    bool start();
    void cancel();
    int getState() const { return m_state.load(std::memory_order_acquire); }

    int getResponseStatusCode() const;
    // Empty while the worker runs: it is still appending lines.
    std::string getResponseHeadersString() const;
    std::string getResponseString() const;
    // The body as bytes (every byte, zero bytes included); no copy is made.
    const char* getResponseData() const;
    size_t getResponseDataLength() const;
    size_t saveResponseData(const char* filename) const;
    std::string getCookieString() const;
    // 0 and "" while the worker runs.
    int getErrorCode() const;
    std::string getErrorMessage() const;

    void update(float dt) override;
    void checkCURLState(float dt);

private:
    class TransferSink;
    friend class TransferSink;

    enum WorkerMark
    {
        kWorkerNotStarted = 0,
        kWorkerRunning = 1,
        kWorkerFinished = 2,
    };

    CCHTTPRequest();

    void assertIdle(const char* message) const;
    void assertCompleted(const char* message) const;
    bool workerRunning() const { return m_workerMark.load(std::memory_order_acquire) == kWorkerRunning; }
    void runWorker();
    bool appendBody(const char* data, size_t size);
    bool countResponseBytes(size_t size);
    void deliverResult(int state);
    void cleanup();

    std::string m_url;
    std::unique_ptr<platform::HttpTransfer> m_transfer;
    CCHTTPRequestDelegate* m_delegate;
    int m_listener;
    std::atomic<int> m_workerMark;
    std::atomic<int> m_state;
    int m_errorCode;
    std::string m_errorMessage;
    std::map<std::string, std::string> m_postFields;
    std::vector<std::string> m_headers;
    int m_responseCode;
    std::vector<std::string> m_responseHeaders;
    char* m_responseBuffer;
    size_t m_responseBufferCapacity;
    size_t m_responseDataLength;
    std::string m_responseCookies;
    // Worker-side accounting of the cap (body and header bytes together).
    size_t m_maxResponseLength;
    size_t m_responseBytesTaken;
    bool m_responseTooLarge;
};

} // namespace extra
} // namespace fennec

#endif
