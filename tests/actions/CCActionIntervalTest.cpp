// The interval step and the composition actions: what each container hands its
// children, in which order, and when it is done.
#include <algorithm>
#include <functional>
#include <cfloat>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCActionTransform.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCString.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"

using namespace fennec;
using fennec_test::ProbeAction;
using fennec_test::ProbeInstant;
using fennec_test::runByHand;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Compares whole entries, so "a:stop" doesn't count "a#copy:stop". The cast lets the result be
// compared with plain int literals.
int countOf(const std::vector<std::string>& log, const std::string& entry)
{
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

} // namespace

TEST(CCActionIntervalTest, OneSecondActionShowsZeroHalfOneAndIsDoneAfterTheThirdStep)
{
    ProbeAction* probe = ProbeAction::create(1.0f, nullptr, "a");
    // The first step counts as 0 whatever its length, so the three updates are 0, 0.5 and 1.
    // runByHand returns the number of the step on which the action was done, and the fourth frame
    // is not used.
    EXPECT_EQ(runByHand(probe, nullptr, {0.5f, 0.5f, 0.5f, 0.5f}), 3);
    EXPECT_THAT(probe->updates, ElementsAre(0.0f, 0.5f, 1.0f));
    EXPECT_EQ(probe->getTarget(), nullptr);
}

TEST(CCActionIntervalTest, ZeroDurationBecomesEpsilonAndIsDoneOnTheSecondStep)
{
    CCDelayTime* delay = CCDelayTime::create(0);
    // Progress is elapsed time over duration, so a duration of 0 would divide by zero. The
    // smallest step above 1 in float takes its place.
    EXPECT_EQ(delay->getDuration(), FLT_EPSILON);
    EXPECT_EQ(runByHand(delay, nullptr, {1.0f, 1.0f, 1.0f}), 2);

    ProbeAction* probe = ProbeAction::create(0, nullptr, "a");
    runByHand(probe, nullptr, {0.1f, 0.1f});
    // There is nothing between start and end: the first step shows 0, and any real time after it
    // is already past the duration, so progress is held at 1.
    EXPECT_THAT(probe->updates, ElementsAre(0.0f, 1.0f));
}

TEST(CCActionIntervalTest, RestartingResetsTheClockAndTheFirstTick)
{
    ProbeAction* probe = ProbeAction::create(1.0f, nullptr, "a");
    runByHand(probe, nullptr, {0.7f, 0.7f, 0.7f});
    // The list keeps growing across runs, so the first run's values have to go before the second
    // one is compared.
    probe->updates.clear();
    EXPECT_EQ(runByHand(probe, nullptr, {0.4f, 0.4f, 0.4f, 0.4f}), 4);
    // The first 0.4 is taken as 0, then come 0.4 and 0.8, and 1.2 is cut to 1. Had the old clock
    // survived the restart, the second run would begin at its end.
    EXPECT_THAT(probe->updates, ElementsAre(0.0f, 0.4f, 0.8f, 1.0f));
}

TEST(CCActionIntervalTest, CopyIsUnstartedWithTheSameDurationAndTag)
{
    std::vector<std::string> log;
    CCSequence* seq = CCSequence::createWithTwoActions(ProbeAction::create(1.0f, &log, "a"),
                                                       ProbeAction::create(2.0f, &log, "b"));
    seq->setTag(7);
    // Leaves the sequence half a second into its 3, so the copy is taken from one that is under
    // way. None of that may show in the copy.
    runByHand(seq, nullptr, {0.0f, 0.5f});

    CCSequence* copy = static_cast<CCSequence*>(seq->copy()->autorelease());
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_FLOAT_EQ(copy->getDuration(), 3.0f);
    EXPECT_EQ(copy->getElapsed(), 0.0f);
    EXPECT_FALSE(copy->isDone());

    // Drops what the original wrote, since the copied children write to the same log.
    log.clear();
    // The first child takes 1 of 3 seconds, so the split is at 1/3. At 1.5 seconds progress is
    // 0.5: the first child is brought to 1 and stopped, and the second gets (1/2 - 1/3) / (2/3) =
    // 0.25. The last frame completes it.
    EXPECT_EQ(runByHand(copy, nullptr, {0, 1.5f, 1.5f}), 3);
    EXPECT_THAT(log, ElementsAre("a#copy:start", "a#copy:update(0)", "a#copy:update(1)", "a#copy:stop",
                                 "b#copy:start", "b#copy:update(0.25)", "b#copy:update(1)", "b#copy:stop"));
}

