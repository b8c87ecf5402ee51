// The libcurl side of an HTTP request: options, callbacks into the sink and the results.
#include "platform_linux/network/HttpTransfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <mutex>

#include "platform_linux/network/TestTrustHook.h"

namespace fennec {
namespace platform {

namespace {

CURL* easy(void* handle)
{
    return static_cast<CURL*>(handle);
}

size_t bodyCallback(char* data, size_t size, size_t count, void* user)
{
    const size_t bytes = size * count;
    return static_cast<HttpTransferSink*>(user)->receiveBody(data, bytes) ? bytes : 0;
}

size_t headerCallback(char* data, size_t size, size_t count, void* user)
{
    const size_t bytes = size * count;
    return static_cast<HttpTransferSink*>(user)->receiveHeader(data, bytes) ? bytes : 0;
}

int progressCallback(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    HttpTransferSink* sink = static_cast<HttpTransferSink*>(user);
    sink->reportProgress(static_cast<double>(total), static_cast<double>(received));
    return sink->shouldAbort() ? 1 : 0;
}

CURLcode sslContextCallback(CURL*, void* sslContext, void*)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    return addTestTrustedAuthorities(store) ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

std::once_flag s_libraryOnce;

} // namespace

const int HttpTransfer::kWriteAborted = CURLE_WRITE_ERROR;

void HttpTransfer::initialiseLibrary()
{
    std::call_once(s_libraryOnce, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::unique_ptr<HttpTransfer> HttpTransfer::create()
{
    initialiseLibrary();
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
        return nullptr;
    // Time-outs must not raise signals on a worker thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (fennec_test_trusted_ca_pem != nullptr)
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, sslContextCallback);
    return std::unique_ptr<HttpTransfer>(new HttpTransfer(handle));
}

std::string HttpTransfer::errorText(int code)
{
    return code == CURLE_OK ? std::string() : std::string(curl_easy_strerror(static_cast<CURLcode>(code)));
}

std::string HttpTransfer::escape(const std::string& text)
{
    std::string escaped;
    char* result = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (result != nullptr) {
        escaped = result;
        curl_free(result);
    }
    return escaped;
}

HttpTransfer::HttpTransfer(void* handle)
    : m_handle(handle)
{
}

HttpTransfer::~HttpTransfer()
{
    curl_easy_cleanup(easy(m_handle));
}

void HttpTransfer::setUrl(const std::string& url)
{
    curl_easy_setopt(easy(m_handle), CURLOPT_URL, url.c_str());
}

void HttpTransfer::setUserAgent(const char* agent)
{
    curl_easy_setopt(easy(m_handle), CURLOPT_USERAGENT, agent);
}

void HttpTransfer::setTimeouts(long connectSeconds, long totalSeconds)
{
    curl_easy_setopt(easy(m_handle), CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(easy(m_handle), CURLOPT_TIMEOUT, totalSeconds);
}

void HttpTransfer::setPostBody(const std::string& body)
{
    curl_easy_setopt(easy(m_handle), CURLOPT_POST, 1L);
    curl_easy_setopt(easy(m_handle), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy(m_handle), CURLOPT_COPYPOSTFIELDS, body.c_str());
}

void HttpTransfer::setAcceptEncoding(const char* encoding)
{
    curl_easy_setopt(easy(m_handle), CURLOPT_ACCEPT_ENCODING, encoding);
}

void HttpTransfer::setCookie(const std::string& cookie)
{
    curl_easy_setopt(easy(m_handle), CURLOPT_COOKIE, cookie.empty() ? nullptr : cookie.c_str());
}

void HttpTransfer::restrictToWebProtocols()
{
    curl_easy_setopt(easy(m_handle), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy(m_handle), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

void HttpTransfer::setStallTimeout(long seconds)
{
    curl_easy_setopt(easy(m_handle), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy(m_handle), CURLOPT_LOW_SPEED_TIME, seconds);
}

int HttpTransfer::perform(const std::vector<std::string>& headers, HttpTransferSink& sink)
{
    CURL* handle = easy(m_handle);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, bodyCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    // An empty cookie file switches the cookie engine on without reading anything, so the
    // cookies the server sets can be listed when the transfer ends.
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");

    struct curl_slist* list = nullptr;
    for (const std::string& line : headers)
        list = curl_slist_append(list, line.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);

    const CURLcode code = curl_easy_perform(handle);

    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return code;
}

long HttpTransfer::responseCode() const
{
    long code = 0;
    curl_easy_getinfo(easy(m_handle), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::vector<std::string> HttpTransfer::cookieList() const
{
    std::vector<std::string> lines;
    struct curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(easy(m_handle), CURLINFO_COOKIELIST, &cookies) != CURLE_OK)
        return lines;
    for (struct curl_slist* entry = cookies; entry != nullptr; entry = entry->next)
        lines.emplace_back(entry->data);
    curl_slist_free_all(cookies);
    return lines;
}

} // namespace platform
} // namespace fennec
