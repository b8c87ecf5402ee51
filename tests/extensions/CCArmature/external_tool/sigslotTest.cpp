// Signals and slots: calls in order of connection, connections cut by whichever side dies first,
// copied receivers, and receivers that change the signal's connections from inside an emission.
#include "extensions/CCArmature/external_tool/sigslot.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

typedef sigslot::signal3<int, int, const char*> Signal3;

// The has_slots base ties the receiver's lifetime to its connections. The log is borrowed and must
// outlive the receiver.
struct Receiver : public sigslot::has_slots<>
{
    Receiver(std::vector<std::string>* log, const std::string& name) : log(log), name(name) {}

    void hear(int a, int b, const char* text) { log->push_back(name + " " + std::to_string(a + b) + " " + text); }
    void hearTwo(const std::string* text, int n) { log->push_back(name + " " + *text + std::to_string(n)); }

    std::vector<std::string>* log;
    std::string name;
};

} // namespace

TEST(sigslotTest, EmissionCallsEveryConnectionInOrder)
{
    std::vector<std::string> log;
    Receiver first(&log, "first");
    Receiver second(&log, "second");
    Signal3 signal;
    signal.connect(&second, &Receiver::hear);
    signal.connect(&first, &Receiver::hear);
    // Connecting the same receiver and method again makes a second connection, so it is called
    // twice per emission. The order follows connect(), not the order in which the receivers were
    // made.
    signal.connect(&second, &Receiver::hear);
    signal.emit(1, 2, "go");
    signal(0, 0, "again");
    EXPECT_EQ(log, (std::vector<std::string>{ "second 3 go", "first 3 go", "second 3 go", "second 0 again",
                                              "first 0 again", "second 0 again" }));

    // The same checks for a signal with two arguments, one of them a pointer to const, which must
    // reach the slot unchanged.
    sigslot::signal2<const std::string*, int> two;
    const std::string word = "n";
    two.connect(&first, &Receiver::hearTwo);
    two.emit(&word, 5);
    EXPECT_EQ(log.back(), "first n5");
}

TEST(sigslotTest, WhicheverSideDiesFirstCutsTheConnections)
{
    std::vector<std::string> log;
    Receiver kept(&log, "kept");
    {
        // Locals die in reverse order, so at the end of this block the signal goes first and this
        // receiver after it. Its destructor must by then have no link to the signal.
        Receiver gone(&log, "gone");
        Signal3 signal;
        signal.connect(&gone, &Receiver::hear);
        signal.connect(&kept, &Receiver::hear);
        {
            // The receiver outlives this signal and does not call it when it dies.
            Signal3 shortLived;
            shortLived.connect(&gone, &Receiver::hear);
        }
        // Disconnecting by receiver leaves the other connection in place, so the emission reaches
        // "gone" alone.
        signal.disconnect(&kept);
        signal.emit(0, 1, "x");
        EXPECT_EQ(log, (std::vector<std::string>{ "gone 1 x" }));
    }
    // The signal died first; the receiver forgot it and dies without touching it.
    Signal3 later;
    {
        // The opposite order: the receiver dies while the signal lives on, and its destructor must
        // take the connection out, or the next emission would call a destroyed object.
        Receiver brief(&log, "brief");
        later.connect(&brief, &Receiver::hear);
        EXPECT_EQ(later.connectionCount(), 1u);
    }
    EXPECT_EQ(later.connectionCount(), 0u);
    later.emit(0, 0, "nobody");
    EXPECT_EQ(log.size(), 1u);
}

TEST(sigslotTest, ACopiedReceiverIsConnectedWhereverTheOriginalIs)
{
    std::vector<std::string> log;
    Signal3 signal;
    Receiver original(&log, "same");
    signal.connect(&original, &Receiver::hear);
    {
        // Copying a receiver also copies its connections, so one emission is heard twice. When the
        // copy dies its own connection goes and the original's stays, which adds one more entry
        // for a total of 3.
        Receiver copy(original);
        signal.emit(1, 1, "both");
        EXPECT_EQ(log.size(), 2u);
    }
    signal.emit(1, 1, "one");
    EXPECT_EQ(log.size(), 3u);
}

