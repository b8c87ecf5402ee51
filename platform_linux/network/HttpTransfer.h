// One HTTP or HTTPS transfer through libcurl's easy interface, behind a small interface so
// that the engine's request class never sees the library. A transfer is configured on the
// main thread and performed on the worker thread that owns it afterwards.
#ifndef PLATFORM_LINUX_NETWORK_HTTPTRANSFER_H
#define PLATFORM_LINUX_NETWORK_HTTPTRANSFER_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace fennec {
namespace platform {

// What a running transfer hands back, called on the thread that performs it.
class HttpTransferSink
{
public:
    // A chunk of the (decoded) body; false aborts the transfer.
    virtual bool receiveBody(const char* data, size_t size) = 0;
    // One header line as received, line ending included; false aborts the transfer.
    virtual bool receiveHeader(const char* data, size_t size) = 0;
    // Asked periodically during the transfer; true aborts it.
    virtual bool shouldAbort() = 0;
    // The body bytes expected (0 while unknown) and received so far, each time the library
    // reports them, right before shouldAbort.
    virtual void reportProgress(double total, double received) { (void)total; (void)received; }

protected:
    ~HttpTransferSink() = default;
};

class HttpTransfer
{
public:
    // The result code of a transfer that the sink aborted from receiveBody or receiveHeader.
    static const int kWriteAborted;
    // The result code of a transfer that ran out of time (connecting or in all).
    static const int kTimedOut;

    // Sets up the transfer library once for the process; call on the main thread before the
    // first transfer is made (the library's global set-up is not thread-safe).
    static void initialiseLibrary();
    // A transfer that verifies the server against the system's authorities, or those that
    // SSL_CERT_FILE (else CURL_CA_BUNDLE) and SSL_CERT_DIR name as the environment stands
    // now; NULL when the library cannot make a handle.
    static std::unique_ptr<HttpTransfer> create();
    // The library's text for a result code ("" for 0).
    static std::string errorText(int code);
    // The library's URL escaping: every byte but ASCII letters, digits and "-._~" as %XX.
    static std::string escape(const std::string& text);

    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    void setUrl(const std::string& url);
    void setUserAgent(const char* agent);
    void setTimeouts(long connectSeconds, long totalSeconds);
    // POST with a copy of the body (the transfer keeps its own bytes).
    void setPostBody(const std::string& body);
    // The encodings offered; a compressed body is decoded before it reaches the sink.
    void setAcceptEncoding(const char* encoding);
    // The text of the Cookie header to send.
    void setCookie(const std::string& cookie);
    // Only http:// and https:// URLs are fetched (no file://, no other scheme).
    void restrictToWebProtocols();
    // Fails the transfer when no body byte arrived for that many seconds.
    void setStallTimeout(long seconds);

    // Runs the whole transfer on the calling thread with the header lines given; returns the
    // library's result code (0 on success). Peer and host verification are always on.
    int perform(const std::vector<std::string>& headers, HttpTransferSink& sink);

    // After perform: the HTTP status of the last response.
    long responseCode() const;
    // After a failed perform: the library's account of this failure ("Connection timed out
    // after 3001 milliseconds"), or its text for the code when it gave none.
    std::string failureDetail(int code) const;
    // After perform: the cookies the transfer holds, one line per cookie in the library's
    // cookie-list form (tab-separated domain, subdomains flag, path, secure, expiry, name, value).
    std::vector<std::string> cookieList() const;

private:
    explicit HttpTransfer(void* handle);

    void* m_handle;
    char m_errorBuffer[256]; // the library's size for it (CURL_ERROR_SIZE)
};

} // namespace platform
} // namespace fennec

#endif