TEST(CCActionIntervalTest, SequencesDriveTheirChildrenInOrder)
{
    struct Row
    {
        const char* what;
        // Takes the log as an argument because the children need its address when they are made,
        // and each row gets a new one in the loop below.
        std::function<CCActionInterval*(std::vector<std::string>*)> build;
        std::vector<float> frames;
        // The full log in order, so a missing, repeated or misplaced start, update or stop fails
        // the row.
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"a move then a call: the call runs once, after the move's last update and stop",
         [](std::vector<std::string>* log) {
             return CCSequence::createWithTwoActions(ProbeAction::create(1, log, "move"), ProbeInstant::create(log, "call"));
         },
         {0, 0.5f, 0.5f},
         {"move:start", "move:update(0)", "move:update(0.5)", "move:update(1)", "move:stop", "call:run"}},
        {"a call then a move: split 0, the call runs on the first frame",
         [](std::vector<std::string>* log) {
             // An instant action has no duration, so the first frame at progress 0 has already
             // reached the split. The call runs, and the move starts in the same frame.
             return CCSequence::createWithTwoActions(ProbeInstant::create(log, "call"), ProbeAction::create(1, log, "move"));
         },
         {0, 0.5f, 0.5f},
         {"call:run", "move:start", "move:update(0)", "move:update(0.5)", "move:update(1)", "move:stop"}},
        {"one frame carries the sequence from before its split to its end",
         [](std::vector<std::string>* log) {
             // The second frame jumps from 0 to the end. The first child must still get its last
             // update and its stop, while the second goes straight to 1 without ever seeing 0.
             return CCSequence::createWithTwoActions(ProbeAction::create(1, log, "a"), ProbeAction::create(1, log, "b"));
         },
         {0, 5},
         {"a:start", "a:update(0)", "a:update(1)", "a:stop", "b:start", "b:update(1)", "b:stop"}},
        {"under a reverse-time the second child runs first and hands back to the first",
         [](std::vector<std::string>* log) {
             // The first frame reaches the sequence as progress 1, so both children are brought to
             // their ends. After 1.5 of 2 seconds the sequence gets 0.25, which is before the
             // split at 0.5: the second child is taken back to 0 and stopped, and the first starts
             // again at 0.25 / 0.5 = 0.5.
             return CCReverseTime::create(
                 CCSequence::createWithTwoActions(ProbeAction::create(1, log, "a"), ProbeAction::create(1, log, "b")));
         },
         {0, 1.5f, 0.5f},
         {"a:start", "a:update(1)", "a:stop", "b:start", "b:update(1)", "b:update(0)", "b:stop", "a:start",
          "a:update(0.5)", "a:update(0)", "a:stop"}},
        {"a list of three folds into nested pairs",
         [](std::vector<std::string>* log) {
             // The two calls take no time, so the list lasts the 1 second of the action between
             // them. The last call waits until that action has been updated to 1 and stopped,
             // which the second frame does.
             return CCSequence::create(ProbeInstant::create(log, "x"), ProbeAction::create(1, log, "a"),
                                       ProbeInstant::create(log, "y"), NULL);
         },
         {0, 1},
         {"x:run", "a:start", "a:update(0)", "a:update(1)", "a:stop", "y:run"}},
        {"toggling twice in a row runs each toggle once",
         [](std::vector<std::string>* log) {
             // No part has a length, so the whole sequence lasts only the tiny replacement
             // duration. Each child must still run once over the frames, however the split falls.
             return CCSequence::create(ProbeInstant::create(log, "x"), ProbeInstant::create(log, "y"), NULL);
         },
         {0, 0.1f, 0.1f},
         {"x:run", "y:run"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> log;
        CCActionInterval* action = row.build(&log);
        // A positive result means the action ended within the row's frames; one that is still
        // running gives -1.
        EXPECT_GT(runByHand(action, nullptr, row.frames), 0);
        EXPECT_THAT(log, ElementsAreArray(row.expected));
    }
}

TEST(CCActionIntervalTest, SequenceFactoriesFromListsAndArrays)
{
    std::vector<std::string> log;
    ProbeAction* a = ProbeAction::create(1.5f, &log, "a");

    // A list with one action is valid and keeps that action's duration.
    CCSequence* single = CCSequence::create(a, NULL);
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 1.5f);
    // The cast picks the overload that takes a list of actions, because a bare NULL could also
    // mean an array. A list that starts with its terminator is empty and gives null.
    EXPECT_EQ(CCSequence::create(static_cast<CCFiniteTimeAction*>(NULL), NULL), nullptr);

    CCSequence* fromArray = CCSequence::create(CCArray::create(a, ProbeAction::create(0.5f, &log, "b"), NULL));
    ASSERT_NE(fromArray, nullptr);
    EXPECT_FLOAT_EQ(fromArray->getDuration(), 2.0f);
    EXPECT_EQ(CCSequence::create(CCArray::create()), nullptr);
    // Cast to the array type for the same reason. A null array is treated like an empty one.
    EXPECT_EQ(CCSequence::create(static_cast<CCArray*>(NULL)), nullptr);
}

