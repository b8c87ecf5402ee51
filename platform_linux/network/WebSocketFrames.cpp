/*
 * Turns a server's byte stream into whole messages, pings, pongs, Closes or a violation, and
 * writes the masked frames sent back. read() may be fed pieces cut anywhere: it collects a header,
 * takeHeader() judges it, payload bytes go to the message or to the separate control buffer, and
 * endFrame() turns a finished frame into an event. A call stops at one event, so the caller
 * repeats it with the bytes left over. Text passes through a Utf8Validator whose state outlives a
 * frame, because a character may be split between fragments. A violation stops the reader for
 * good.
 */
#include "platform_linux/network/WebSocketFrames.h"

#include <cstdio>

namespace fennec {
namespace platform {

namespace {

// Statuses an endpoint may put in a Close frame: the defined ones that are not reserved for
// reporting (1004 to 1006, 1015), and the ranges left to libraries and applications.
bool isSendableStatus(int status)
{
    return (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1014) ||
           (status >= 3000 && status <= 4999);
}

// Called once takeHeader() has admitted the opcode as a control one, so the default case is a
// pong.
const char* controlName(int opcode)
{
    switch (opcode) {
    case kOpcodeClose:
        return "Close";
    case kOpcodePing:
        return "ping";
    default:
        return "pong";
    }
}

// The format must hold exactly one conversion for an unsigned long long; text past 159 characters
// is cut by snprintf.
std::string formatted(const char* format, unsigned long long value)
{
    char text[160];
    snprintf(text, sizeof(text), format, value);
    return text;
}

} // namespace

// m_needed counts the continuation bytes still due, and m_lower and m_upper bound the next one. E2
// 82 AC sets m_needed to 2, then 1, then 0, even when split over calls. A refusal is not
// remembered, so a caller must stop or reset() after false.
bool Utf8Validator::feed(const unsigned char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        if (m_needed == 0) {
            if (byte < 0x80)
                continue;
            // C0 and C1 would start overlong two-byte forms of ASCII, so lead bytes begin at C2.
            if (byte >= 0xC2 && byte <= 0xDF) {
                m_needed = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                m_needed = 2;
                if (byte == 0xE0)
                    m_lower = 0xA0; // no overlong three-byte forms
                else if (byte == 0xED)
                    m_upper = 0x9F; // no surrogates
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                m_needed = 3;
                if (byte == 0xF0)
                    m_lower = 0x90; // no overlong four-byte forms
                else if (byte == 0xF4)
                    m_upper = 0x8F; // nothing past U+10FFFF
            } else {
                return false;
            }
            continue;
        }
        if (byte < m_lower || byte > m_upper)
            return false;
        // The narrowed bounds apply to the first continuation byte alone: ED A0 is refused, but in
        // ED 9F BF the last byte is judged by 80 to BF again.
        m_lower = 0x80;
        m_upper = 0xBF;
        --m_needed;
    }
    return true;
}

void Utf8Validator::reset()
{
    m_needed = 0;
    m_lower = 0x80;
    m_upper = 0xBF;
}

// Feeding one byte at a time shows where a character ends: for "a" followed by E2 82 the result is
// 1, as the second character is not completed.
size_t validUtf8Length(const unsigned char* bytes, size_t length)
{
    Utf8Validator validator;
    size_t characterStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!validator.feed(bytes + i, 1))
            return characterStart;
        if (validator.complete())
            characterStart = i + 1;
    }
    return characterStart;
}

