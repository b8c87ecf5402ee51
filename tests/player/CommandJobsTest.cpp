// The README's two commands take a job count. tools/test.sh and tools/run-sample.sh are copied
// into a scratch repository and run with stand-ins for the build tools that only write down how
// they were called: JOBS (or every core without it) reaches the build and the tests, and a
// count that is not one stops the command before anything runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "player/PlayerProcess.h"
#include "support/TemporaryDirectory.h"

using fennec_test::PlayerRun;
using fennec_test::TemporaryDirectory;

namespace {

const char kCalls[] = "calls.txt";

class CommandJobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string tools = std::string(FENNEC_TEST_SOURCE_DIR) + "/../tools/";
        for (const char* script : { "test.sh", "run-sample.sh", "jobs.sh", "install-deps.sh" }) {
            repository.write(std::string("tools/") + script, TemporaryDirectory::read(tools + script));
        }
        const std::string record = "echo \"$(basename \"$0\") $*\" >> \"" + repository.path() + kCalls + "\"\n";
        // Every package is there; the machine has seven cores.
        tool("dpkg-query", record + "printf 'install ok installed'\n");
        tool("nproc", "echo 7\n");
        // The build makes its folder, and a player that writes down how it was started.
        tool("cmake", record + "while [ $# -gt 0 ]; do\n"
                               "  case \"$1\" in -B) mkdir -p \"$2\" ;;\n"
                               "    --build) mkdir -p \"$2/player\"; cp \"$0\" \"$2/player/fennec-player\" ;; esac\n"
                               "  shift\n"
                               "done\n");
        tool("ctest", record);
    }

    void tool(const std::string& name, const std::string& body)
    {
        const std::string path = repository.write("bin/" + name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    PlayerRun run(const std::string& command, const std::string& jobs)
    {
        std::vector<std::string> line = { "/bin/bash", repository.path() + "tools/" + command };
        if (command == "test.sh") {
            line.insert(line.end(), { "--no-asan", "--no-fuzz" });
        }
        return fennec_test::runProgram(
            line,
            { "PATH=" + repository.path() + "bin:/usr/bin:/bin", "JOBS=" + jobs, "FENNEC_PLAYER=", "DISPLAY=",
              "WAYLAND_DISPLAY=" });
    }

    std::string calls() const { return TemporaryDirectory::read(repository.path() + kCalls); }

    TemporaryDirectory repository;
};

TEST_F(CommandJobsTest, JobsReachTheBuildAndTheTests)
{
    const struct {
        const char* command;
        const char* jobs; // "" leaves JOBS unset
        std::vector<std::string> called;
    } rows[] = {
        { "test.sh", "2", { "cmake --build build -j 2\n", "ctest --output-on-failure -j 2 --timeout 300\n" } },
        { "test.sh", "", { "cmake --build build -j 7\n", "ctest --output-on-failure -j 7 --timeout 300\n" } },
        { "run-sample.sh", "3", { "cmake --build build -j 3 --target fennec-player\n", "fennec-player --headless" } },
        { "run-sample.sh", "", { "cmake --build build -j 7 --target fennec-player\n" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " JOBS=" + row.jobs);
        std::filesystem::remove(repository.path() + kCalls);
        const PlayerRun result = run(row.command, row.jobs);
        EXPECT_EQ(result.status, 0) << result.output;
        for (const std::string& call : row.called) {
            EXPECT_NE(calls().find(call), std::string::npos) << calls();
        }
    }
}

TEST_F(CommandJobsTest, ACountThatIsNoNumberOfJobsStopsBeforeAnythingRuns)
{
    for (const char* command : { "test.sh", "run-sample.sh" }) {
        for (const char* jobs : { "0", "two", "-1", "2 3" }) {
            SCOPED_TRACE(std::string(command) + " JOBS=" + jobs);
            std::filesystem::remove(repository.path() + kCalls);
            const PlayerRun result = run(command, jobs);
            EXPECT_EQ(result.status, 2) << result.output;
            EXPECT_NE(result.find(std::string("JOBS must be a number of jobs from 1, not '") + jobs + "'"),
                      std::string::npos)
                << result.output;
            EXPECT_EQ(calls(), "");
        }
    }
}

} // namespace
