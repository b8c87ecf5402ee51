// The interleaved comparison the timed tests rest on: the fastest round of each side counts, a
// subject over its bound fails every round, and a freeze ends the rounds early.
#include "support/SpeedComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace fennec_test;

namespace {

// Work of exactly so much processor time, however busy the machine.
void spin(double seconds)
{
    const double end = secondsNow(TimeKind::ThreadProcessor) + seconds;
    while (secondsNow(TimeKind::ThreadProcessor) < end) {
    }
}

} // namespace

TEST(SpeedComparisonTest, TheFastestRoundOfEachCountsAgainstTheBound)
{
    const struct
    {
        const char* name;
        std::vector<double> subjectRounds; // seconds, the last repeated; the control takes 2 ms
        bool held;
        int rounds;
    } rows[] = {
        { "as fast as the control", { 0.002 }, true, 1 },
        { "slowed in its first round only", { 0.02, 0.002 }, true, 2 },
        { "four times the control", { 0.008 }, false, 5 },
        { "a freeze", { 0.2 }, false, 2 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        size_t round = 0;
        SpeedBound bound;
        bound.ratio = 2;
        const SpeedComparison timed = compareSpeeds([] { spin(0.002); },
                                                    [&] {
                                                        spin(row.subjectRounds[std::min(round, row.subjectRounds.size() - 1)]);
                                                        ++round;
                                                    },
                                                    bound);
        EXPECT_EQ(timed.held(), row.held) << timed;
        EXPECT_EQ(timed.rounds, row.rounds) << timed;
        EXPECT_EQ(round, size_t(row.rounds));
        EXPECT_NEAR(timed.controlSeconds, 0.002, 0.001) << timed;
        EXPECT_DOUBLE_EQ(timed.boundSeconds, 2 * timed.controlSeconds);
    }
}
