// Entry point of the engine's test binary.
#include <gtest/gtest.h>

#include "platform/CCGL.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // Headless defaults, unless the caller chose otherwise: SDL without a display,
    // OpenAL without a sound card. (The rasteriser's thread count comes from ctest:
    // it must be in the environment before the GL driver loads.)
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);

    // Misuse checks stop the process; death tests re-run the binary so that the
    // parent's threads (GL, loader) never run inside the forked child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Every draw call is checked for GL errors here, as in a debug build.
    fennec::ccGLSetDrawChecks(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
