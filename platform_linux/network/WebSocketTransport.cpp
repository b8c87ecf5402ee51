#include "platform_linux/network/WebSocketTransport.h"

#include <libwebsockets.h>

#include <cstring>
#include <mutex>

#include "platform_linux/crypto/CryptoLibrary.h"
#include "platform_linux/native/LoadedLibrary.h"
#include "platform_linux/network/TestTrustHook.h"

namespace fennec {
namespace platform {

namespace {

// The write kind of a Close frame: the library keeps its name to itself (the value is that of
// its protocol enumeration, between HTTP and PING).
const int kWriteClose = 4;
// Bytes read from the socket per service pass: a large incoming message arrives in a few
// passes rather than one per 4 KiB.
const unsigned int kServiceBufferSize = 64 * 1024;

// libwebsockets, with the TLS and system libraries it brings, is loaded with the first
// connection rather than at every start.
struct WebSocketLibrary {
    decltype(&::lws_get_context) lws_get_context;
    decltype(&::lws_context_user) lws_context_user;
    decltype(&::lws_set_log_level) lws_set_log_level;
    decltype(&::lws_callback_on_writable) lws_callback_on_writable;
    decltype(&::lws_is_first_fragment) lws_is_first_fragment;
    decltype(&::lws_frame_is_binary) lws_frame_is_binary;
    decltype(&::lws_is_final_fragment) lws_is_final_fragment;
    decltype(&::lws_remaining_packet_payload) lws_remaining_packet_payload;
    decltype(&::lws_close_reason) lws_close_reason;
    decltype(&::lws_create_context) lws_create_context;
    decltype(&::lws_client_connect_via_info) lws_client_connect_via_info;
    decltype(&::lws_context_destroy) lws_context_destroy;
    decltype(&::lws_service) lws_service;
    decltype(&::lws_cancel_service) lws_cancel_service;
    decltype(&::lws_write) lws_write;
};

WebSocketLibrary s_library;
bool s_bLibraryLoaded = false;
std::once_flag s_libraryOnce;

bool loadLibrary()
{
    std::call_once(s_libraryOnce, [] {
        WebSocketLibrary& l = s_library;
        s_bLibraryLoaded = openAndBind("libwebsockets.so.17", "WebSocket connections", [&l](auto bind) {
            return bind("lws_get_context", l.lws_get_context) &&
                   bind("lws_context_user", l.lws_context_user) &&
                   bind("lws_set_log_level", l.lws_set_log_level) &&
                   bind("lws_callback_on_writable", l.lws_callback_on_writable) &&
                   bind("lws_is_first_fragment", l.lws_is_first_fragment) &&
                   bind("lws_frame_is_binary", l.lws_frame_is_binary) &&
                   bind("lws_is_final_fragment", l.lws_is_final_fragment) &&
                   bind("lws_remaining_packet_payload", l.lws_remaining_packet_payload) &&
                   bind("lws_close_reason", l.lws_close_reason) &&
                   bind("lws_create_context", l.lws_create_context) &&
                   bind("lws_client_connect_via_info", l.lws_client_connect_via_info) &&
                   bind("lws_context_destroy", l.lws_context_destroy) &&
                   bind("lws_service", l.lws_service) &&
                   bind("lws_cancel_service", l.lws_cancel_service) &&
                   bind("lws_write", l.lws_write);
        });
    });
    return s_bLibraryLoaded;
}

// Only called once a connection exists, which needed the library loaded.
const WebSocketLibrary& library()
{
    return s_library;
}

} // namespace

struct WebSocketTransport::Impl
{
    WebSocketTransportObserver* observer = nullptr;
    lws_context* context = nullptr;
    lws* connection = nullptr;
    std::vector<std::string> protocolNames;
    std::vector<lws_protocols> protocols;
    std::vector<unsigned char> frame; // reused for every write: room before and after the payload
    bool opened = false;
    bool ended = false;
    bool messageBinary = false;
    int abortStatus = 0; // closes at once after the current receive
    int closeStatus = 0; // the status of the closing handshake asked for
    bool closeRequested = false;
    bool closeSent = false;

