// Time stamps, the DPI rule, the worker-thread pool holder and class type hashes.
#include <sys/time.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/CCDevice.h"
#include "platform/CCThread.h"
#include "platform/CCTime.h"
#include "platform/TypeInfo.h"

using namespace fennec;

// The lower bound holds because `before` is taken first, so the stamp's seconds cannot be smaller
// unless the clock is set back. Microseconds stay below one million, and a null stamp is accepted.
TEST(CCTimeTest, TimeOfDayFillsTheStampAndAlwaysAnswersZero)
{
    struct timeval before;
    gettimeofday(&before, NULL);
    cc_timeval now = {0, 0};
    EXPECT_EQ(CCTime::gettimeofdayFennec(&now, NULL), 0);
    EXPECT_GE(now.tv_sec, static_cast<int>(before.tv_sec));
    EXPECT_LT(now.tv_usec, 1000000);
    EXPECT_EQ(CCTime::gettimeofdayFennec(NULL, NULL), 0);
}

// The result is end minus start, so swapped arguments give a negative number. From 1 s 500000 us
// to 2 s 0 us is 500 ms, and a single microsecond counts as 0.001. A null on either side gives 0.
TEST(CCTimeTest, DifferenceIsInMilliseconds)
{
    struct Row { cc_timeval start; cc_timeval end; double ms; };
    const Row rows[] = {
        {{1, 500000}, {2, 0}, 500.0},
        {{2, 0}, {1, 500000}, -500.0},
        {{10, 250}, {10, 1250}, 1.0},
        {{0, 0}, {3, 1}, 3000.001},
    };
    // Each row is copied because the function is handed pointers to non-const stamps, which the
    // const table could not supply.
    for (Row row : rows)
        EXPECT_DOUBLE_EQ(CCTime::timersubFennec(&row.start, &row.end), row.ms);

    cc_timeval stamp = {1, 0};
    EXPECT_EQ(CCTime::timersubFennec(NULL, &stamp), 0.0);
    EXPECT_EQ(CCTime::timersubFennec(&stamp, NULL), 0.0);
}

TEST(CCDeviceTest, DpiRule)
{
    struct Row { int idiom; float scale; int dpi; };
    // The base is 163 for a phone, 132 for a pad and 160 for the others, including an unknown
    // idiom such as 5, times the scale. Fractions are cut off: 163 * 1.5 = 244.5 gives 244.
    const Row rows[] = {
        {CCDevice::kIdiomPhone, 2.0f, 326},
        {CCDevice::kIdiomPhone, 1.0f, 163},
        {CCDevice::kIdiomPad, 1.0f, 132},
        {CCDevice::kIdiomPad, 2.0f, 264},
        {5, 1.0f, 160},
        {CCDevice::kIdiomDesktop, 2.0f, 320},
        {CCDevice::kIdiomPhone, 1.5f, 244},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CCDevice::dpiForScreen(row.idiom, row.scale), row.dpi) << row.idiom << " x" << row.scale;
}

// The second metrics would give 326 if they were used; the kept value is 132, from the pad at
// scale 1.
TEST(CCDeviceTest, DpiIsComputedOnceAndKept)
{
    // The child process asks for the first time, so the metrics told before it count.
    EXPECT_EXIT(
        {
            CCDevice::setScreenMetrics(CCDevice::kIdiomPad, 1.0f);
            int first = CCDevice::getDPI();
            CCDevice::setScreenMetrics(CCDevice::kIdiomPhone, 2.0f);
            exit(first == 132 && CCDevice::getDPI() == 132 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CCThreadTest, WorkerKeepsItsPoolUntilTheHolderEnds)
{
    // Written on the worker and read only after join(), so plain bools are enough.
    bool hadNone = false;
    bool hasOne = false;
    std::thread worker([&] {
        CCThread thread;
        hadNone = !thread.hasAutoreleasePool();
        thread.createAutoreleasePool();
        hasOne = thread.hasAutoreleasePool();
    });
    worker.join();
    EXPECT_TRUE(hadNone);
    EXPECT_TRUE(hasOne);
}

namespace {

class Described : public TypeInfo
{
public:
    int getClassTypeInfo() override { return ccClassTypeHash<Described>(); }
};

} // namespace

TEST(TypeInfoTest, HashIgnoresCaseAndFollowsTheRule)
{
    // For each character the hash is multiplied and then XORed with the upper-case code, starting
    // from 0: 65 is 'A' and 66 is 'B'. Multiplication binds tighter than ^, so the last step needs
    // no brackets.
    const unsigned int expected = ((0u * 16777619u) ^ 65u) * 16777619u ^ 66u;
    EXPECT_EQ(getHashCodeByString("ab"), expected);
    EXPECT_EQ(getHashCodeByString("AB"), expected);
    EXPECT_EQ(getHashCodeByString(""), 0u);
    EXPECT_NE(getHashCodeByString("ab"), getHashCodeByString("ba"));

    Described described;
    // A class's hash is that of its typeid name, cast to int because getClassTypeInfo returns a
    // signed value.
    EXPECT_EQ(described.getClassTypeInfo(), static_cast<int>(getHashCodeByString(typeid(Described).name())));
    EXPECT_EQ(described.getClassTypeInfo(), described.getClassTypeInfo());
    EXPECT_EQ(static_cast<int>(getHashCodeByString("N6fennec10CCDirectorE")),
              static_cast<int>(getHashCodeByString("n6FENNEC10ccdirectore")));
}
