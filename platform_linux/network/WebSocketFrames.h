// The WebSocket wire format as a client speaks it: the reader of a server's frames, which
// gathers messages and refuses every frame the protocol forbids (with the status to close
// with: 1002 for a broken rule, 1007 for text that is not UTF-8, 1009 for a message above
// the size limit, judged from the frame's header before its payload is taken), and the
// writer of the client's own masked frames.
#ifndef PLATFORM_LINUX_NETWORK_WEBSOCKETFRAMES_H
#define PLATFORM_LINUX_NETWORK_WEBSOCKETFRAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fennec {
namespace platform {

enum WebSocketOpcode
{
    kOpcodeContinuation = 0x0,
    kOpcodeText = 0x1,
    kOpcodeBinary = 0x2,
    kOpcodeClose = 0x8,
    kOpcodePing = 0x9,
    kOpcodePong = 0xA,
};

enum WebSocketCloseStatus
{
    kCloseNormal = 1000,
    kCloseProtocolError = 1002,
    kCloseInvalidPayload = 1007,
    kCloseMessageTooBig = 1009,
};

// Checks UTF-8 as it arrives in pieces: overlong forms, surrogates and code points past
// U+10FFFF are refused as soon as their first wrong byte is seen.
class Utf8Validator
{
public:
    // False once the bytes so far can not be the start of valid UTF-8.
    bool feed(const unsigned char* bytes, size_t length);
    // True when no sequence is left open.
    bool complete() const { return m_needed == 0; }
    void reset();

private:
    int m_needed = 0;
    unsigned char m_lower = 0x80;
    unsigned char m_upper = 0xBF;
};

// How many bytes from the start are whole UTF-8 characters: the length when all of them are,
// else the offset of the first character that is wrong or cut short.
size_t validUtf8Length(const unsigned char* bytes, size_t length);

// The start of a text from a URL, a script or a server, fit for one log line: control bytes
// written as \r, \n, \t or \xNN, so that it can neither break the line nor hide what it holds.
std::string printableText(const std::string& text, size_t limit = 120);

class WebSocketFrameReader
{
public:
    struct Event
    {
        enum Kind
        {
            kNone,
            kMessage,   // payload, binary
            kPing,      // payload
            kPong,
            kClose,     // status (0 when the Close carried none), payload: its reason
            kViolation, // status to close with, violation: what the server did
        };
        Kind kind = kNone;
        bool binary = false;
        int status = 0;
        std::vector<unsigned char> payload;
        std::string violation;
    };

    explicit WebSocketFrameReader(size_t maxMessageSize);

    // Reads frames from the bytes until one event is complete or the bytes run out; returns
    // how many bytes it used. After a violation it reads nothing more.
    size_t read(const unsigned char* bytes, size_t length, Event* event);

private:
    bool takeHeader(Event* event);
    void endFrame(Event* event);
    bool refuse(Event* event, int status, const std::string& violation);

    size_t m_maxMessageSize;
    unsigned char m_header[14];
    size_t m_headerLength = 0;
    size_t m_headerNeeded = 2;
    bool m_inPayload = false;
    bool m_final = false;
    int m_opcode = 0;
    uint64_t m_remaining = 0;
    bool m_messageOpen = false; // a fragmented message waits for its continuations
    bool m_messageBinary = false;
    std::vector<unsigned char> m_message;
    std::vector<unsigned char> m_control;
    Utf8Validator m_utf8;
    bool m_failed = false;
};

// Appends one client frame, its payload masked with the key, to `out`.
void appendClientFrame(std::vector<unsigned char>& out, int opcode, bool final, const unsigned char* payload,
                       size_t length, const unsigned char mask[4]);

} // namespace platform
} // namespace fennec

#endif
