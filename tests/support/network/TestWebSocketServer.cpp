/*
 * Runs a libwebsockets context on a thread of its own, whose callbacks reach onEvent() through the
 * context's user pointer. An opening request is recorded and its origin checked; received pieces
 * are then gathered in a Session per connection until a message is whole. answer() turns that
 * message into queued replies, and each writable callback sends one of them. One mutex guards the
 * records and sessions, which the test reads as copies. The destructor stops the thread, which
 * destroys the context itself.
 */
#include "support/network/TestWebSocketServer.h"

#include <libwebsockets.h>
#include <openssl/pem.h>

#include <cstring>
#include <strings.h>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace fennec_test {

namespace {

int serverCallback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len)
{
    lws_context* context = lws_get_context(wsi);
    // The library hands back the pointer put in info.user. What onEvent returns goes back to the
    // library, which drops the connection on the non-zero values used here.
    auto* server = context ? static_cast<TestWebSocketServer*>(lws_context_user(context)) : nullptr;
    return server ? server->onEvent(wsi, reason, in, len) : 0;
}

// All names share one callback and keep no session data in the library, since the state lives in
// m_sessions. The null entry ends the list.
const lws_protocols kProtocols[] = {
    { "default-protocol", serverCallback, 0, 65536, 0, nullptr, 0 },
    { "chat", serverCallback, 0, 65536, 0, nullptr, 0 },
    { "score", serverCallback, 0, 65536, 0, nullptr, 0 },
    { nullptr, nullptr, 0, 0, 0, nullptr, 0 },
};

std::string keyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio, &text);
    std::string pem(text, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

// The stock servers' default rule: no Origin, or one whose host and port (what follows
// "scheme://", up to a path) equal the Host header, letter case aside. A bare host has no
// "scheme://" and fails it.
bool originMatchesHost(const std::string& origin, const std::string& host)
{
    if (origin.empty())
        return true;
    const size_t schemeEnd = origin.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    const std::string authority = origin.substr(schemeEnd + 3, origin.find('/', schemeEnd + 3) - schemeEnd - 3);
    return authority.size() == host.size() && strncasecmp(authority.c_str(), host.c_str(), host.size()) == 0;
}

} // namespace

TestWebSocketServer::TestWebSocketServer(const TlsIdentity* identity, const std::string& address, int port)
{
    lws_set_log_level(LLL_ERR, nullptr);
    lws_context_creation_info info;
    memset(&info, 0, sizeof(info));
    info.port = port;
    info.iface = address.c_str();
    info.protocols = kProtocols;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    info.pt_serv_buf_size = 64 * 1024;
    if (identity != nullptr) {
        // The info holds only pointers to this text, so it lives in members that outlast the
        // context.
        m_certificatePem = identity->certificatePem();
        m_keyPem = keyPem(identity->key());
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        info.server_ssl_cert_mem = m_certificatePem.data();
        info.server_ssl_cert_mem_len = static_cast<unsigned int>(m_certificatePem.size());
        info.server_ssl_private_key_mem = m_keyPem.data();
        info.server_ssl_private_key_mem_len = static_cast<unsigned int>(m_keyPem.size());
    }
    {
#if defined(__SANITIZE_ADDRESS__)
        // libwebsockets 4.1 never frees the certificate store a TLS listener loads at
        // creation, whatever the teardown; that is the library's, not what these tests watch.
        __lsan::ScopedDisabler libraryLeak;
#endif
        m_context = lws_create_context(&info);
    }
    if (m_context == nullptr)
        throw std::runtime_error("test WebSocket server: can not listen on " + address + ":" + std::to_string(port));
    m_port = lws_get_vhost_listen_port(lws_get_vhost_by_name(m_context, "default"));
    // Waits in poll() for the sockets: the server reads and writes as fast as loopback
    // allows, so it never paces what the client's benchmark measures.
    m_thread = std::thread([this] {
        while (!m_stop)
            lws_service(m_context, 0);
        // Destroyed on the servicing thread once the loop is over; the destructor waits for this,
        // so callbacks made meanwhile still find a live server.
        lws_context_destroy(m_context);
    });
}

TestWebSocketServer::~TestWebSocketServer()
{
    // The flag goes first: woken before it is set, the thread could find it false and wait again.
    m_stop = true;
    lws_cancel_service(m_context);
    m_thread.join();
}

std::vector<ReceivedFrame> TestWebSocketServer::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

size_t TestWebSocketServer::messageCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::vector<std::string> TestWebSocketServer::requestedProtocols() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_protocols;
}

std::vector<std::string> TestWebSocketServer::paths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths;
}

std::vector<std::string> TestWebSocketServer::hosts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hosts;
}

std::vector<std::string> TestWebSocketServer::origins() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_origins;
}

int TestWebSocketServer::refusedOrigins() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusedOrigins;
}

int TestWebSocketServer::openConnections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_sessions.size());
}

