// The real player and the signals a desktop sends it: each stop signal ends the game with its
// pending defaults written, and a write past the file-size limit fails as a write, not as the
// end of the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform_linux/plist/UserDefaultsStore.h"
#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runPlayer;

namespace {

class PlayerStopSignalsTest : public ::testing::TestWithParam<int>
{
};

// A closed terminal (SIGHUP) ends the game as Ctrl-C and SIGTERM do: the director ends and the
// defaults the game set without a flush are written.
TEST_P(PlayerStopSignalsTest, EndTheGameWithItsPendingDefaultsWritten)
{
    const int signal = GetParam();
    GameFolder game;
    game.write("scripts/main.lua", "CCUserDefault:sharedUserDefault():setIntegerForKey('score', 77)\n"
                                   "CCDirector:sharedDirector():runWithScene(CCScene:create())\n"
                                   "print('CHECK running')\n");
    bool sent = false;
    const PlayerRun run = runPlayer({"--headless", "--writable", game.writable(), game.path()}, {},
                                    [&](pid_t pid, const std::string& output) {
                                        if (!sent && output.find("CHECK running") != std::string::npos) {
                                            kill(pid, signal);
                                            sent = true;
                                        }
                                    });
    EXPECT_TRUE(sent);
    EXPECT_EQ(0, run.signal) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_TRUE(run.has("signal " + std::to_string(signal) + ": ending the director")) << run.output;
    fennec::platform::UserDefaultsStore saved(game.writable() + "UserDefaults.plist");
    EXPECT_EQ(77, saved.intValue("score"));
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayerStopSignalsTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Sigint" : info.param == SIGTERM ? "Sigterm" : "Sighup");
                         });

// Runs the player under a file-size limit, its signals at their defaults as a launcher would
// leave them; its output goes through a pipe, which the limit does not reach.
PlayerRun runUnderFileSizeLimit(const std::vector<std::string>& arguments, rlim_t bytes)
{
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), FENNEC_PLAYER_PATH);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    PlayerRun run;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        return run;
    }
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit = {bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    for (;;) {
        pollfd readable = {output[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            run.output += "\n[killed after 60 s]";
            break;
        }
        if (poll(&readable, 1, 100) <= 0) {
            continue;
        }
        const ssize_t got = read(output[0], buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<size_t>(got));
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

// Under `ulimit -f`, a save past the limit returns false with its line and the game goes on.
TEST(PlayerFileSizeLimitTest, ASavePastTheLimitFailsWithItsLineAndTheGameGoesOn)
{
    GameFolder game;
    game.write("scripts/main.lua", R"lua(
local dict = CCDictionary:create()
dict:setObject(CCString:create(string.rep("x", 200000)), "big")
local path = CCFileUtils:sharedFileUtils():getWritablePath() .. "big.plist"
print("CHECK written=" .. tostring(dict:writeToFile(path)))
CCDirector:sharedDirector():runWithScene(CCScene:create())
)lua");
    const PlayerRun run = runUnderFileSizeLimit(
        {"--headless", "--fixed-dt", "--frames", "2", "--writable", game.writable(), game.path()}, 64 * 1024);
    EXPECT_EQ(0, run.signal) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_TRUE(run.has("CHECK written=false")) << run.output;
    EXPECT_TRUE(run.has("fennec: cannot write " + game.writable() + "big.plist: File too large")) << run.output;
    EXPECT_FALSE(std::filesystem::exists(game.writable() + "big.plist"));
}

} // namespace
