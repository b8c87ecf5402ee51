// A WebSocket server on 127.0.0.1 (or another loopback address) that writes the bytes a test
// gives it, for the client's behaviour against servers that break the protocol or the closing
// handshake, flood it or never read. It takes one connection, answers the opening handshake
// (with the proper accept value, or a test's own answer) and sends, in the same write,
// whatever the test put after the answer; a test's own conversation may follow on the raw
// socket; it then records every frame the client sends (unmasked, with its header as it came)
// until the client hangs up or the peer stops.
#ifndef FENNEC_TESTS_SUPPORT_NETWORK_RAWWEBSOCKETPEER_H
#define FENNEC_TESTS_SUPPORT_NETWORK_RAWWEBSOCKETPEER_H

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fennec_test {

class RawWebSocketPeer
{
public:
    enum class OnClose
    {
        HangUp, // close the connection at once
        Echo,   // answer a Close the client begins, with its status (after echoDelay); await the hang-up
        Ignore, // say nothing and keep the connection open
    };

    struct Script
    {
        // Sent in the same write as the handshake's answer.
        std::string afterAnswer;
        // Replaces the proper answer when not empty ("{accept}" stands for the accept value).
        std::string answer;
        OnClose onClose = OnClose::HangUp;
        // How long Echo holds its answer, reading nothing meanwhile.
        std::chrono::milliseconds echoDelay{ 0 };
        // Runs on the peer's thread the moment it finds the client hung up (before clientHungUp()
        // says so): what the client had done by then, it did before hanging up.
        std::function<void()> onHangUp;
        // The address listened on: "127.0.0.1", or "::1" for IPv6 (the constructor throws
        // when the machine has no such address).
        std::string address = "127.0.0.1";
        // The receive buffer of the peer's side, in bytes (0: the system's, which grows): a
        // small one fills soon when the peer does not read.
        int receiveBuffer = 0;
        // Runs on the peer's thread once the answer is out and before frames are recorded,
        // with the connected socket; it should return once `stopping` is set.
        std::function<void(int fd, const std::atomic<bool>& stopping)> afterOpen;
        // Instead of an answer: a status line, then header lines that never end, until the
        // client hangs up.
        bool endlessAnswer = false;
        // Runs on the peer's thread once the request has come, before the answer goes out: a
        // test holds the client in its connecting state for as long as this takes.
        std::function<void()> beforeAnswer;
    };

    using Clock = std::chrono::steady_clock;

    struct Frame
    {
        int opcode = 0;
        bool final = false;
        std::string payload;
        Clock::time_point at; // when the peer had read it whole
        // The frame's bytes before its payload as they came: the first two, the extended
        // length and the masking key.
        std::string header;
    };

    // A script that sends the bytes with its answer and answers a Close the client begins
    // (Echo), after the delay.
    static Script answeringCloses(const std::string& afterAnswer,
                                  std::chrono::milliseconds echoDelay = std::chrono::milliseconds(0));
    // A frame as a server sends it (unmasked): the first byte (FIN, opcode), the payload's
    // length in its shortest form, then the payload.
    static std::string serverFrame(unsigned char first, const std::string& payload);
    // Writes all the bytes to the socket (for a conversation of a test's own); false when the
    // client hung up.
    static bool sendAll(int fd, const std::string& bytes);

    explicit RawWebSocketPeer(const Script& script);
    ~RawWebSocketPeer();
    RawWebSocketPeer(const RawWebSocketPeer&) = delete;
    RawWebSocketPeer& operator=(const RawWebSocketPeer&) = delete;

    int port() const { return m_port; }
    std::string url() const;
    // The client's opening request, as it came.
    std::string request() const;
    std::vector<Frame> frames() const;
    int countFrames(int opcode) const;
    // The status of the client's first Close, 0 before one came (or one without a status).
    int closeStatus() const;
    bool clientHungUp() const { return m_hungUp.load(); }
    // When the closing handshake was over on the peer's side (a Close both sent, by Echo or
    // in the bytes sent, and received; an echo counts from just before it is written) and
    // when the client hung up; zero until then.
    Clock::time_point closeExchangedAt() const;
    Clock::time_point hungUpAt() const;

    // Closes the connection and waits for the peer's thread.
    void stop();

private:
    void serve();
    bool readRequest(int fd);
    void sendEndlessAnswer(int fd);
    void readFrames(int fd);

    Script m_script;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{ false };
    std::atomic<bool> m_hungUp{ false };
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::string m_request;
    std::vector<Frame> m_frames;
    bool m_closeSent = false; // the peer's own Close, in the bytes after the answer or an echo
    Clock::time_point m_closeExchangedAt;
    Clock::time_point m_hungUpAt;
};

} // namespace fennec_test

#endif