int TestWebSocketServer::lastCloseStatus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastCloseStatus;
}

// Runs inside onEvent with m_mutex held, so it must not lock again. It only queues, as sending
// waits for the writable callback.
void TestWebSocketServer::answer(lws* wsi, Session& session)
{
    const std::string text(session.message.begin(), session.message.end());
    // A binary message holding the same letters is not a command and is echoed.
    if (!session.messageBinary && text == "close") {
        session.closing = true;
    } else if (!session.messageBinary && text == "two") {
        session.replies.push_back({ false, "one" });
        session.replies.push_back({ false, "two" });
    } else if (!session.messageBinary && text == "zeros") {
        // The explicit lengths keep the zero bytes; from the literal alone the string would end at
        // the first.
        session.replies.push_back({ true, std::string("a\0b", 3) });
        session.replies.push_back({ false, std::string("ab\0cd", 5) });
    } else if (!session.messageBinary && text.compare(0, 4, "big:") == 0) {
        session.replies.push_back({ true, std::string(std::stoul(text.substr(4)), 'x') });
    } else {
        session.replies.push_back({ session.messageBinary, text });
    }
    lws_callback_on_writable(wsi);
}

int TestWebSocketServer::onEvent(lws* wsi, int reason, void* in, size_t len)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (reason) {
    case LWS_CALLBACK_ESTABLISHED:
        m_sessions[wsi];
        break;
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: {
        // Recorded before the handshake's answer goes out, so that a client that sees its
        // connection open finds the request recorded.
        char buffer[256] = {};
        lws_hdr_copy(wsi, buffer, sizeof(buffer), WSI_TOKEN_PROTOCOL);
        m_protocols.push_back(buffer);
        lws_hdr_copy(wsi, buffer, sizeof(buffer), WSI_TOKEN_GET_URI);
        m_paths.push_back(buffer);
        std::string header[2];
        const lws_token_indexes tokens[2] = { WSI_TOKEN_HOST, WSI_TOKEN_ORIGIN };
        for (int i = 0; i < 2; ++i) {
            // Emptied so that a missing header can not take over the text of the one read before.
            buffer[0] = '\0';
            lws_hdr_copy(wsi, buffer, sizeof(buffer), tokens[i]);
            header[i] = buffer;
        }
        m_hosts.push_back(header[0]);
        m_origins.push_back(header[1]);
        if (!originMatchesHost(header[1], header[0])) {
            ++m_refusedOrigins;
            return 1;
        }
        break;
    }
    case LWS_CALLBACK_RECEIVE: {
        Session& session = m_sessions[wsi];
        // Read at the first piece of a message only: continuation frames carry no type of their
        // own.
        if (session.frameBytes == 0 && session.frameFirst)
            session.messageBinary = lws_frame_is_binary(wsi) != 0;
        const bool continuation = !session.frameFirst;
        session.frameBytes += len;
        session.message.insert(session.message.end(), static_cast<unsigned char*>(in),
                               static_cast<unsigned char*>(in) + len);
        // One frame may arrive in several callbacks; it is recorded once its last piece is in.
        if (lws_remaining_packet_payload(wsi) != 0)
            break;
        const bool final = lws_is_final_fragment(wsi) != 0;
        // "hello" sent as "hel" and "lo" gives two records, length 3 (neither continuation nor
        // final) and length 2 (both), but one message.
        m_frames.push_back({ session.frameBytes, session.messageBinary, continuation, final });
        session.frameBytes = 0;
        session.frameFirst = final;
        if (final) {
            ++m_messages;
            answer(wsi, session);
            session.message.clear();
        }
        break;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
        Session& session = m_sessions[wsi];
        // Tested before the queue, so replies still waiting when "close" came are not sent.
        if (session.closing) {
            lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
            return -1;
        }
        if (session.replies.empty())
            break;
        // Copied because the erase destroys the original. One reply goes out per callback; the
        // request below brings the next.
        const std::pair<bool, std::string> reply = session.replies.front();
        session.replies.erase(session.replies.begin());
        // The library writes the frame header into the LWS_PRE bytes before the payload, so they
        // must belong to the buffer.
        std::vector<unsigned char> frame(LWS_PRE + reply.second.size());
        memcpy(frame.data() + LWS_PRE, reply.second.data(), reply.second.size());
        lws_write(wsi, frame.data() + LWS_PRE, reply.second.size(), reply.first ? LWS_WRITE_BINARY : LWS_WRITE_TEXT);
        if (!session.replies.empty())
            lws_callback_on_writable(wsi);
        break;
    }
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        if (len >= 2) {
            const unsigned char* status = static_cast<unsigned char*>(in);
            // High byte first: 0x03 and 0xE8 give 3 * 256 + 232 = 1000. A close without a status
            // leaves the earlier value.
            m_lastCloseStatus = (status[0] << 8) | status[1];
        }
        break;
    case LWS_CALLBACK_CLOSED:
        m_sessions.erase(wsi);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace fennec_test
