// Touch delivery: priorities, claiming and swallowing, standard sets, and registrations
// made while a delivery runs.
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "support/MisuseCheck.h"
#include "touch_dispatcher/CCTouchHandler.h"
#include "touch_dispatcher/TouchRecorder.h"

using namespace fennec;
using fennec_test::TouchRecorder;
using Log = std::vector<std::string>;

namespace {

// Touches of one set are walked in address order, which a test does not choose.
Log sorted(Log log)
{
    std::sort(log.begin(), log.end());
    return log;
}

// Gives each test its own dispatcher, log and autorelease pool. The recorders write into the
// fixture's log through a pointer, so they must not be called once the fixture is gone.
class TouchDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Objects autoreleased during a test, such as the sets, gather in this pool until TearDown
        // pops it.
        CCPoolManager::sharedPoolManager()->push();
        dispatcher.init();
    }
    void TearDown() override
    {
        // The delegates are unregistered before the fixture gives up its own references, so the
        // dispatcher lets go of recorders that are still alive. The pool goes last, as it may
        // still hold handlers that refer to them.
        dispatcher.removeAllDelegates();
        for (CCObject* o : owned)
            o->release();
        for (CCTouch* t : touches)
            t->release();
        CCPoolManager::sharedPoolManager()->pop();
    }

    TouchRecorder* recorder(const char* name)
    {
        TouchRecorder* r = new TouchRecorder(name, &log);
        // The reference from new belongs to the fixture, so a test uses the pointer without
        // releasing it.
        owned.push_back(r);
        return r;
    }

    // A set of fresh touches with the given ids.
    CCSet* set(std::initializer_list<int> ids)
    {
        CCSet* s = CCSet::create();
        for (int id : ids) {
            CCTouch* t = touchWithId(id);
            s->addObject(t);
        }
        return s;
    }

    // Returns the same object for an id throughout a test. Sets built separately for began and
    // ended therefore hold the same touch, which a handler needs in order to recognise one it has
    // claimed.
    CCTouch* touchWithId(int id)
    {
        for (CCTouch* t : touches)
            if (t->getID() == id)
                return t;
        CCTouch* t = new CCTouch();
        t->setTouchInfo(id, 0, 0);
        touches.push_back(t);
        return t;
    }

    CCTouchDispatcher dispatcher;
    Log log;
    std::vector<CCObject*> owned;
    std::vector<CCTouch*> touches;
};

// B is added after A at the same priority 0 and is called before it; M, added last with -128,
// comes first because of its priority and not its age.
TEST_F(TouchDispatcherTest, LowerPriorityFirstAndNewestFirstAtEqualPriority)
{
    TouchRecorder* a = recorder("A");
    TouchRecorder* b = recorder("B");
    TouchRecorder* m = recorder("M");
    for (TouchRecorder* r : { a, b, m })
        r->claims = false;
    dispatcher.addTargetedDelegate(a, 0, false);
    dispatcher.addTargetedDelegate(b, 0, false);
    dispatcher.addTargetedDelegate(m, -128, false);

    dispatcher.touchesBegan(set({ 0 }), NULL);

    EXPECT_EQ(log, (Log{ "M:began:0", "B:began:0", "A:began:0" }));
}

