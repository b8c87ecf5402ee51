// Interleaved timing of a subject against a control (see SpeedComparison.h).
#include "support/SpeedComparison.h"

#include <time.h>

#include <algorithm>
#include <limits>

namespace fennec_test {

double secondsNow(TimeKind kind)
{
    timespec now{};
    clock_gettime(kind == TimeKind::ThreadProcessor ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

namespace {

double secondsFor(const std::function<void()>& work, TimeKind kind)
{
    const double start = secondsNow(kind);
    work();
    return secondsNow(kind) - start;
}

} // namespace

SpeedComparison compareSpeeds(const std::function<void()>& control, const std::function<void()>& subject,
                              const SpeedBound& bound)
{
    SpeedComparison result;
    result.controlSeconds = std::numeric_limits<double>::infinity();
    result.subjectSeconds = std::numeric_limits<double>::infinity();
    for (int round = 0; round < bound.rounds; ++round) {
        // A machine growing busier or quieter through the rounds favours neither side.
        if (round % 2 == 0) {
            result.controlSeconds = std::min(result.controlSeconds, secondsFor(control, bound.clock));
            result.subjectSeconds = std::min(result.subjectSeconds, secondsFor(subject, bound.clock));
        } else {
            result.subjectSeconds = std::min(result.subjectSeconds, secondsFor(subject, bound.clock));
            result.controlSeconds = std::min(result.controlSeconds, secondsFor(control, bound.clock));
        }
        result.rounds = round + 1;
        result.boundSeconds = bound.ratio * result.controlSeconds + bound.slackSeconds;
        // Never fewer than two rounds: a control slowed once (a first run often is, by what it
        // sets up) would loosen the bound, and a slow subject could pass by it.
        if (result.rounds >= 2 && (result.held() || result.subjectSeconds > 10 * result.boundSeconds)) {
            break;
        }
    }
    return result;
}

std::ostream& operator<<(std::ostream& out, const SpeedComparison& comparison)
{
    const std::streamsize precision = out.precision(3);
    out << "subject " << comparison.subjectSeconds << " s, control " << comparison.controlSeconds << " s (bound "
        << comparison.boundSeconds << " s), the fastest of " << comparison.rounds
        << (comparison.rounds == 1 ? " round" : " rounds");
    out.precision(precision);
    return out;
}

} // namespace fennec_test
