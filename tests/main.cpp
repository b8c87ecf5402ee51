// Entry point of the engine's test binary.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Misuse checks stop the process; death tests re-run the binary so that the
    // parent's threads (GL, loader) never run inside the forked child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