    int onEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
};

namespace {

int socketCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
{
    lws_context* context = library().lws_get_context(wsi);
    auto* impl = context ? static_cast<WebSocketTransport::Impl*>(library().lws_context_user(context)) : nullptr;
    if (impl == nullptr)
        return 0;
    return impl->onEvent(wsi, reason, user, in, len);
}

void quietLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { library().lws_set_log_level(LLL_ERR, nullptr); });
}

} // namespace

int WebSocketTransport::Impl::onEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
{
    switch (reason) {
    case LWS_CALLBACK_OPENSSL_LOAD_EXTRA_CLIENT_VERIFY_CERTS:
        // `user` is the client's SSL_CTX here: the test authority, when there is one, joins
        // the system's store. Nothing here ever lowers the verification.
        if (user != nullptr)
            addTestTrustedAuthorities(sslContextCertificateStore(static_cast<SSL_CTX*>(user)));
        return 0;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        if (connection != nullptr && opened && !ended)
            library().lws_callback_on_writable(connection);
        return 0;
    default:
        break;
    }
    if (connection == nullptr || wsi != connection)
        return 0;
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        if (!opened && !ended) {
            ended = true;
            if (observer)
                observer->onTransportFailed();
        }
        connection = nullptr;
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        opened = true;
        library().lws_callback_on_writable(wsi);
        if (observer)
            observer->onTransportOpen();
        break;
    case LWS_CALLBACK_CLIENT_CLOSED:
        if (!ended) {
            ended = true;
            if (observer)
                observer->onTransportClosed();
        }
        break;
    case LWS_CALLBACK_WSI_DESTROY:
        if (!ended) {
            ended = true;
            if (observer) {
                if (opened)
                    observer->onTransportClosed();
                else
                    observer->onTransportFailed();
            }
        }
        connection = nullptr;
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        if (library().lws_is_first_fragment(wsi))
            messageBinary = library().lws_frame_is_binary(wsi) != 0;
        if (observer) {
            const bool last = library().lws_is_final_fragment(wsi) && library().lws_remaining_packet_payload(wsi) == 0;
            observer->onTransportReceive(static_cast<const unsigned char*>(in), len, messageBinary, last);
        }
        if (abortStatus != 0) {
            library().lws_close_reason(wsi, static_cast<lws_close_status>(abortStatus), nullptr, 0);
            return -1;
        }
        break;
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        // The answer to our Close ends the handshake: the connection closes without echoing it.
        // A Close the peer starts is echoed by the library.
        return closeSent ? -1 : 0;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        if (closeRequested) {
            // The library, asked to close, sends its Close frame and drops the connection at
            // once; the peer would see an abnormal closure. The Close goes out as a frame of
            // ours instead, and the connection stays until the peer's Close answers it.
            if (!closeSent) {
                unsigned char frame[LWS_PRE + 2];
                frame[LWS_PRE] = static_cast<unsigned char>((closeStatus >> 8) & 0xFF);
                frame[LWS_PRE + 1] = static_cast<unsigned char>(closeStatus & 0xFF);
                if (library().lws_write(wsi, frame + LWS_PRE, 2, static_cast<lws_write_protocol>(kWriteClose)) < 0)
                    return -1;
                closeSent = true;
            }
            return 0;
        }
        if (observer)
            observer->onTransportWritable();
        break;
    default:
        break;
    }
    return 0;
}

