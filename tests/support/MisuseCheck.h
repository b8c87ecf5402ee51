// Death-test helpers for misuse checks. A failed check logs "Assert failed: ..."
// to standard output and then stops the process, so the dying child sends its
// standard output to standard error, where the death test looks.
#ifndef FENNEC_TESTS_SUPPORT_MISUSECHECK_H
#define FENNEC_TESTS_SUPPORT_MISUSECHECK_H

#include <unistd.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fennec_test {

inline void routeStdoutToStderr()
{
    fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// The text a failed check with this message leaves behind.
inline ::testing::Matcher<const std::string&> misuseOutput(const std::string& message)
{
    return ::testing::HasSubstr("Fennec: Assert failed: " + message + "\n");
}

} // namespace fennec_test

// The statement must stop the process through the misuse check with exactly this message.
#define EXPECT_MISUSE(statement, message)                                          \
    EXPECT_DEATH(                                                                  \
        {                                                                          \
            ::fennec_test::routeStdoutToStderr();                                  \
            statement;                                                             \
        },                                                                         \
        ::fennec_test::misuseOutput(message))

#endif