// S is offered both touches and claims touch 0, which then vanishes for L and Std, while touch 1
// passes on to them. Moved and ended must keep to the same split without asking S again.
TEST_F(TouchDispatcherTest, SwallowedClaimIsHiddenFromLaterHandlersInEveryPhase)
{
    TouchRecorder* swallower = recorder("S");
    TouchRecorder* later = recorder("L");
    TouchRecorder* standard = recorder("Std");
    // Claims only touch 0.
    swallower->onBegan = [swallower](CCTouch* t) { swallower->claims = t->getID() == 0; };
    later->claims = true;
    dispatcher.addTargetedDelegate(swallower, -1, true);
    dispatcher.addTargetedDelegate(later, 0, false);
    dispatcher.addStandardDelegate(standard, 0);

    CCSet* both = set({ 0, 1 });
    dispatcher.touchesBegan(both, NULL);
    dispatcher.touchesMoved(both, NULL);
    dispatcher.touchesEnded(both, NULL);

    // Both sides are sorted because touches 0 and 1 may reach S in either order; the checks by
    // index below restore what sorting hides.
    EXPECT_EQ(sorted(log), sorted(Log{ "S:began:0", "S:began:1", "L:began:1", "Std:Began:1",
                                       "S:moved:0", "L:moved:1", "Std:Moved:1",
                                       "S:ended:0", "L:ended:1", "Std:Ended:1" }));
    // Each phase is complete before the next begins; standard handlers come last.
    EXPECT_EQ(log[3], "Std:Began:1");
    // Four began lines fill places 0 to 3 and three moved lines places 4 to 6, so the standard
    // handler's line closes each phase.
    EXPECT_EQ(log[6], "Std:Moved:1");
    // The view's set itself is never changed.
    EXPECT_EQ(both->count(), 2);

    // The only touch swallowed: the standard handlers are not called at all.
    log.clear();
    // The callback has to go first: for touch 2 it would set claims back to false and undo the
    // next line.
    swallower->onBegan = nullptr;
    swallower->claims = true;
    dispatcher.touchesBegan(set({ 2 }), NULL);
    EXPECT_EQ(log, (Log{ "S:began:2" }));
}

// Claiming without swallowing hides nothing. Std is called after N although its priority 0 is
// lower than N's 1, so targeted handlers as a group come before standard ones.
TEST_F(TouchDispatcherTest, NonSwallowingClaimerLetsTheTouchGoOn)
{
    TouchRecorder* first = recorder("F");
    TouchRecorder* second = recorder("N");
    TouchRecorder* standard = recorder("Std");
    dispatcher.addTargetedDelegate(first, 0, false);
    dispatcher.addTargetedDelegate(second, 1, false);
    dispatcher.addStandardDelegate(standard, 0);

    dispatcher.touchesBegan(set({ 3 }), NULL);
    dispatcher.touchesCancelled(set({ 3 }), NULL);

    EXPECT_EQ(log, (Log{ "F:began:3", "N:began:3", "Std:Began:3",
                         "F:cancelled:3", "N:cancelled:3", "Std:Cancelled:3" }));
    CCTargetedTouchHandler* h = static_cast<CCTargetedTouchHandler*>(dispatcher.findHandler(first));
    // Cancelling a touch must also drop it from the claimed set, or the handler would go on
    // treating it as its own.
    EXPECT_EQ(h->getClaimedTouches()->count(), 0);
}

// The same touch object comes back in the moved and ended sets, yet a handler that answered false
// at began hears no more of it.
TEST_F(TouchDispatcherTest, RefusalAtBeganGetsNoLaterPhases)
{
    TouchRecorder* r = recorder("R");
    r->claims = false;
    dispatcher.addTargetedDelegate(r, 0, true);

    dispatcher.touchesBegan(set({ 0 }), NULL);
    dispatcher.touchesMoved(set({ 0 }), NULL);
    dispatcher.touchesEnded(set({ 0 }), NULL);

    EXPECT_EQ(log, (Log{ "R:began:0" }));
}

// A removal made during a delivery waits until its end, so R still gets the second touch. Its
// callback then asks for the same removal twice, which must do no harm.
TEST_F(TouchDispatcherTest, DelegateRemovingItselfInBeganStillSeesTheRestOfTheSet)
{
    TouchRecorder* r = recorder("R");
    r->claims = false;
    r->onBegan = [this, r](CCTouch*) { dispatcher.removeDelegate(r); };
    dispatcher.addTargetedDelegate(r, 0, false);

    dispatcher.touchesBegan(set({ 0, 1 }), NULL);
    EXPECT_EQ(sorted(log), (Log{ "R:began:0", "R:began:1" }));
    EXPECT_EQ(dispatcher.findHandler(r), nullptr);

    dispatcher.touchesBegan(set({ 2 }), NULL);
    // The size is still 2: touch 2 found no handler left to log it.
    EXPECT_EQ(log.size(), 2u);
}