WebSocketTransport::WebSocketTransport(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

std::unique_ptr<WebSocketTransport> WebSocketTransport::connect(WebSocketTransportObserver* observer,
                                                                const Target& target)
{
    if (!loadLibrary())
        return nullptr;
    quietLibraryLog();
    auto impl = std::make_unique<Impl>();
    impl->observer = observer;
    impl->protocolNames = target.protocols;
    if (impl->protocolNames.empty())
        impl->protocolNames.push_back("default-protocol");
    for (const std::string& name : impl->protocolNames) {
        lws_protocols record;
        memset(&record, 0, sizeof(record));
        record.name = name.c_str();
        record.callback = socketCallback;
        record.rx_buffer_size = kServiceBufferSize;
        impl->protocols.push_back(record);
    }
    lws_protocols end;
    memset(&end, 0, sizeof(end));
    impl->protocols.push_back(end);

    lws_context_creation_info info;
    memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = impl->protocols.data();
    info.gid = -1;
    info.uid = -1;
    info.user = impl.get();
    // Only a secure connection sets up TLS: the client context reads the system's whole
    // certificate store, a cost a plain connection need not pay.
    info.options = target.secure ? LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT : 0;
    info.pt_serv_buf_size = kServiceBufferSize;
    impl->context = library().lws_create_context(&info);
    if (impl->context == nullptr)
        return nullptr;

    std::unique_ptr<WebSocketTransport> transport(new WebSocketTransport(std::move(impl)));
    Impl* self = transport->m_impl.get();

    std::string joined;
    for (const std::string& name : self->protocolNames)
        joined += (joined.empty() ? "" : ", ") + name;
    lws_client_connect_info connectInfo;
    memset(&connectInfo, 0, sizeof(connectInfo));
    connectInfo.context = self->context;
    connectInfo.address = target.host.c_str();
    connectInfo.port = target.port;
    connectInfo.ssl_connection = target.secure ? LCCSCF_USE_SSL : 0;
    connectInfo.path = target.path.c_str();
    connectInfo.host = target.host.c_str();
    connectInfo.origin = target.host.c_str();
    connectInfo.protocol = joined.c_str();
    connectInfo.ietf_version_or_minus_one = -1;
    connectInfo.pwsi = &self->connection;
    lws* made = library().lws_client_connect_via_info(&connectInfo);
    if (made == nullptr && !self->ended) {
        self->ended = true;
        self->connection = nullptr;
        observer->onTransportFailed();
    }
    return transport;
}

WebSocketTransport::~WebSocketTransport()
{
    // The owner has finished with the connection: what the teardown reports is not news.
    m_impl->observer = nullptr;
    library().lws_context_destroy(m_impl->context);
}

void WebSocketTransport::service()
{
    // 0 waits in poll() until the sockets, the library's timers or lws_cancel_service() need
    // attention: data is read as it arrives, never a chunk per fixed sleep.
    library().lws_service(m_impl->context, 0);
}

void WebSocketTransport::requestWrite()
{
    if (m_impl->connection != nullptr && m_impl->opened && !m_impl->ended)
        library().lws_callback_on_writable(m_impl->connection);
}

void WebSocketTransport::wake()
{
    library().lws_cancel_service(m_impl->context);
}

bool WebSocketTransport::write(const unsigned char* bytes, size_t length, WebSocketFrameKind kind, bool final)
{
    if (m_impl->connection == nullptr)
        return false;
    std::vector<unsigned char>& frame = m_impl->frame;
    frame.resize(LWS_PRE + length + LWS_PRE);
    if (length > 0)
        memcpy(frame.data() + LWS_PRE, bytes, length);
    const int initial = kind == WebSocketFrameKind::Text ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
    const int flags = lws_write_ws_flags(initial, kind != WebSocketFrameKind::Continuation, final);
    const int written = library().lws_write(m_impl->connection, frame.data() + LWS_PRE, length,
                                  static_cast<lws_write_protocol>(flags));
    return written >= static_cast<int>(length);
}

void WebSocketTransport::closeWithStatus(int status, const char*)
{
    m_impl->abortStatus = status;
}

bool WebSocketTransport::requestClose(int status)
{
    if (!isOpen())
        return false;
    m_impl->closeStatus = status;
    m_impl->closeRequested = true;
    library().lws_callback_on_writable(m_impl->connection);
    return true;
}

bool WebSocketTransport::isOpen() const
{
    return m_impl->connection != nullptr && m_impl->opened && !m_impl->ended;
}

} // namespace platform
} // namespace fennec
