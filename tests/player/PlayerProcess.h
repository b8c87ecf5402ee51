// Runs the real fennec-player as a child process on a game folder written by the test, and
// hands back its exit status and everything it printed (standard output and error).
#ifndef FENNEC_TESTS_PLAYER_PLAYERPROCESS_H
#define FENNEC_TESTS_PLAYER_PLAYERPROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TemporaryDirectory.h"

namespace fennec_test {

struct PlayerRun
{
    // The exit status, or -1 when the player died of a signal or had to be killed.
    int status = -1;
    int signal = 0;
    std::string output;

    // Index of the text in the output, std::string::npos when absent.
    size_t find(const std::string& text, size_t from = 0) const { return output.find(text, from); }
    bool has(const std::string& text) const { return find(text) != std::string::npos; }
};

// A game folder: a fresh temporary directory (optionally under a subfolder with an awkward
// name) with the writable directory beside it.
class GameFolder
{
public:
    explicit GameFolder(const std::string& folderName = "game");

    // The folder itself, ending in "/".
    const std::string& path() const { return m_path; }
    const std::string& writable() const { return m_writable; }
    const std::string& scratch() const { return m_root.path(); }

    void write(const std::string& relativePath, const std::string& bytes) const;
    std::string read(const std::string& pathInScratch) const;

private:
    TemporaryDirectory m_root;
    std::string m_path;
    std::string m_writable;
};

// Runs the player with the arguments (no shell in between) and waits at most the timeout.
// `environment` entries NAME=VALUE are added to the test's own; "NAME=" with nothing after
// the "=" removes NAME. `whileRunning` is called with the child's pid every 10 ms until it
// ends.
PlayerRun runPlayer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                    const std::function<void(pid_t, const std::string&)>& whileRunning = nullptr,
                    int timeoutSeconds = 60);

// The same for any program: command[0] is its absolute path, the rest its arguments.
PlayerRun runProgram(const std::vector<std::string>& command, const std::vector<std::string>& environment = {},
                     const std::function<void(pid_t, const std::string&)>& whileRunning = nullptr,
                     int timeoutSeconds = 60);

// The usual deterministic headless run of a folder: --headless --fixed-dt --frames N
// --writable <the folder's writable directory>, then the extra arguments, then the folder.
PlayerRun runGame(const GameFolder& game, int frames, const std::vector<std::string>& extra = {});

} // namespace fennec_test

#endif