// The limit counts bytes before escaping, so 120 control bytes may give up to 480 characters.
// Bytes from 0x80 up pass unchanged.
std::string printableText(const std::string& text, size_t limit)
{
    std::string shown;
    for (const char c : text.substr(0, limit)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\r')
            shown += "\\r";
        else if (byte == '\n')
            shown += "\\n";
        else if (byte == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            shown += formatted("\\x%02llX", byte);
        else
            shown += c;
    }
    return shown;
}

WebSocketFrameReader::WebSocketFrameReader(size_t maxMessageSize) : m_maxMessageSize(maxMessageSize) {}

size_t WebSocketFrameReader::read(const unsigned char* bytes, size_t length, Event* event)
{
    event->kind = Event::kNone;
    size_t used = 0;
    while (!m_failed && event->kind == Event::kNone) {
        if (!m_inPayload) {
            while (m_headerLength < m_headerNeeded && used < length) {
                m_header[m_headerLength++] = bytes[used++];
                if (m_headerLength == 2) {
                    const unsigned char size = m_header[1] & 0x7F;
                    // The second byte decides the header's full length: 0x05 needs 2 bytes, 0x7E
                    // needs 4, 0x7F needs 10, and a mask key adds 4, so the most is 14, the size
                    // of m_header.
                    m_headerNeeded = 2 + (size == 126 ? 2 : size == 127 ? 8 : 0) + ((m_header[1] & 0x80) ? 4 : 0);
                }
            }
            if (m_headerLength < m_headerNeeded || !takeHeader(event))
                break;
            m_inPayload = true;
            // An empty frame has to end here; the payload branch below breaks off when there is
            // nothing to take and would leave it open.
            if (m_remaining == 0)
                endFrame(event);
            continue;
        }
        const size_t available = length - used;
        const size_t take = m_remaining < available ? static_cast<size_t>(m_remaining) : available;
        if (take == 0)
            break;
        const unsigned char* chunk = bytes + used;
        if (m_opcode & 0x8) {
            m_control.insert(m_control.end(), chunk, chunk + take);
        } else {
            if (!m_messageBinary && !m_utf8.feed(chunk, take)) {
                refuse(event, kCloseInvalidPayload, "a text message that is not UTF-8");
                break;
            }
            m_message.insert(m_message.end(), chunk, chunk + take);
        }
        used += take;
        m_remaining -= take;
        if (m_remaining == 0)
            endFrame(event);
    }
    return used;
}

bool WebSocketFrameReader::refuse(Event* event, int status, const std::string& violation)
{
    m_failed = true;
    event->kind = Event::kViolation;
    event->status = status;
    event->violation = violation;
    return false;
}

bool WebSocketFrameReader::takeHeader(Event* event)
{
    const unsigned char first = m_header[0];
    const unsigned char second = m_header[1];
    m_final = (first & 0x80) != 0;
    m_opcode = first & 0x0F;
    if (first & 0x70)
        return refuse(event, kCloseProtocolError, formatted("a frame with reserved bits set (0x%02llX)", first & 0x70));
    switch (m_opcode) {
    case kOpcodeContinuation:
    case kOpcodeText:
    case kOpcodeBinary:
    case kOpcodeClose:
    case kOpcodePing:
    case kOpcodePong:
        break;
    default:
        return refuse(event, kCloseProtocolError, formatted("a frame of the reserved opcode 0x%llX", m_opcode));
    }
    if (second & 0x80)
        return refuse(event, kCloseProtocolError, "a masked frame (a server's frames are never masked)");
    uint64_t size = second & 0x7F;
    if (size == 126) {
        size = (uint64_t(m_header[2]) << 8) | m_header[3];
    } else if (size == 127) {
        size = 0;
        for (int i = 2; i < 10; ++i)
            size = (size << 8) | m_header[i];
        if (size >> 63)
            return refuse(event, kCloseProtocolError, "a frame length with its most significant bit set");
    }
    // Control frames may come between a message's fragments, so they have their own buffer and
    // leave m_messageOpen, m_messageBinary, m_message and m_utf8 alone.
    const bool control = (m_opcode & 0x8) != 0;
    if (control) {
        if (!m_final)
            return refuse(event, kCloseProtocolError, std::string("a fragmented ") + controlName(m_opcode) + " frame");
        if (size > 125)
            return refuse(event, kCloseProtocolError,
                          std::string("a ") + controlName(m_opcode) +
                              formatted(" frame of %llu bytes (control frames carry at most 125)", size));
        m_control.clear();
    } else if (m_opcode == kOpcodeContinuation) {
        if (!m_messageOpen)
            return refuse(event, kCloseProtocolError, "a continuation frame with no message to continue");
    } else {
        if (m_messageOpen)
            return refuse(event, kCloseProtocolError, "a new message before the last one ended");
        m_messageOpen = true;
        // Continuation frames do not pass here, so they keep the type of the message's first
        // frame.
        m_messageBinary = m_opcode == kOpcodeBinary;
        m_message.clear();
        m_utf8.reset();
    }
    // Judged on the length the header announces: a message past the limit is refused before
    // any of it is kept.
    if (!control && size > m_maxMessageSize - m_message.size())
        return refuse(event, kCloseMessageTooBig,
                      formatted("a message larger than %llu bytes", static_cast<unsigned long long>(m_maxMessageSize)));
    // The data frames accepted so far never add up to more than the limit, so the subtraction
    // above can not wrap. With a limit of 1000 and 600 bytes gathered, a continuation of 400 is
    // taken and one of 401 refused.
    m_remaining = size;
    return true;
}

void WebSocketFrameReader::endFrame(Event* event)
{
    m_inPayload = false;
    m_headerLength = 0;
    m_headerNeeded = 2;
    switch (m_opcode) {
    case kOpcodePing:
        event->kind = Event::kPing;
        event->payload = m_control;
        return;
    case kOpcodePong:
        event->kind = Event::kPong;
        return;
    case kOpcodeClose: {
        const size_t size = m_control.size();
        if (size == 1) {
            refuse(event, kCloseProtocolError, "a Close frame with a 1-byte payload");
            return;
        }
        event->kind = Event::kClose;
        event->status = 0;
        event->payload.clear();
        if (size == 0)
            return;
        const int status = (m_control[0] << 8) | m_control[1];
        if (!isSendableStatus(status)) {
            refuse(event, kCloseProtocolError, formatted("a Close frame with the status %llu, which may not be sent",
                                                         static_cast<unsigned long long>(status)));
            return;
        }
        Utf8Validator reason;
        if (!reason.feed(m_control.data() + 2, size - 2) || !reason.complete()) {
            refuse(event, kCloseInvalidPayload, "a Close reason that is not UTF-8");
            return;
        }
        event->status = status;
        event->payload.assign(m_control.begin() + 2, m_control.end());
        return;
    }
    default:
        break;
    }
    // With kind still kNone, read() goes on to the next frame.
    if (!m_final)
        return;
    // Asked at the final frame alone: an earlier fragment may end in the middle of a character.
    if (!m_messageBinary && !m_utf8.complete()) {
        refuse(event, kCloseInvalidPayload, "a text message that is not UTF-8");
        return;
    }
    event->kind = Event::kMessage;
    event->binary = m_messageBinary;
    // The swap hands the bytes over without copying; m_message receives the event's old payload,
    // which the clear drops.
    event->payload.swap(m_message);
    m_message.clear();
    m_messageOpen = false;
}

// The shortest length form is used: 5 bytes give 0x85, 300 give FE 01 2C, and 70000 give FF
// followed by the length in eight bytes. The payload must not lie inside `out`, since growing it
// may move its storage; for length 0 the payload is not read.
void appendClientFrame(std::vector<unsigned char>& out, int opcode, bool final, const unsigned char* payload,
                       size_t length, const unsigned char mask[4])
{
    out.push_back(static_cast<unsigned char>((final ? 0x80 : 0x00) | (opcode & 0x0F)));
    if (length < 126) {
        out.push_back(static_cast<unsigned char>(0x80 | length));
    } else if (length <= 0xFFFF) {
        out.push_back(0x80 | 126);
        out.push_back(static_cast<unsigned char>(length >> 8));
        out.push_back(static_cast<unsigned char>(length));
    } else {
        out.push_back(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<unsigned char>(static_cast<uint64_t>(length) >> shift));
    }
    out.insert(out.end(), mask, mask + 4);
    const size_t start = out.size();
    out.resize(start + length);
    unsigned char* masked = out.data() + start;
    for (size_t i = 0; i < length; ++i)
        masked[i] = payload[i] ^ mask[i & 3];
}

} // namespace platform
} // namespace fennec
