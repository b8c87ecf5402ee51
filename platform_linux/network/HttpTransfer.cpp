// The libcurl side of an HTTP request: options, callbacks into the sink and the results.
#include "platform_linux/network/HttpTransfer.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/CCCommon.h"
#include "platform_linux/crypto/CryptoLibrary.h"
#include "platform_linux/native/LoadedLibrary.h"
#include "platform_linux/network/TestTrustHook.h"

namespace fennec {
namespace platform {

namespace {

// libcurl, with the twenty-odd libraries it brings, is loaded with the first request.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

CurlLibrary s_curl;
bool s_bCurlLoaded = false;
std::once_flag s_libraryOnce;

void loadCurl()
{
    CurlLibrary& c = s_curl;
    s_bCurlLoaded = platform::openAndBind("libcurl.so.4", "HTTP", [&c](auto bind) {
        return bind("curl_global_init", c.global_init) && bind("curl_easy_init", c.easy_init) &&
               bind("curl_easy_cleanup", c.easy_cleanup) && bind("curl_easy_setopt", c.easy_setopt) &&
               bind("curl_easy_getinfo", c.easy_getinfo) && bind("curl_easy_perform", c.easy_perform) &&
               bind("curl_easy_strerror", c.easy_strerror) && bind("curl_slist_append", c.slist_append) &&
               bind("curl_slist_free_all", c.slist_free_all);
    });
    if (s_bCurlLoaded) {
        s_curl.global_init(CURL_GLOBAL_ALL);
    }
}

// Only called where a handle exists, which needed the library loaded.
const CurlLibrary& curl()
{
    return s_curl;
}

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
    X509_STORE* store = sslContextCertificateStore(static_cast<SSL_CTX*>(sslContext));
    return addTestTrustedAuthorities(store) ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// When both bundles are named, one line says which one transfers trust, once for each pair a
// run sets (transfers run on worker threads, several at a time).
void sayWhichBundle(const char* used, const char* passedOver)
{
    static std::mutex mutex;
    static std::string said;
    const std::string pair = std::string(used) + '\n' + passedOver;
    std::lock_guard<std::mutex> lock(mutex);
    if (pair == said)
        return;
    said = pair;
    CCLog("fennec: HTTP: trusting the certificate authorities in %s (SSL_CERT_FILE), not those in %s "
          "(CURL_CA_BUNDLE)",
          used, passedOver);
}

// The environment's value, or null when unset or empty.
const char* environmentPath(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The certificate authorities a transfer trusts, as the TLS library itself takes them from
// the environment (and so as WebSocket connections do): SSL_CERT_FILE names a PEM bundle
// used instead of the system's bundle, SSL_CERT_DIR a hashed folder used instead of the
// system's folder; what is not named stays the system's. CURL_CA_BUNDLE, the transfer
// library's own name for the bundle, is taken only when SSL_CERT_FILE is not set: a desktop
// session may export it for every program, and a game started with SSL_CERT_FILE (as the
// README shows) must trust what that names. Read at each transfer, so that a game started
// with them set trusts a private authority from its first request.
void trustEnvironmentAuthorities(CURL* handle)
{
    const char* file = environmentPath("SSL_CERT_FILE");
    const char* bundle = environmentPath("CURL_CA_BUNDLE");
    if (file != nullptr && bundle != nullptr && std::strcmp(file, bundle) != 0)
        sayWhichBundle(file, bundle);
    if (file == nullptr)
        file = bundle;
    if (file != nullptr)
        curl().easy_setopt(handle, CURLOPT_CAINFO, file);
    if (const char* folder = environmentPath("SSL_CERT_DIR"))
        curl().easy_setopt(handle, CURLOPT_CAPATH, folder);
}

} // namespace

const int HttpTransfer::kWriteAborted = CURLE_WRITE_ERROR;
const int HttpTransfer::kTimedOut = CURLE_OPERATION_TIMEDOUT;

void HttpTransfer::initialiseLibrary()
{
    std::call_once(s_libraryOnce, loadCurl);
}

std::unique_ptr<HttpTransfer> HttpTransfer::create()
{
    initialiseLibrary();
    if (!s_bCurlLoaded)
        return nullptr;
    CURL* handle = curl().easy_init();
    if (handle == nullptr)
        return nullptr;
    // Time-outs must not raise signals on a worker thread.
    curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    trustEnvironmentAuthorities(handle);
    if (fennec_test_trusted_ca_pem != nullptr)
        curl().easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, sslContextCallback);
    return std::unique_ptr<HttpTransfer>(new HttpTransfer(handle));
}

std::string HttpTransfer::errorText(int code)
{
    if (code == CURLE_OK) {
        return std::string();
    }
    // Codes come from transfers, which need the library; this is only for a stray code.
    return s_bCurlLoaded ? std::string(curl().easy_strerror(static_cast<CURLcode>(code)))
                         : "code " + std::to_string(code) + " (libcurl is not loaded)";
}

std::string HttpTransfer::escape(const std::string& text)
{
    // The library's own rule, done here so that forms are built without loading it.
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
    }
    return escaped;
}

HttpTransfer::HttpTransfer(void* handle)
    : m_handle(handle)
{
    static_assert(sizeof(m_errorBuffer) == CURL_ERROR_SIZE, "the library writes CURL_ERROR_SIZE bytes");
    m_errorBuffer[0] = '\0';
    curl().easy_setopt(easy(m_handle), CURLOPT_ERRORBUFFER, m_errorBuffer);
}

HttpTransfer::~HttpTransfer()
{
    curl().easy_cleanup(easy(m_handle));
}

void HttpTransfer::setUrl(const std::string& url)
{
    curl().easy_setopt(easy(m_handle), CURLOPT_URL, url.c_str());
}

void HttpTransfer::setUserAgent(const char* agent)
{
    curl().easy_setopt(easy(m_handle), CURLOPT_USERAGENT, agent);
}

void HttpTransfer::setTimeouts(long connectSeconds, long totalSeconds)
{
    curl().easy_setopt(easy(m_handle), CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl().easy_setopt(easy(m_handle), CURLOPT_TIMEOUT, totalSeconds);
}

void HttpTransfer::setPostBody(const std::string& body)
{
    curl().easy_setopt(easy(m_handle), CURLOPT_POST, 1L);
    curl().easy_setopt(easy(m_handle), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl().easy_setopt(easy(m_handle), CURLOPT_COPYPOSTFIELDS, body.c_str());
}

void HttpTransfer::setAcceptEncoding(const char* encoding)
{
    curl().easy_setopt(easy(m_handle), CURLOPT_ACCEPT_ENCODING, encoding);
}

void HttpTransfer::setCookie(const std::string& cookie)
{
    curl().easy_setopt(easy(m_handle), CURLOPT_COOKIE, cookie.empty() ? nullptr : cookie.c_str());
}

void HttpTransfer::restrictToWebProtocols()
{
    curl().easy_setopt(easy(m_handle), CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy(m_handle), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

void HttpTransfer::setStallTimeout(long seconds)
{
    curl().easy_setopt(easy(m_handle), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl().easy_setopt(easy(m_handle), CURLOPT_LOW_SPEED_TIME, seconds);
}

int HttpTransfer::perform(const std::vector<std::string>& headers, HttpTransferSink& sink)
{
    CURL* handle = easy(m_handle);
    m_errorBuffer[0] = '\0';
    curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, bodyCallback);
    curl().easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, headerCallback);
    curl().easy_setopt(handle, CURLOPT_HEADERDATA, &sink);
    curl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl().easy_setopt(handle, CURLOPT_XFERINFODATA, &sink);
    curl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    // An empty cookie file switches the cookie engine on without reading anything, so the
    // cookies the server sets can be listed when the transfer ends.
    curl().easy_setopt(handle, CURLOPT_COOKIEFILE, "");

    struct curl_slist* list = nullptr;
    for (const std::string& line : headers)
        list = curl().slist_append(list, line.c_str());
    curl().easy_setopt(handle, CURLOPT_HTTPHEADER, list);

    const CURLcode code = curl().easy_perform(handle);

    curl().easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl().slist_free_all(list);
    return code;
}

long HttpTransfer::responseCode() const
{
    long code = 0;
    curl().easy_getinfo(easy(m_handle), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string HttpTransfer::failureDetail(int code) const
{
    return m_errorBuffer[0] != '\0' ? std::string(m_errorBuffer) : errorText(code);
}

std::vector<std::string> HttpTransfer::cookieList() const
{
    std::vector<std::string> lines;
    struct curl_slist* cookies = nullptr;
    if (curl().easy_getinfo(easy(m_handle), CURLINFO_COOKIELIST, &cookies) != CURLE_OK)
        return lines;
    for (struct curl_slist* entry = cookies; entry != nullptr; entry = entry->next)
        lines.emplace_back(entry->data);
    curl().slist_free_all(cookies);
    return lines;
}

} // namespace platform
} // namespace fennec
