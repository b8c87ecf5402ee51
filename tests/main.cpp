// Entry point of the engine's test binary.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Headless defaults, unless the caller chose otherwise: software GL pinned to
    // one thread for reproducible pixels, SDL without a display, OpenAL without a
    // sound card.
    setenv("LP_NUM_THREADS", "1", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);

    // Misuse checks stop the process; death tests re-run the binary so that the
    // parent's threads (GL, loader) never run inside the forked child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
