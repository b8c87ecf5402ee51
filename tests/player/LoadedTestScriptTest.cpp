// tools/loaded-test.sh runs a build folder's tests three times with every core busy and fails
// when any of the runs failed. Here it runs on a scratch build folder whose tests pass, fail,
// or fail at the second run only, with a stand-in nproc of one core, so that it keeps two busy
// loops for a moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "player/PlayerProcess.h"
#include "support/TemporaryDirectory.h"

using fennec_test::PlayerRun;
using fennec_test::TemporaryDirectory;

namespace {

TEST(LoadedTestScriptTest, ExitsNonZeroWhenAnyRunFailed)
{
    TemporaryDirectory scratch;
    // ctest takes a folder's tests from its CTestTestfile.cmake; tests run in that folder,
    // where the third keeps the count of its runs.
    scratch.write("build/CTestTestfile.cmake",
                  "add_test(Passes \"/bin/true\")\n"
                  "add_test(Fails \"/bin/false\")\n"
                  "add_test(FailsTheSecondTime \"/bin/sh\" \"-c\" "
                  "\"runs=$(cat runs 2>/dev/null || echo 0); echo $((runs + 1)) > runs; [ $runs -ne 1 ]\")\n");
    const std::string nproc = scratch.write("bin/nproc", "#!/bin/sh\necho 1\n");
    std::filesystem::permissions(nproc, std::filesystem::perms::owner_all);
    const struct {
        const char* test;
        bool passes;
        const char* summary;
    } rows[] = {
        { "Passes", true, "== 0 of 3 loaded runs failed\n" },
        { "Fails", false, "== 3 of 3 loaded runs failed\n" },
        { "FailsTheSecondTime", false, "== 1 of 3 loaded runs failed\n" },
    };
    for (const auto& row : rows) {
        const PlayerRun run = fennec_test::runProgram(
            { "/bin/bash", std::string(FENNEC_TEST_SOURCE_DIR) + "/../tools/loaded-test.sh", scratch.path() + "build",
              std::string("^") + row.test + "$" },
            { "PATH=" + scratch.path() + "bin:/usr/bin:/bin" });
        EXPECT_EQ(run.status == 0, row.passes) << row.test << " (status " << run.status << ")\n" << run.output;
        EXPECT_TRUE(run.has(row.summary)) << row.test << "\n" << run.output;
    }
}

} // namespace
