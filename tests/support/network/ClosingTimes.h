// When a group of raw peers got their clients' Closes and saw them hang up. Closing handshakes
// that run together have every Close out before the first hang-up, however busy the machine;
// handshakes run one after another (each waiting for its time-out) put a hang-up between two
// Closes.
#ifndef FENNEC_TESTS_SUPPORT_NETWORK_CLOSINGTIMES_H
#define FENNEC_TESTS_SUPPORT_NETWORK_CLOSINGTIMES_H

#include <algorithm>
#include <vector>

#include "support/network/RawWebSocketPeer.h"

namespace fennec_test {

struct ClosingTimes
{
    using Clock = RawWebSocketPeer::Clock;

    Clock::time_point lastClose = Clock::time_point::min();
    Clock::time_point firstHangUp = Clock::time_point::max();
    Clock::time_point lastHangUp = Clock::time_point::min();
    // Every peer got a Close and saw the hang-up.
    bool complete = true;

    bool closesAllBeforeTheFirstHangUp() const { return complete && lastClose < firstHangUp; }
};

inline ClosingTimes closingTimes(const std::vector<const RawWebSocketPeer*>& peers)
{
    ClosingTimes times;
    for (const RawWebSocketPeer* peer : peers) {
        const std::vector<RawWebSocketPeer::Frame> frames = peer->frames();
        const auto close = std::find_if(frames.begin(), frames.end(),
                                        [](const RawWebSocketPeer::Frame& frame) { return frame.opcode == 0x8; });
        if (close == frames.end() || !peer->clientHungUp()) {
            times.complete = false;
            continue;
        }
        times.lastClose = std::max(times.lastClose, close->at);
        times.firstHangUp = std::min(times.firstHangUp, peer->hungUpAt());
        times.lastHangUp = std::max(times.lastHangUp, peer->hungUpAt());
    }
    return times;
}

} // namespace fennec_test

#endif
