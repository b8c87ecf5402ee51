// Makes sure a stop signal ends the process. The first SIGINT, SIGTERM or SIGHUP asks the running
// script to stop and the frame loop to end the director; a script that never returns to the
// interpreter (a loop LuaJIT compiled) or a native loop that calls handler after handler would
// keep the frame from ending, so a watchdog thread ends the process once the grace period has
// passed without the session finishing. A second signal means "stop now": the watchdog ends the
// process at once, without the rest of the shutdown. Every end a signal asked for exits with
// status 0, as an end the user chose.
#ifndef PLATFORM_LINUX_PLAYER_STOPWATCHDOG_H
#define PLATFORM_LINUX_PLAYER_STOPWATCHDOG_H

#include <thread>

namespace fennec {
namespace player {

class StopWatchdog
{
public:
    // Starts the watchdog; `onSignal` runs inside the signal handler and must be
    // async-signal-safe.
    StopWatchdog(int graceMilliseconds, void (*onSignal)(int));
    // The session is over: the watchdog stands down and the default actions come back.
    ~StopWatchdog();

    StopWatchdog(const StopWatchdog&) = delete;
    StopWatchdog& operator=(const StopWatchdog&) = delete;

    // The signal that arrived first, or 0; read between frames.
    static int pendingSignal();
    // The frame loop has taken the signal and is ending the director: the watchdog allows
    // the shutdown a longer grace.
    static void acknowledgeSignal();

private:
    void watch();

    int m_nGraceMilliseconds;
    int m_pipe[2] = {-1, -1};
    std::thread m_thread;
};

// A write past the file-size limit (`ulimit -f`, as a launcher or a sandbox may set it) fails
// with EFBIG, and the save says so and returns false, rather than SIGXFSZ ending the process
// inside it. For the whole process, from its start.
void ignoreFileSizeSignal();

} // namespace player
} // namespace fennec

#endif