TEST(CCActionIntervalTest, ArraysHoldingAnythingButActionsAreRefused)
{
    // Scripts build these arrays; a stray string must not be taken for an action.
    ProbeAction* a = ProbeAction::create(1, nullptr, "a");
    // The first element is a real action, so looking at that one alone would let the array
    // through.
    CCArray* mixed = CCArray::create(a, CCString::create("not an action"), NULL);
    EXPECT_EQ(CCSequence::create(mixed), nullptr);
    EXPECT_EQ(CCSpawn::create(mixed), nullptr);
    // A single element is never paired with a second, so it needs a check of its own.
    EXPECT_EQ(CCSpawn::create(CCArray::create(CCString::create("alone"), NULL)), nullptr);
    EXPECT_EQ(CCSpawn::create(CCArray::create()), nullptr);
}

TEST(CCActionIntervalTest, SpawnLastsAsLongAsItsLongerSideAndTheShortOneHolds)
{
    std::vector<std::string> log;
    ProbeAction* shortOne = ProbeAction::create(1, &log, "short");
    ProbeAction* longOne = ProbeAction::create(3, &log, "long");
    CCSpawn* spawn = CCSpawn::createWithTwoActions(shortOne, longOne);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);

    // The steps stand at 0, 1, 2 and 3 seconds, so the spawn is done on the fourth and the fifth
    // frame is spare.
    EXPECT_EQ(runByHand(spawn, nullptr, {0, 1, 1, 1, 1}), 4);
    // The short side gets no update after its 1, although the spawn runs for two more seconds.
    EXPECT_THAT(shortOne->updates, ElementsAre(0.0f, 1.0f));
    ASSERT_EQ(longOne->updates.size(), 4u);
    // The long side sets the pace: one second of three is a third, and the fourth update is the
    // end.
    EXPECT_FLOAT_EQ(longOne->updates[1], 1.0f / 3);
    EXPECT_FLOAT_EQ(longOne->updates[3], 1.0f);
    EXPECT_EQ(countOf(log, "short:stop"), 1);
    EXPECT_EQ(countOf(log, "long:stop"), 1);
}

TEST(CCActionIntervalTest, SpawnOfTwoCallsRunsEachOnTheFirstAndSecondFrames)
{
    std::vector<std::string> log;
    CCSpawn* spawn = CCSpawn::createWithTwoActions(ProbeInstant::create(&log, "x"), ProbeInstant::create(&log, "y"));
    // With no length on either side the spawn lasts the tiny replacement duration, so it gets
    // progress 0 on the first frame and 1 on the second. It hands both to each side, and an
    // instant action runs on every update, so each call runs twice. The sequence of two calls
    // further up runs each once.
    EXPECT_EQ(runByHand(spawn, nullptr, {0.1f, 0.1f, 0.1f}), 2);
    EXPECT_THAT(log, ElementsAre("x:run", "y:run", "x:run", "y:run"));
}

TEST(CCActionIntervalTest, RepeatGivesExactlyThreeFullRuns)
{
    std::vector<std::string> log;
    ProbeAction* inner = ProbeAction::create(1, &log, "a");
    CCRepeat* repeat = CCRepeat::create(inner, 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);

    // The first frame counts as 0, and the other thirteen add up to 3.9 seconds, enough for three
    // runs of 1 with some to spare. How sums of 0.3 round decides the exact step, so only an end
    // is asked for.
    EXPECT_GT(runByHand(repeat, nullptr, std::vector<float>(14, 0.3f)), 0);
    // No frame falls exactly on the end of each run, yet every run must be brought to exactly 1
    // before the next one starts.
    EXPECT_EQ(std::count(inner->updates.begin(), inner->updates.end(), 1.0f), 3);
    EXPECT_EQ(countOf(log, "a:start"), 3);
    EXPECT_EQ(log.back(), "a:stop");
    // Each run restarts from its own beginning: progress falls back after each run.
    int restarts = 0;
    for (size_t i = 1; i < inner->updates.size(); ++i)
        restarts += inner->updates[i] < inner->updates[i - 1] ? 1 : 0;
    // Three runs meet at two points, and progress may fall only there.
    EXPECT_EQ(restarts, 2);
}

