// Catches a reader that waits for ever on a named pipe, so that a test fails by its own check
// instead of hanging: while a PipeWatch lives, each step() of the watched work must come
// before another thread has read a small regular file `rounds` times over, work of the same
// kind that slows down alike on a busy machine. A step that does not come in time is taken
// for a reader stuck in one of the pipes, which are then opened for writing and closed again
// until the watch ends: a reader blocked in its open goes on, and reads the pipe's end.
#ifndef FENNEC_TESTS_SUPPORT_PIPEWATCH_H
#define FENNEC_TESTS_SUPPORT_PIPEWATCH_H

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform_linux/files/RegularFile.h"

namespace fennec_test {

class PipeWatch
{
public:
    // `control` is a path for the file the watcher reads, made here and removed afterwards.
    PipeWatch(std::vector<std::string> pipes, std::string control, int rounds = 20000)
        : m_pipes(std::move(pipes)), m_control(std::move(control)), m_rounds(rounds)
    {
        std::ofstream(m_control, std::ios::binary) << std::string(4096, 'c');
        m_watcher = std::thread([this] { watch(); });
    }

    ~PipeWatch()
    {
        m_stop.store(true);
        m_watcher.join();
        std::remove(m_control.c_str());
    }

    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    // The watched work went on.
    void step() { m_steps.fetch_add(1); }

    // Whether some step did not come in time: the work waited on a pipe.
    bool waited() const { return m_waited.load(); }

private:
    void watch()
    {
        unsigned long seen = m_steps.load();
        int rounds = 0;
        std::vector<char> bytes;
        while (!m_stop.load()) {
            fennec::platform::RegularFile file;
            file.open(m_control);
            file.readAll(1 << 20, &bytes);
            const unsigned long steps = m_steps.load();
            if (steps != seen) {
                seen = steps;
                rounds = 0;
            } else if (++rounds >= m_rounds) {
                m_waited.store(true);
                letWaitingReadersGo();
            }
        }
    }

    void letWaitingReadersGo()
    {
        for (const std::string& pipe : m_pipes) {
            // Opens only when a reader has the pipe open, or waits in its open.
            const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                close(writer);
            }
        }
    }

    const std::vector<std::string> m_pipes;
    const std::string m_control;
    const int m_rounds;
    std::atomic<unsigned long> m_steps{ 0 };
    std::atomic<bool> m_stop{ false };
    std::atomic<bool> m_waited{ false };
    std::thread m_watcher;
};

} // namespace fennec_test

#endif
