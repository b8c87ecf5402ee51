// The stop-signal watchdog of the player's session.
#include "platform_linux/player/StopWatchdog.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/CCCommon.h"

namespace fennec {
namespace player {

namespace {

volatile std::sig_atomic_t s_nPendingSignal = 0;
// Stop signals seen since the watchdog started.
volatile std::sig_atomic_t s_nSignalsSeen = 0;
// The write end of the running watchdog's pipe, -1 when none runs.
volatile std::sig_atomic_t s_nWakeFd = -1;
void (*s_pOnSignal)(int) = nullptr;

// A closed terminal or a logout (SIGHUP) ends the game as the user's stop does, pending saves
// written.
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

const char kSignalled = 's';
const char kHonoured = 'h';
const char kStopNow = 'n';
const char kStandDown = 'q';
// Once the frame loop has taken the signal, the director's end and the game's exit handlers
// get this long before the watchdog ends the process after all.
const int kShutdownGraceMilliseconds = 10000;

// The first signal asks the game to stop; a second one, whatever the game is doing by then,
// has the watchdog end the process (at once here when no watchdog runs).
void onStopSignal(int signal)
{
    const int savedErrno = errno;
    const bool first = s_nSignalsSeen == 0;
    s_nSignalsSeen = s_nSignalsSeen + 1;
    const int fd = s_nWakeFd;
    if (first) {
        s_nPendingSignal = signal;
        if (s_pOnSignal != nullptr) {
            s_pOnSignal(signal);
        }
    } else if (fd < 0) {
        _exit(0);
    }
    if (fd >= 0) {
        ssize_t ignored = write(fd, first ? &kSignalled : &kStopNow, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

// Waits for one byte; false when `timeoutMilliseconds` (-1: none) passed first.
bool readByte(int fd, int timeoutMilliseconds, char& byte)
{
    for (;;) {
        pollfd waiting = {fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, timeoutMilliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t got = read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got == 1;
    }
}

} // namespace

StopWatchdog::StopWatchdog(int graceMilliseconds, void (*onSignal)(int))
: m_nGraceMilliseconds(graceMilliseconds)
{
    s_nPendingSignal = 0;
    s_nSignalsSeen = 0;
    s_pOnSignal = onSignal;
    if (pipe2(m_pipe, O_CLOEXEC) == 0) {
        s_nWakeFd = m_pipe[1];
        m_thread = std::thread([this] { watch(); });
    } else {
        CCLog("fennec: no stop watchdog (%s): a script that never returns needs a second signal",
              std::strerror(errno));
    }
    for (int signal : kStopSignals) {
        std::signal(signal, onStopSignal);
    }
}

StopWatchdog::~StopWatchdog()
{
    for (int signal : kStopSignals) {
        std::signal(signal, SIG_DFL);
    }
    s_nWakeFd = -1;
    if (m_thread.joinable()) {
        ssize_t ignored = write(m_pipe[1], &kStandDown, 1);
        (void)ignored;
        m_thread.join();
    }
    for (int fd : m_pipe) {
        if (fd >= 0) {
            close(fd);
        }
    }
    s_pOnSignal = nullptr;
}

int StopWatchdog::pendingSignal()
{
    return s_nPendingSignal;
}

void StopWatchdog::acknowledgeSignal()
{
    s_nPendingSignal = 0;
    const int fd = s_nWakeFd;
    if (fd >= 0) {
        ssize_t ignored = write(fd, &kHonoured, 1);
        (void)ignored;
    }
}

void StopWatchdog::watch()
{
    char byte = 0;
    if (!readByte(m_pipe[0], -1, byte) || byte == kStandDown) {
        return;
    }
    int grace = m_nGraceMilliseconds;
    while (readByte(m_pipe[0], grace, byte)) {
        if (byte == kStandDown) {
            return;
        }
        if (byte == kHonoured) {
            grace = kShutdownGraceMilliseconds;
        }
        if (byte == kStopNow) {
            CCLog("fennec: a second signal: ending the process now");
            std::fflush(nullptr);
            _exit(0);
        }
    }
    // The session did not finish in time: a script or a native loop is still running. Files
    // are written through a temporary file and a rename, so ending here leaves none half-written.
    CCLog("fennec: the game did not stop within %d ms of the signal; ending the process", grace);
    std::fflush(nullptr);
    _exit(0);
}

void ignoreFileSizeSignal()
{
    // A handler that does nothing rather than SIG_IGN: a program the game starts gets the
    // default action back, as it expects.
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace player
} // namespace fennec