TEST(CCActionIntervalTest, RepeatOfAnInstantActionRunsItAsOftenAsAsked)
{
    // Zero is a case of its own: the repeat must still come to an end, but without running its
    // action.
    for (unsigned int times : {0u, 1u, 3u}) {
        SCOPED_TRACE(times);
        ProbeInstant* call = ProbeInstant::create(nullptr, "call");
        CCRepeat* repeat = CCRepeat::create(call, times);
        EXPECT_GT(runByHand(repeat, nullptr, {0.1f, 0.1f, 0.1f}), 0);
        EXPECT_EQ(call->runs, static_cast<int>(times));

        CCRepeat* copy = static_cast<CCRepeat*>(repeat->copy()->autorelease());
        // The copy has its own inner action, whose count starts at 0, so the runs have to be read
        // from that one and not from the original.
        ProbeInstant* copiedCall = static_cast<ProbeInstant*>(copy->getInnerAction());
        runByHand(copy, nullptr, {0.1f, 0.1f, 0.1f});
        EXPECT_EQ(copiedCall->runs, static_cast<int>(times));
    }
}

TEST(CCActionIntervalTest, RepeatForeverCarriesTheLeftOverTimeIntoTheNextRun)
{
    std::vector<std::string> log;
    ProbeAction* inner = ProbeAction::create(1, &log, "a");
    CCRepeatForever* forever = CCRepeatForever::create(inner);
    // The result is -1 because the action never reports that it is done.
    EXPECT_EQ(runByHand(forever, nullptr, {0.4f, 0.4f, 0.4f, 0.4f}), -1);
    // The steps give 0, 0.4, 0.8 and then 1.2, which is cut to 1. The 0.2 left over goes into a
    // new run in the same frame, so that frame adds three updates: 1, 0 and 0.2.
    ASSERT_EQ(inner->updates.size(), 6u);
    EXPECT_FLOAT_EQ(inner->updates[2], 0.8f);
    EXPECT_FLOAT_EQ(inner->updates[3], 1.0f);
    EXPECT_FLOAT_EQ(inner->updates[4], 0.0f);
    // The remainder comes from float sums and a subtraction, so it is compared with a tolerance.
    EXPECT_NEAR(inner->updates[5], 0.2f, 1e-6);
    EXPECT_EQ(countOf(log, "a:start"), 2);
}

TEST(CCActionIntervalTest, StoppingRepeatForeverStopsItsInnerAction)
{
    std::vector<std::string> log;
    ProbeAction* inner = ProbeAction::create(1, &log, "a");
    CCRepeatForever* forever = CCRepeatForever::create(inner);
    runByHand(forever, nullptr, {0.1f, 0.1f});
    // The action never finishes by itself, so it is still running here and the stop has to come
    // from outside. Without passing it on, the inner action would never be told to stop.
    forever->stop();
    EXPECT_EQ(log.back(), "a:stop");
    EXPECT_EQ(inner->getTarget(), nullptr);
}

TEST(CCActionIntervalTest, ReversesOfContainersReverseTheirChildren)
{
    std::vector<std::string> log;
    CCSequence* seq = CCSequence::createWithTwoActions(ProbeAction::create(1, &log, "a"),
                                                       ProbeAction::create(2, &log, "b"));
    // The reversed children swap places, so the 2-second one comes first. The second frame covers
    // all 3 seconds at once, which is why the other child goes straight to 1.
    runByHand(seq->reverse(), nullptr, {0, 3});
    EXPECT_THAT(log, ElementsAre("b':start", "b':update(0)", "b':update(1)", "b':stop", "a':start", "a':update(1)",
                                 "a':stop"));

    CCRepeat* repeat = static_cast<CCRepeat*>(CCRepeat::create(ProbeAction::create(1, &log, "r"), 2)->reverse());
    EXPECT_FLOAT_EQ(repeat->getDuration(), 2.0f);
    // The repeat keeps its count of two and wraps the reversed inner action, which the probe marks
    // with an apostrophe.
    EXPECT_EQ(static_cast<ProbeAction*>(repeat->getInnerAction())->name, "r'");

    // The reverse of a reverse-time is the original played forwards again.
    CCActionInterval* again = CCReverseTime::create(ProbeAction::create(1, &log, "z"))->reverse();
    // The name shows a copy of the wrapped action, not a reversed one, which would end in an
    // apostrophe.
    EXPECT_EQ(static_cast<ProbeAction*>(again)->name, "z#copy");
}

