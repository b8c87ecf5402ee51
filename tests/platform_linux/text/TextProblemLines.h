// The lines the text rasteriser logs about text it cannot draw as asked, caught from a child
// process: each problem is logged once per process, so each check starts with none logged.
#pragma once

#include "support/MisuseCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace fennec_test {

// The engine's log lines in `output`, without their prefixes.
inline std::vector<std::string> problemLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    const std::string prefix = "Fennec: fennec: ";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

} // namespace fennec_test

// The statement runs in a process of its own; the problems it logs, one a line, must match.
#define EXPECT_PROBLEMS_LOGGED(statement, matcher)                                                               \
    EXPECT_EXIT(                                                                                                 \
        {                                                                                                        \
            ::fennec_test::routeStdoutToStderr();                                                                \
            statement;                                                                                           \
            fflush(stdout);                                                                                      \
            _exit(0);                                                                                            \
        },                                                                                                       \
        ::testing::ExitedWithCode(0), ::testing::ResultOf(::fennec_test::problemLines, matcher))
