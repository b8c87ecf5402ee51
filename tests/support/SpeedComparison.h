// Speed bounds that hold on a busy machine: the code under test (the subject) is timed against
// a control, work whose cost is known, in the same test and in interleaved rounds, and only the
// fastest round of each counts, since a busy machine can make a round slower but never faster.
#ifndef FENNEC_TESTS_SUPPORT_SPEEDCOMPARISON_H
#define FENNEC_TESTS_SUPPORT_SPEEDCOMPARISON_H

#include <chrono>
#include <functional>
#include <ostream>

namespace fennec_test {

enum class TimeKind
{
    // The processor time of the calling thread: for work done on it, which waiting for a core
    // does not lengthen.
    ThreadProcessor,
    // The steady clock: for waits, and for work spread over threads.
    Wall,
};

// Seconds on the clock, from an arbitrary start.
double secondsNow(TimeKind kind);

// A duration in milliseconds, for a bound whose failure should print it readably.
template <class Rep, class Period>
double millisecondsIn(std::chrono::duration<Rep, Period> duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct SpeedBound
{
    // The subject may take up to this many times the control, and the slack more (for work
    // too small to time well).
    double ratio = 2;
    double slackSeconds = 0;
    // At most this many rounds, each running both once.
    int rounds = 5;
    TimeKind clock = TimeKind::ThreadProcessor;
};

struct SpeedComparison
{
    double controlSeconds = 0; // the fastest round of each
    double subjectSeconds = 0;
    double boundSeconds = 0;   // ratio times the control's, and the slack
    int rounds = 0;

    bool held() const { return subjectSeconds <= boundSeconds; }
};

// Runs the control and the subject in turn, the order swapped every round, for two rounds and
// then until the subject's fastest round is within the bound, or the rounds are over, or the
// subject's fastest is over ten times the bound (a freeze: more rounds would tell nothing new).
SpeedComparison compareSpeeds(const std::function<void()>& control, const std::function<void()>& subject,
                              const SpeedBound& bound);

// "subject 0.52 s, control 0.1 s (bound 0.25 s), the fastest of 3 rounds", for a failure's message.
std::ostream& operator<<(std::ostream& out, const SpeedComparison& comparison);

} // namespace fennec_test

#endif
