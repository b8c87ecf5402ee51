// Child-process plumbing for the end-to-end tests of the player.
#include "player/PlayerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Starts a program with fork and execve, follows it by polling and returns its exit status and
// output. runGame fills in the usual options and calls runPlayer, which puts the player's path in
// front and calls runProgram, where the work is done. The child writes to a file rather than a
// pipe, so it cannot block on a reader, and the parent can read everything printed so far at each
// poll.
extern char** environ;

namespace fennec_test {

GameFolder::GameFolder(const std::string& folderName)
{
    m_path = m_root.path() + folderName + "/";
    m_writable = m_root.path() + "writable/";
    std::filesystem::create_directories(m_path);
    std::filesystem::create_directories(m_writable);
}

void GameFolder::write(const std::string& relativePath, const std::string& bytes) const
{
    const std::string full = m_path + relativePath;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream file(full, std::ios::binary);
    file << bytes;
}

// The path is relative to the scratch directory, not the game folder that write() uses; a file
// that cannot be opened reads as an empty string.
std::string GameFolder::read(const std::string& pathInScratch) const
{
    std::ifstream file(m_root.path() + pathInScratch, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Applies the changes in order to a copy of the test's environment. The compared name includes the
// "=", so "SSL_CERT_FILE=x" replaces SSL_CERT_FILE but leaves a variable whose name merely starts
// that way. The old entry goes first, so no name is left twice.
static std::vector<std::string> childEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        result.push_back(*entry);
    }
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('=') + 1);
        for (auto it = result.begin(); it != result.end();) {
            it = it->compare(0, name.size(), name) == 0 ? result.erase(it) : it + 1;
        }
        if (change.size() > name.size()) {
            result.push_back(change);
        }
    }
    return result;
}

static std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

PlayerRun runPlayer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    const std::function<void(pid_t, const std::string&)>& whileRunning, int timeoutSeconds)
{
    std::vector<std::string> command;
    command.push_back(FENNEC_PLAYER_PATH);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command, environment, whileRunning, timeoutSeconds);
}

PlayerRun runProgram(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                     const std::function<void(pid_t, const std::string&)>& whileRunning, int timeoutSeconds)
{
    TemporaryDirectory scratch;
    const std::string outputPath = scratch.path() + "output.txt";

    // execve takes pointers to mutable characters, hence the copy. argv and envp point into these
    // strings, so neither vector of strings may change afterwards. Both are built before fork,
    // leaving the child only system calls to make.
    std::vector<std::string> argvStrings = command;
    std::vector<char*> argv;
    for (std::string& word : argvStrings) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = childEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& entry : envStrings) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);

    PlayerRun run;
    const pid_t pid = fork();
    if (pid < 0) {
        run.output = "fork failed";
        return run;
    }
    if (pid == 0) {
        const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) {
            // _exit skips the exit handlers and stdio buffers copied from the test process, which
            // would otherwise run or be flushed a second time here.
            _exit(127);
        }
        // Both streams share one open file and its offset, so their output interleaves instead of
        // overwriting each other.
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child so that no zombie remains. Its status is not copied into
            // the result: a timeout shows as status -1 with signal 0, plus the note in the output.
            waitpid(pid, &status, 0);
            run.output = readFile(outputPath) + "\n[killed after " + std::to_string(timeoutSeconds) + " s]";
            return run;
        }
        if (whileRunning) {
            // The callback gets the whole output each time, not just the new part, so it must
            // remember what it has already acted on. It runs on this thread, and its time counts
            // towards the deadline.
            whileRunning(pid, readFile(outputPath));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.output = readFile(outputPath);
    if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

PlayerRun runGame(const GameFolder& game, int frames, const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments = { "--headless", "--fixed-dt", "--frames", std::to_string(frames),
                                           "--writable", game.writable() };
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(game.path());
    return runPlayer(arguments);
}

} // namespace fennec_test
