// The README's two commands take a job count. tools/test.sh and tools/run-sample.sh are copied
// into a scratch repository and run with stand-ins for the build tools that only write down how
// they were called: JOBS (or every core without it) reaches the build and the tests, and a
// count that is not one stops the command before anything runs. The fuzz stage runs the real
// tools/fuzz.sh on stand-in fuzzers that the stand-in build leaves, each of which writes down
// the most fuzzers it saw running at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <sstream>
#include <utility>

#include "player/PlayerProcess.h"
#include "support/TemporaryDirectory.h"

using fennec_test::PlayerRun;
using fennec_test::TemporaryDirectory;

namespace {

const char kCalls[] = "calls.txt";
const char kFuzzers[] = "fuzzers.txt";

// A scratch repository holding the commands and the stand-ins, on the stand-ins' PATH.
class ScratchRepository
{
public:
    // The fuzz build leaves the planted target and a target for each of the readers.
    explicit ScratchRepository(const std::string& readers = "base64 images plist")
    {
        const std::string tools = std::string(FENNEC_TEST_SOURCE_DIR) + "/../tools/";
        for (const char* script : { "test.sh", "run-sample.sh", "jobs.sh", "install-deps.sh", "fuzz.sh" }) {
            const std::string path =
                root.write(std::string("tools/") + script, TemporaryDirectory::read(tools + script));
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        const std::string record = "echo \"${0##*/} $*\" >> \"" + root.path() + kCalls + "\"\n";
        // Every package is there; the machine has seven cores.
        tool("dpkg-query", record + "printf 'install ok installed'\n");
        tool("nproc", "echo 7\n");
        // The build makes its folder, a player that writes down how it was started and the fuzz
        // targets.
        tool("cmake", record + "while [ $# -gt 0 ]; do\n"
                               "  case \"$1\" in -B) mkdir -p \"$2\" ;;\n"
                               "    --build) built=$2; mkdir -p \"$2/player\"; cp \"$0\" \"$2/player/fennec-player\" ;;\n"
                               "    --target) target=$2 ;; esac\n"
                               "  shift\n"
                               "done\n"
                               "if [ \"$target\" = fuzz_all ]; then\n"
                               "  mkdir -p \"$built/fuzz\"\n"
                               "  for name in planted_oob " + readers + "; do\n"
                               "    cp \"$(dirname \"$0\")/fuzzer\" \"$built/fuzz/fuzz_$name\"\n"
                               "  done\n"
                               "fi\n");
        tool("ctest", record);
        // What fuzz.sh reads of libFuzzer's report. The planted target reports its overflow; the
        // others run the executions asked for. A fuzzer run for a time stays a second, long enough
        // for one started beside it to show, or, once it has seen one, a moment more for a third.
        const std::string running = root.path() + "running";
        tool("fuzzer", "case \"$0\" in *fuzz_planted_oob) echo 'ERROR: AddressSanitizer: heap-buffer-overflow'; exit 1 ;; esac\n"
                       "runs=0 timed=0\n"
                       "for arg in \"$@\"; do\n"
                       "  case \"$arg\" in -runs=*) runs=${arg#-runs=} ;; -max_total_time=*) timed=1 ;; esac\n"
                       "done\n"
                       "if [ $timed = 1 ]; then\n"
                       "  mkdir -p \"" + running + "\"; : > \"" + running + "/$$\"\n"
                       "  most=1 left=20\n"
                       "  while [ $left -gt 0 ]; do\n"
                       "    set -- \"" + running + "\"/*\n"
                       "    [ $# -gt $most ] && most=$#\n"
                       "    [ $most -gt 1 ] && [ $left -gt 4 ] && left=4\n"
                       "    sleep 0.05; left=$((left - 1))\n"
                       "  done\n"
                       "  rm \"" + running + "/$$\"\n"
                       "  echo \"${0##*/} $most\" >> \"" + root.path() + kFuzzers + "\"\n"
                       "fi\n"
                       "echo \"#$runs DONE cov: 1 ft: 1\"\n"
                       "echo \"stat::number_of_executed_units: $runs\"\n");
    }

    // test.sh runs without its ASan and fuzz stages unless the arguments are given.
    PlayerRun run(const std::string& command, const std::string& jobs,
                  const std::vector<std::string>& arguments = { "--no-asan", "--no-fuzz" })
    {
        std::vector<std::string> line = { "/bin/bash", root.path() + "tools/" + command };
        if (command == "test.sh") {
            line.insert(line.end(), arguments.begin(), arguments.end());
        }
        return fennec_test::runProgram(
            line,
            { "PATH=" + root.path() + "bin:/usr/bin:/bin", "JOBS=" + jobs, "FENNEC_PLAYER=", "DISPLAY=",
              "WAYLAND_DISPLAY=" });
    }

    std::string calls() const { return TemporaryDirectory::read(root.path() + kCalls); }

    // The most fuzzers run for a time that one of them saw running at once, and how many ran.
    std::pair<int, int> fuzzersAtOnce() const
    {
        std::istringstream fuzzers(TemporaryDirectory::read(root.path() + kFuzzers));
        std::string name;
        int atOnce = 0;
        int most = 0;
        int ran = 0;
        while (fuzzers >> name >> atOnce) {
            most = std::max(most, atOnce);
            ++ran;
        }
        return { most, ran };
    }

    const std::string& path() const { return root.path(); }

private:
    void tool(const std::string& name, const std::string& body)
    {
        const std::string path = root.write("bin/" + name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    TemporaryDirectory root;
};

class CommandJobsTest : public ::testing::Test
{
protected:
    PlayerRun run(const std::string& command, const std::string& jobs) { return repository.run(command, jobs); }
    std::string calls() const { return repository.calls(); }

    ScratchRepository repository;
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

TEST(CommandFuzzJobsTest, FuzzersRunAtMostTwoAtOnceAndOneWithOneJob)
{
    const struct {
        const char* jobs; // "" leaves JOBS unset: seven cores
        const char* build;
        int atOnce;
        int readers;
    } rows[] = {
        { "1", "cmake --build build-fuzz -j 1 --target fuzz_all\n", 1, 2 },
        { "2", "cmake --build build-fuzz -j 2 --target fuzz_all\n", 2, 2 },
        { "", "cmake --build build-fuzz -j 7 --target fuzz_all\n", 2, 3 },
    };
    // The fuzzers mostly wait for each other: the rows run side by side, each in its repository.
    ScratchRepository repositories[3] = { ScratchRepository("base64 images"), ScratchRepository("base64 images"),
                                          ScratchRepository("base64 images plist") };
    std::vector<std::future<PlayerRun>> runs;
    for (size_t i = 0; i < 3; ++i) {
        runs.push_back(std::async(std::launch::async, [&repositories, &rows, i] {
            return repositories[i].run("test.sh", rows[i].jobs, { "--no-asan" });
        }));
    }
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::string("JOBS=") + rows[i].jobs);
        const PlayerRun result = runs[i].get();
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(repositories[i].calls().find(rows[i].build), std::string::npos) << repositories[i].calls();
        EXPECT_EQ(repositories[i].fuzzersAtOnce(), std::make_pair(rows[i].atOnce, rows[i].readers)) << result.output;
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