// Covers three orders of calls made inside began: remove then add, add then remove, and an
// addition alone. T has priority 0 and K has 5, so the changes to K are asked for before K's own
// turn.
TEST_F(TouchDispatcherTest, RegistrationsDuringADeliveryFollowTheDeferralRules)
{
    TouchRecorder* trigger = recorder("T");
    TouchRecorder* kept = recorder("K");
    TouchRecorder* withdrawn = recorder("W");
    dispatcher.addTargetedDelegate(kept, 5, true);
    trigger->claims = false;
    trigger->onBegan = [&](CCTouch*) {
        // Removing and adding again keeps the earlier registration, kind and priority.
        dispatcher.removeDelegate(kept);
        dispatcher.addStandardDelegate(kept, -50);
        // Adding and removing again withdraws the addition.
        dispatcher.addTargetedDelegate(withdrawn, 0, true);
        dispatcher.removeDelegate(withdrawn);
    };
    dispatcher.addTargetedDelegate(trigger, 0, false);

    dispatcher.touchesBegan(set({ 0 }), NULL);

    CCTouchHandler* h = dispatcher.findHandler(kept);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(dynamic_cast<CCTargetedTouchHandler*>(h), nullptr);
    // Priority 5 and not -50, together with the targeted type and the empty standard list, shows
    // that the second registration of K left no trace.
    EXPECT_EQ(h->getPriority(), 5);
    EXPECT_EQ(dispatcher.getStandardHandlers()->count(), 0u);
    EXPECT_EQ(dispatcher.findHandler(withdrawn), nullptr);

    // An addition alone joins after the delivery, by its priority.
    trigger->onBegan = [&](CCTouch*) { dispatcher.addTargetedDelegate(withdrawn, -1, false); };
    log.clear();
    dispatcher.touchesBegan(set({ 1 }), NULL);
    // W is missing although its priority -1 would put it ahead of T: it joins after the delivery
    // that added it. K still answers, as its registration survived the first round.
    EXPECT_EQ(log, (Log{ "T:began:1", "K:began:1" }));
    ASSERT_NE(dispatcher.findHandler(withdrawn), nullptr);
    // Once the delivery is over, W with -1 sorts ahead of T with 0 and K with 5.
    EXPECT_EQ(dispatcher.getTargetedHandlers()->objectAtIndex(0), dispatcher.findHandler(withdrawn));
}

// The removal empties the lists after the delivery and not in the middle of it, so S still
// receives the touch. Late is registered after the call to remove everything, and is dropped with
// the rest.
TEST_F(TouchDispatcherTest, RemoveAllDelegatesInsideAHandlerAlsoTakesNewRegistrations)
{
    TouchRecorder* r = recorder("R");
    TouchRecorder* late = recorder("Late");
    r->onBegan = [&](CCTouch*) {
        dispatcher.removeAllDelegates();
        dispatcher.addStandardDelegate(late, 0);
    };
    dispatcher.addTargetedDelegate(r, 0, false);
    dispatcher.addStandardDelegate(recorder("S"), 0);

    dispatcher.touchesBegan(set({ 0 }), NULL);

    EXPECT_EQ(log, (Log{ "R:began:0", "S:Began:0" }));
    EXPECT_EQ(dispatcher.getTargetedHandlers()->count(), 0u);
    EXPECT_EQ(dispatcher.getStandardHandlers()->count(), 0u);
}

// Raising A from 0 to 2 moves it behind B, which stays at 1.
TEST_F(TouchDispatcherTest, SetPriorityReordersOnlyOnChange)
{
    TouchRecorder* a = recorder("A");
    TouchRecorder* b = recorder("B");
    a->claims = b->claims = false;
    dispatcher.addTargetedDelegate(a, 0, false);
    dispatcher.addTargetedDelegate(b, 1, false);

    dispatcher.setPriority(2, a);
    dispatcher.touchesBegan(set({ 0 }), NULL);
    EXPECT_EQ(log, (Log{ "B:began:0", "A:began:0" }));

    // The statement of a death test runs in a child process, so the extra recorder is never added
    // to this process's owned list.
    EXPECT_DEATH(dispatcher.setPriority(0, recorder("Unregistered")), "pHandler != NULL");
}