TEST(CCActionIntervalTest, NullPartsAreMisuseChecks)
{
    ProbeAction* a = ProbeAction::create(1, nullptr, "a");
    struct Row
    {
        // The condition as the assertion prints it. NULL appears as __null, which is what GCC and
        // Clang expand it to, so these texts are tied to those compilers.
        const char* check;
        std::function<void()> call;
    };
    const std::vector<Row> rows = {
        {"pActionOne != __null", [&] { CCSequence::createWithTwoActions(NULL, a); }},
        {"pActionTwo != __null", [&] { CCSequence::createWithTwoActions(a, NULL); }},
        {"pAction1 != __null", [&] { CCSpawn::createWithTwoActions(NULL, a); }},
        {"pAction2 != __null", [&] { CCSpawn::createWithTwoActions(a, NULL); }},
        {"pAction != __null", [&] { CCRepeatForever::create(NULL); }},
        {"pAction != __null", [&] { CCReverseTime::create(NULL); }},
        {"pAction != __null", [&] { CCRepeat::create(NULL, 2); }},
        {"pTarget != __null", [&] { CCTargetedAction::create(NULL, a); }},
        {"false", [&] { CCTargetedAction().reverse(); }},
        {"0", [&] { a->setAmplitudeRate(2); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.check);
        // Each call runs in a child process, so a failed assertion ends only that one and the loop
        // goes on. The wording around the condition is that of glibc.
        EXPECT_DEATH(row.call(), std::string("Assertion `") + row.check + "' failed");
    }
    // The qualified call skips the override in CCDelayTime and reaches the base version, which
    // only reports that a subclass has to supply its own.
    EXPECT_MISUSE(CCDelayTime::create(1)->CCActionInterval::reverse(), "CCIntervalAction: reverse not implemented.");
}

TEST(CCActionIntervalTest, MisuseFromAScriptBecomesAScriptErrorAndLeavesNothingBehind)
{
    fennec_test::ScopedRecordingEngine engine;
    // In this mode the engine turns a failed check into an exception. The same null arguments end
    // the process in the test above, where no engine is set.
    engine->assertMode = fennec_test::RecordingScriptEngine::kRaiseAsserts;

    EXPECT_THROW(CCRepeat::create(NULL, 3), fennec_test::ScriptAssertRaised);
    // Both arguments are null, and the message checked below shows that the target is looked at
    // first.
    EXPECT_THROW(CCTargetedAction::create(NULL, NULL), fennec_test::ScriptAssertRaised);
    ASSERT_EQ(engine->count("handleAssert"), 2u);
    EXPECT_EQ(engine->calls[0].text, "CCRepeat::create: the action to repeat must not be nil");
    EXPECT_EQ(engine->calls[1].text, "CCTargetedAction::create: the target must not be nil");
}

// Separate from the plain tests above because it uses nodes and the shared action manager, which
// the director fixture provides.
class CCTargetedActionTest : public fennec_test::DirectorTest
{
};

TEST_F(CCTargetedActionTest, RunsItsInnerActionOnTheForcedTarget)
{
    CCNode* runner = CCNode::create();
    CCNode* other = CCNode::create();
    CCTargetedAction* targeted = CCTargetedAction::create(other, CCMoveBy::create(1, ccp(10, 0)));
    EXPECT_EQ(targeted->getForcedTarget(), other);

    fennec_test::actionManager()->addAction(targeted, runner, false);
    // The first frame counts as 0, so three frames of 0.5 bring the 1-second move to its end.
    for (int i = 0; i < 3; ++i)
        fennec_test::actionFrame(0.5f);

    EXPECT_FLOAT_EQ(other->getPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(runner->getPosition().x, 0.0f);
    // The manager keeps the action under the node it was added to, not under the one that moves,
    // so that is where its removal must show.
    EXPECT_EQ(fennec_test::actionManager()->numberOfRunningActionsInTarget(runner), 0u);

    CCTargetedAction* copy = static_cast<CCTargetedAction*>(targeted->copy()->autorelease());
    // The copy acts on the same node; the target is shared, not duplicated.
    EXPECT_EQ(copy->getForcedTarget(), other);
}
