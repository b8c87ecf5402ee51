// The far end of a connection for readers that only take bytes from a socket: a listener on
// 127.0.0.1 (a port the system picks) whose thread answers each connection with the current
// run's bytes. It reads the request head first, so the client always sees the answer, then
// writes the answer and ends its side; the client's reader takes it from there.
#ifndef FENNEC_FUZZ_LOOPBACKPEER_H
#define FENNEC_FUZZ_LOOPBACKPEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace fennec {
namespace fuzz {

class LoopbackPeer
{
public:
    // Makes the answer from the request head ("" while the client sent nothing) and the
    // run's bytes.
    typedef std::function<std::string(const std::string& request, const std::string& input)> Responder;

    explicit LoopbackPeer(Responder responder) : m_responder(std::move(responder))
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listener, 16) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("fuzz: no listener on 127.0.0.1");
            std::abort();
        }
        m_port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    int port() const { return m_port; }

    // The bytes the next connection is answered with.
    void setInput(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_input.assign(reinterpret_cast<const char*>(data), size);
    }

private:
    void serve()
    {
        for (;;) {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            const std::string request = readHead(fd);
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                answer = m_responder(request, m_input);
            }
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            shutdown(fd, SHUT_WR);
            // Waits for the client to hang up, so the answer is never cut by a reset.
            char scratch[4096];
            pollfd entry = { fd, POLLIN, 0 };
            while (poll(&entry, 1, 2000) > 0 && recv(fd, scratch, sizeof(scratch), 0) > 0) {
            }
            close(fd);
        }
    }

    static std::string readHead(int fd)
    {
        std::string head;
        char buffer[4096];
        pollfd entry = { fd, POLLIN, 0 };
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && poll(&entry, 1, 2000) > 0) {
            const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            head.append(buffer, static_cast<size_t>(n));
        }
        return head;
    }

    Responder m_responder;
    int m_listener = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_input;
};

} // namespace fuzz
} // namespace fennec

#endif