// With dispatch off a touch is neither logged nor claimed, so no claim is left over for later
// phases.
TEST_F(TouchDispatcherTest, NothingIsDeliveredWhileDispatchIsOff)
{
    TouchRecorder* r = recorder("R");
    dispatcher.addTargetedDelegate(r, 0, false);
    dispatcher.setDispatchEvents(false);

    dispatcher.touchesBegan(set({ 0 }), NULL);

    EXPECT_TRUE(log.empty());
    EXPECT_EQ(static_cast<CCTargetedTouchHandler*>(dispatcher.findHandler(r))->getClaimedTouches()->count(), 0);
}

// The exception passes through touchesBegan to the caller, so the dispatcher must give up its lock
// during unwinding. If it stayed locked, later registrations would be held back as if a delivery
// were still running.
TEST_F(TouchDispatcherTest, AnErrorUnwindingFromAHandlerLeavesTheDispatcherUnlocked)
{
    TouchRecorder* r = recorder("R");
    r->onBegan = [](CCTouch*) { throw std::runtime_error("script error"); };
    dispatcher.addTargetedDelegate(r, 0, false);
    dispatcher.addStandardDelegate(recorder("S"), 0);

    EXPECT_THROW(dispatcher.touchesBegan(set({ 0 }), NULL), std::runtime_error);

    // Not locked: a registration takes effect at once.
    TouchRecorder* next = recorder("N");
    dispatcher.addTargetedDelegate(next, 0, false);
    EXPECT_NE(dispatcher.findHandler(next), nullptr);
}

TEST_F(TouchDispatcherTest, MisuseChecks)
{
    EXPECT_MISUSE(dispatcher.addTargetedDelegate(NULL, 0, true), "touch delegate should not be null");
    TouchRecorder* r = recorder("R");
    dispatcher.addStandardDelegate(r, 0);
    // The expected text is a regular expression, hence the escaped parentheses. A second
    // registration in the same list is refused even with another priority.
    EXPECT_DEATH(dispatcher.addStandardDelegate(r, 1), "getDelegate\\(\\) != pHandler->getDelegate\\(\\)");
    // The phases are counted from zero and there are four of them, so 4 is the first index out of
    // range.
    EXPECT_DEATH(dispatcher.touches(set({ 0 }), NULL, 4), "uIndex < ccTouchMax");
    // A NULL removal is ignored; the same delegate may be targeted and standard at once.
    dispatcher.removeDelegate(NULL);
    // The check for duplicates looks at one list at a time, so R may sit in both and each count is
    // 1.
    dispatcher.addTargetedDelegate(r, 0, false);
    EXPECT_EQ(dispatcher.getStandardHandlers()->count(), 1u);
    EXPECT_EQ(dispatcher.getTargetedHandlers()->count(), 1u);
}

TEST_F(TouchDispatcherTest, HandlersKeepTheirDelegateAlive)
{
    // Made with new and not through recorder(), so this test owns the reference and releases it
    // itself; TearDown must not release it a second time.
    TouchRecorder* r = new TouchRecorder("R", &log);
    const unsigned int before = r->retainCount();
    dispatcher.addTargetedDelegate(r, 0, true);
    EXPECT_EQ(r->retainCount(), before + 1);
    dispatcher.removeDelegate(r);
    // The pool is drained before counting, because a handler waiting there for its release can
    // still hold the delegate.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(r->retainCount(), before);
    r->release();
}

// The first call sets both the start and the current point, while the previous point still shows
// the initial (0, 0). From the second call on, the old current point (10, 20) becomes the previous
// one and the start stays fixed.
TEST(TouchTest, StartPreviousAndCurrentPoints)
{
    CCTouch touch;
    touch.setTouchInfo(2, 10, 20);
    EXPECT_EQ(touch.getID(), 2);
    EXPECT_TRUE(touch.getStartLocationInView().equals(CCPointMake(10, 20)));
    EXPECT_TRUE(touch.getLocationInView().equals(CCPointMake(10, 20)));
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(CCPointMake(0, 0)));

    touch.setTouchInfo(2, 15, 25);
    EXPECT_TRUE(touch.getLocationInView().equals(CCPointMake(15, 25)));
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(CCPointMake(10, 20)));
    EXPECT_TRUE(touch.getStartLocationInView().equals(CCPointMake(10, 20)));
}

} // namespace