namespace {

// Changes the signal's connections from inside the emission that calls it.
struct Meddler : public sigslot::has_slots<>
{
    void hear(int action, int, const char*)
    {
        // The first emission argument selects the action; a number without a case, such as 9, is
        // simply counted. Counting has to come before the switch, because case 3 destroys the
        // object.
        ++heard;
        switch (action) {
        case 0:
            signal->disconnect(this);
            break;
        case 1:
            delete victim;
            victim = nullptr;
            break;
        case 2:
            signal->connect(newcomer, &Receiver::hear);
            break;
        case 3:
            // No member may be touched after this. The signal must not use this connection again
            // either when the call returns to its loop.
            delete this;
            break;
        }
    }

    Signal3* signal = nullptr;
    Receiver* victim = nullptr;
    Receiver* newcomer = nullptr;
    int heard = 0;
};

} // namespace

TEST(sigslotTest, AReceiverMayChangeTheConnectionsOfTheSignalThatCallsIt)
{
    std::vector<std::string> log;
    Signal3 signal;
    Meddler meddler;
    meddler.signal = &signal;
    // On the heap because the meddler deletes it during an emission.
    Receiver* victim = new Receiver(&log, "victim");
    Receiver newcomer(&log, "newcomer");
    meddler.victim = victim;
    meddler.newcomer = &newcomer;
    // Connected before the victim so that it is called first; the victim is then destroyed while
    // its own call is still to come in the same emission.
    signal.connect(&meddler, &Meddler::hear);
    signal.connect(victim, &Receiver::hear);

    // A receiver destroyed by an earlier one is not called.
    signal.emit(1, 0, "a");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(signal.connectionCount(), 1u);

    // A connection made meanwhile hears the next emission, not this one.
    signal.emit(2, 0, "b");
    EXPECT_TRUE(log.empty());
    signal.emit(9, 0, "c");
    EXPECT_EQ(log, (std::vector<std::string>{ "newcomer 9 c" }));

    // Disconnecting itself.
    signal.emit(0, 0, "d");
    // Taken after the emission in which the meddler disconnects itself, so an unchanged count
    // after the next emission proves that it is no longer called.
    const int heard = meddler.heard;
    signal.emit(9, 0, "e");
    EXPECT_EQ(meddler.heard, heard);
    EXPECT_EQ(log.back(), "newcomer 9 e");

    // Destroying itself.
    Meddler* selfDestructing = new Meddler();
    signal.connect(selfDestructing, &Meddler::hear);
    signal.emit(3, 0, "f");
    signal.emit(9, 0, "g");
    // Only the newcomer is left: the victim, the first meddler and this one have each lost their
    // connection.
    EXPECT_EQ(signal.connectionCount(), 1u);
    EXPECT_EQ(log.back(), "newcomer 9 g");
}

TEST(sigslotTest, AnotherThreadWaitsForTheEmissionToEnd)
{
    std::vector<std::string> log;
    Signal3 signal;
    Receiver receiver(&log, "r");
    signal.connect(&receiver, &Receiver::hear);
    // Both threads reach the same receiver, whose log has no lock of its own. The signal must hold
    // its lock through the whole emission, or two push_back() calls could overlap.
    std::thread other([&] {
        for (int i = 0; i < 200; ++i)
            signal.emit(i, 0, "t");
    });
    for (int i = 0; i < 200; ++i)
        signal.emit(i, 0, "m");
    // Waits for the thread before the log is read and before the signal and receiver are
    // destroyed. The two threads may interleave in any order, so the check is the total, 200 +
    // 200.
    other.join();
    EXPECT_EQ(log.size(), 400u);
}
