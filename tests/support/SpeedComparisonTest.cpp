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
    // Seconds of each round, the last repeated; the subject may take twice the control.
    const struct
    {
        const char* name;
        std::vector<double> controlRounds;
        std::vector<double> subjectRounds;
        bool held;
        int rounds;
    } rows[] = {
        { "as fast as the control", { 0.002 }, { 0.002 }, true, 2 },
        { "slowed in its second round only", { 0.002 }, { 0.002, 0.02, 0.002 }, true, 2 },
        { "four times the control", { 0.002 }, { 0.008 }, false, 5 },
        { "four times a control slowed in its first round", { 0.02, 0.002 }, { 0.008 }, false, 5 },
        { "a freeze", { 0.002 }, { 0.2 }, false, 2 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        size_t controlRound = 0;
        size_t subjectRound = 0;
        const auto nth = [](const std::vector<double>& rounds, size_t& round) {
            return rounds[std::min(round++, rounds.size() - 1)];
        };
        SpeedBound bound;
        bound.ratio = 2;
        const SpeedComparison timed = compareSpeeds([&] { spin(nth(row.controlRounds, controlRound)); },
                                                    [&] { spin(nth(row.subjectRounds, subjectRound)); }, bound);
        EXPECT_EQ(timed.held(), row.held) << timed;
        EXPECT_EQ(timed.rounds, row.rounds) << timed;
        EXPECT_EQ(subjectRound, size_t(row.rounds));
        EXPECT_EQ(controlRound, size_t(row.rounds));
        EXPECT_NEAR(timed.controlSeconds, 0.002, 0.001) << timed;
        EXPECT_DOUBLE_EQ(timed.boundSeconds, 2 * timed.controlSeconds);
    }
}
