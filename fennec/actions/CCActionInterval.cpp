// The interval step that turns frame times into progress, and the composition actions.
// Containers drive their children only through start, update and stop, so each child's
// progress comes from its container's, never from the child's own clock.
#include "actions/CCActionInterval.h"

#include <cfloat>
#include <cmath>

#include "actions/ActionCopy.h"
#include "actions/CCActionInstant.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "platform/CCCommon.h"

// Frame time enters through step, which adds it to an elapsed total, clamps the ratio to 0..1 and
// passes it to the virtual update; a container's update rescales that progress and hands it to its
// children. A run needs startWithTarget before the first update and stop at the end, and
// containers pass these calls on so that a child is started before it is updated. CCRepeatForever
// is the exception: it steps its inner action, which then runs on its own clock. Containers retain
// their children, give each copy children of its own because children hold per-run state, and
// build reversed actions as new objects.
NS_FN_BEGIN

// ---------------------------------------------------------------------------------------
// CCActionInterval

CCActionInterval::CCActionInterval()
: m_elapsed(0.0f)
, m_bFirstTick(true)
{
}

CCActionInterval::~CCActionInterval()
{
}

CCActionInterval* CCActionInterval::create(float d)
{
    CCActionInterval* pRet = new CCActionInterval();
    pRet->initWithDuration(d);
    pRet->autorelease();
    return pRet;
}

bool CCActionInterval::initWithDuration(float d)
{
    m_fDuration = d;
    // CCSequence and CCRepeat divide by m_fDuration when they start, so it must not stay 0 here.
    if (m_fDuration == 0)
        m_fDuration = FLT_EPSILON;
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCActionInterval> copy(pZone);
    CCFiniteTimeAction::copyWithZone(copy.zone());
    // Only the duration carries over. Elapsed time and the first-tick flag are reset, so a copy
    // taken in the middle of a run begins from the start.
    copy->initWithDuration(m_fDuration);
    return copy.get();
}

bool CCActionInterval::isDone()
{
    // Reads the action's own clock, which only step advances. A child driven by a container's
    // update therefore stays "not done" by this test, even after it has received progress 1.
    return m_elapsed >= m_fDuration;
}

void CCActionInterval::startWithTarget(CCNode* pTarget)
{
    CCFiniteTimeAction::startWithTarget(pTarget);
    m_elapsed = 0.0f;
    m_bFirstTick = true;
}

void CCActionInterval::step(float dt)
{
    // With a duration of 2 and frames of 0.5, the first step shows 0, the second 0.25 and the
    // fifth 1. An interval of length zero likewise needs two steps: the first shows 0, and the
    // second, with any ordinary frame time, shows 1 and ends it.
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }

    float progress = m_elapsed / (m_fDuration > FLT_EPSILON ? m_fDuration : FLT_EPSILON);
    if (progress > 1)
        progress = 1;
    // Written so that NaN also lands on 0.
    if (!(progress > 0))
        progress = 0;
    update(progress);
}

CCActionInterval* CCActionInterval::reverse()
{
    // Reached by an interval class that has no reverse of its own. The containers reverse
    // themselves by reversing their children, so one such child is enough to make a whole
    // composition irreversible.
    CCAssert(false, "CCIntervalAction: reverse not implemented.");
    return NULL;
}

void CCActionInterval::setAmplitudeRate(float amp)
{
    CC_UNUSED_PARAM(amp);
    // Reached when a class does not override this; callers should ask hasAmplitudeRate first.
    CCAssert(0, "");
}

// ---------------------------------------------------------------------------------------
// ExtraAction

ExtraAction* ExtraAction::create()
{
    ExtraAction* pRet = new ExtraAction();
    pRet->autorelease();
    return pRet;
}

CCObject* ExtraAction::copyWithZone(CCZone* pZone)
{
    CC_UNUSED_PARAM(pZone);
    // There is no state to copy, so a fresh object will do. Unlike the result of create it is not
    // autoreleased: the caller owns it.
    return new ExtraAction();
}

ExtraAction* ExtraAction::reverse()
{
    return ExtraAction::create();
}

void ExtraAction::update(float time)
{
    CC_UNUSED_PARAM(time);
}

void ExtraAction::step(float dt)
{
    CC_UNUSED_PARAM(dt);
}

// ---------------------------------------------------------------------------------------
// Folding lists into nested pairs, shared by sequences and spawns.

namespace {

// (a, b, c, d) becomes (((a, b), c), d); a single action is paired with ExtraAction.
template <class Pair>
Pair* foldVariableList(CCFiniteTimeAction* pAction1, va_list args)
{
    // The list is read until a NULL pointer, so the terminator is part of the contract; without it
    // va_arg would read past the arguments.
    if (pAction1 == NULL)
        return NULL;

    CCFiniteTimeAction* pNow = va_arg(args, CCFiniteTimeAction*);
    if (pNow == NULL)
        return Pair::createWithTwoActions(pAction1, ExtraAction::create());

    // Each pass wraps everything built so far as the first half of a new pair. For sequenced
    // durations 1, 2 and 3 the inner pair lasts 3 and the outer one 6, with its split at 0.5.
    CCFiniteTimeAction* pPrev = pAction1;
    while (pNow) {
        pPrev = Pair::createWithTwoActions(pPrev, pNow);
        pNow = va_arg(args, CCFiniteTimeAction*);
    }
    // The loop has run at least once here, so pPrev is a Pair and no longer the bare first action.
    return static_cast<Pair*>(pPrev);
}

// Scripts hand in arrays of anything; only finite-time actions can be composed.
template <class Pair>
Pair* foldArray(CCArray* arrayOfActions, const char* className)
{
    // A NULL array counts as an empty one.
    const unsigned int count = arrayOfActions ? arrayOfActions->count() : 0;
    if (count == 0)
        return NULL;

    // The whole array is checked before anything is built, so a bad element leaves no half-made
    // chain, and the static casts below rely on this check.
    for (unsigned int i = 0; i < count; ++i) {
        if (dynamic_cast<CCFiniteTimeAction*>(arrayOfActions->objectAtIndex(i)) == NULL) {
            CCLog("%s::create: element %u is not a finite-time action", className, i);
            return NULL;
        }
    }

    CCFiniteTimeAction* pPrev = static_cast<CCFiniteTimeAction*>(arrayOfActions->objectAtIndex(0));
    if (count == 1)
        return Pair::createWithTwoActions(pPrev, ExtraAction::create());
    for (unsigned int i = 1; i < count; ++i)
        pPrev = Pair::createWithTwoActions(pPrev, static_cast<CCFiniteTimeAction*>(arrayOfActions->objectAtIndex(i)));
    return static_cast<Pair*>(pPrev);
}

} // namespace

// ---------------------------------------------------------------------------------------
// CCSequence

CCSequence::CCSequence()
: m_split(0.0f)
, m_last(-1)
{
    // Both slots must start as NULL, because initWithTwoActions releases whatever they hold before
    // filling them.
    m_pActions[0] = NULL;
    m_pActions[1] = NULL;
}

CCSequence::~CCSequence()
{
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
}

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo)
{
    CCAssert(pActionOne != __null, "CCSequence::createWithTwoActions: the first action must not be nil");
    CCAssert(pActionTwo != __null, "CCSequence::createWithTwoActions: the second action must not be nil");
    CCSequence* pRet = new CCSequence();
    // Autoreleased before init, so a failed init needs no clean-up here: the pool frees the
    // object.
    pRet->autorelease();
    return pRet->initWithTwoActions(pActionOne, pActionTwo) ? pRet : NULL;
}

CCSequence* CCSequence::create(CCFiniteTimeAction* pAction1, ...)
{
    va_list params;
    va_start(params, pAction1);
    CCSequence* pRet = createWithVariableList(pAction1, params);
    va_end(params);
    return pRet;
}

CCSequence* CCSequence::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args)
{
    return foldVariableList<CCSequence>(pAction1, args);
}

CCSequence* CCSequence::create(CCArray* arrayOfActions)
{
    return foldArray<CCSequence>(arrayOfActions, "CCSequence");
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo)
{
    CCAssert(pActionOne != __null, "");
    CCAssert(pActionTwo != __null, "");

    initWithDuration(pActionOne->getDuration() + pActionTwo->getDuration());

    // The new children are retained before the old ones are released, so passing in a child that
    // is already held cannot destroy it in between.
    pActionOne->retain();
    pActionTwo->retain();
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
    m_pActions[0] = pActionOne;
    m_pActions[1] = pActionTwo;
    return true;
}

CCObject* CCSequence::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCSequence> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    // The children are copied too, since sharing them would let two running sequences overwrite
    // each other's progress. The pool gives up its reference to each copy later, and the retain in
    // initWithTwoActions keeps it alive.
    copy->initWithTwoActions(ccAutoreleasedCopy(m_pActions[0]), ccAutoreleasedCopy(m_pActions[1]));
    return copy.get();
}

void CCSequence::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    // Durations 1 and 3 give a split of 0.25. The children are not started here: update starts
    // each one when its turn comes, so the second sees the node as the first left it.
    m_split = m_pActions[0]->getDuration() / m_fDuration;
    m_last = -1;
}

void CCSequence::stop()
{
    // At most one child is running at a time, the one in m_last. With -1 no child has been
    // started, so there is none to stop.
    if (m_last != -1)
        m_pActions[m_last]->stop();
    CCActionInterval::stop();
}

void CCSequence::update(float t)
{
    int found = 0;
    // The default of 1 serves a child whose share of the time is zero: it gets its full progress
    // at once, and the divisions below are skipped where they would divide by zero.
    float localProgress = 1;

    // With a split of 0.25, t = 0.2 gives the first child 0.8, and t = 0.625 gives the second
    // (0.625 - 0.25) / 0.75 = 0.5. A split of 0 sends even t = 0 to the second branch.
    if (t < m_split) {
        found = 0;
        if (m_split != 0)
            localProgress = t / m_split;
    } else {
        found = 1;
        if (m_split != 1)
            localProgress = (t - m_split) / (1 - m_split);
    }

    if (found == 1) {
        if (m_last == -1) {
            // The first update already lies past the split: the first child still has
            // to run its whole course before the second one starts.
            m_pActions[0]->startWithTarget(m_pTarget);
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        } else if (m_last == 0) {
            // Frames rarely land exactly on the split. Going from t = 0.2 to 0.3 with a split of
            // 0.25, the first child last saw 0.8, so it is brought to 1 here to reach its end
            // state before the second starts.
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
    } else if (m_last == 1) {
        // Moving backwards, as under a reverse-time.
        m_pActions[1]->update(0);
        // The first child is then the new one, so it is started again below before it receives its
        // progress.
        m_pActions[1]->stop();
    }

    // An instant child is never updated twice.
    if (found == m_last && m_pActions[found]->isDone())
        return;

    // A child is started only when the turn changes. Starting it on every frame would make it take
    // its starting state afresh each time.
    if (found != m_last)
        m_pActions[found]->startWithTarget(m_pTarget);

    m_pActions[found]->update(localProgress);
    m_last = found;
}

CCActionInterval* CCSequence::reverse()
{
    // Both the order and the children are reversed, and nested pairs follow by recursion: ((a, b),
    // c) becomes c reversed, then b reversed, then a reversed.
    return CCSequence::createWithTwoActions(m_pActions[1]->reverse(), m_pActions[0]->reverse());
}

// ---------------------------------------------------------------------------------------
// CCRepeat

CCRepeat::CCRepeat()
: m_uTimes(0)
, m_uTotal(0)
, m_fNextDt(0.0f)
, m_bActionInstant(false)
, m_pInnerAction(NULL)
{
}

CCRepeat::~CCRepeat()
{
    CC_SAFE_RELEASE(m_pInnerAction);
}

CCRepeat* CCRepeat::create(CCFiniteTimeAction* pAction, unsigned int times)
{
    CCAssert(pAction != __null, "CCRepeat::create: the action to repeat must not be nil");
    CCRepeat* pRet = new CCRepeat();
    pRet->autorelease();
    return pRet->initWithAction(pAction, times) ? pRet : NULL;
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* pAction, unsigned int times)
{
    CCAssert(pAction != __null, "CCRepeat: the action to repeat must not be NULL");

    // An inner duration of 0.5 run 4 times gives 2. With times at 0 the product is 0, which
    // initWithDuration raises to FLT_EPSILON.
    initWithDuration(pAction->getDuration() * times);
    // An instant inner action runs all its repeats on one frame, as many as asked.
    m_uTimes = times;
    setInnerAction(pAction);
    // Tests the inner action's own class only: a sequence made up of instants is still treated as
    // an interval.
    m_bActionInstant = dynamic_cast<CCActionInstant*>(pAction) != NULL;
    m_uTotal = 0;
    return true;
}

void CCRepeat::setInnerAction(CCFiniteTimeAction* pAction)
{
    // Without this check, setting the same action again could release it for good if the retain
    // and release were ever reordered; as it stands, it simply skips needless work. The duration
    // and the instant flag are not touched here, since initWithAction derives them.
    if (m_pInnerAction == pAction)
        return;
    CC_SAFE_RETAIN(pAction);
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = pAction;
}

CCObject* CCRepeat::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCRepeat> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithAction(ccAutoreleasedCopy(m_pInnerAction), m_uTimes);
    return copy.get();
}

void CCRepeat::startWithTarget(CCNode* pTarget)
{
    m_uTotal = 0;
    // One run's share of the progress, 0.25 for 4 runs. For an inner duration of 0 it is 0, so
    // every deadline stays at 0.
    m_fNextDt = m_pInnerAction->getDuration() / m_fDuration;
    CCActionInterval::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeat::stop()
{
    // update may already have stopped the inner action after its last run, so an inner action's
    // stop has to tolerate being called twice.
    m_pInnerAction->stop();
    CCActionInterval::stop();
}

void CCRepeat::update(float dt)
{
    // Nothing to run: not even the inner action's starting state is shown.
    if (m_uTimes == 0)
        return;

    // dt is progress from 0 to 1 here, not seconds. With 4 runs, dt = 0.1 gives the inner action
    // 0.4 of its first run.
    if (dt < m_fNextDt) {
        m_pInnerAction->update(fmodf(dt * m_uTimes, 1.0f));
        return;
    }

    const float runShare = m_pInnerAction->getDuration() / m_fDuration;
    // A long frame can finish several runs. With 4 runs, a jump from 0.1 to 0.6 passes the
    // deadlines 0.25 and 0.5, so two runs are completed and restarted and the next deadline is
    // 0.75. For an instant the deadline never moves, and only the count ends the loop.
    while (dt > m_fNextDt && m_uTotal < m_uTimes) {
        m_pInnerAction->update(1.0f);
        m_uTotal++;
        m_pInnerAction->stop();
        m_pInnerAction->startWithTarget(m_pTarget);
        m_fNextDt += runShare;
    }

    // Float rounding can leave the last deadline just above 1.
    if (dt >= 1.0f && m_uTotal < m_uTimes)
        m_uTotal++;

    // The updates below only show progress within a run; for an instant they would fire it one
    // more time than asked.
    if (m_bActionInstant)
        return;

    // When the count was completed just above instead of in the loop, the last run has not yet
    // shown its end, and this update(1) shows it.
    if (m_uTotal == m_uTimes) {
        m_pInnerAction->update(1);
        m_pInnerAction->stop();
    } else {
        // The progress of the run that has just begun.
        m_pInnerAction->update((dt - (m_fNextDt - runShare)) * m_uTimes);
    }
}

bool CCRepeat::isDone()
{
    // Counts finished runs instead of reading the clock, so it also holds when a container drives
    // the repeat through update. With times at 0 it is true from the start.
    return m_uTotal == m_uTimes;
}

CCActionInterval* CCRepeat::reverse()
{
    return CCRepeat::create(m_pInnerAction->reverse(), m_uTimes);
}

// ---------------------------------------------------------------------------------------
// CCRepeatForever

CCRepeatForever::CCRepeatForever()
: m_pInnerAction(NULL)
{
}

CCRepeatForever::~CCRepeatForever()
{
    CC_SAFE_RELEASE(m_pInnerAction);
}

CCRepeatForever* CCRepeatForever::create(CCActionInterval* pAction)
{
    CCAssert(pAction != __null, "CCRepeatForever::create: the action to repeat must not be nil");
    CCRepeatForever* pRet = new CCRepeatForever();
    pRet->autorelease();
    return pRet->initWithAction(pAction) ? pRet : NULL;
}

bool CCRepeatForever::initWithAction(CCActionInterval* pAction)
{
    CCAssert(pAction != __null, "");
    // No duration is set, because an endless action has no length to share out. All its work is in
    // step, which the containers here never call on a child, so it is meant to be run directly and
    // not inside a sequence or spawn.
    setInnerAction(pAction);
    return true;
}

void CCRepeatForever::setInnerAction(CCActionInterval* pAction)
{
    if (m_pInnerAction == pAction)
        return;
    CC_SAFE_RETAIN(pAction);
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = pAction;
}

CCObject* CCRepeatForever::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCRepeatForever> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithAction(ccAutoreleasedCopy(m_pInnerAction));
    return copy.get();
}

void CCRepeatForever::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeatForever::stop()
{
    // The inner action runs on our target; it ends with us.
    m_pInnerAction->stop();
    CCActionInterval::stop();
}

void CCRepeatForever::step(float dt)
{
    // The inner action's own step and isDone decide when a run ends, so it has to be an interval
    // with a working clock.
    m_pInnerAction->step(dt);
    if (!m_pInnerAction->isDone())
        return;

    // The time past the end of this run belongs to the next one.
    float overshoot = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
    m_pInnerAction->startWithTarget(m_pTarget);
    // The first step after a start discards its frame time, so a zero step uses it up. If a run of
    // 1.0 stands at 0.9 and a frame of 0.3 arrives, the overshoot is 0.2; without this step that
    // 0.2 would be lost and the loop would drift behind at each repeat.
    m_pInnerAction->step(0.0f);
    m_pInnerAction->step(overshoot);
}

bool CCRepeatForever::isDone()
{
    // Ends only when stopped from outside.
    return false;
}

CCActionInterval* CCRepeatForever::reverse()
{
    return CCRepeatForever::create(m_pInnerAction->reverse());
}

// ---------------------------------------------------------------------------------------
// CCSpawn

CCSpawn::CCSpawn()
: m_pOne(NULL)
, m_pTwo(NULL)
{
}

CCSpawn::~CCSpawn()
{
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
}

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2)
{
    CCAssert(pAction1 != __null, "CCSpawn::createWithTwoActions: the first action must not be nil");
    CCAssert(pAction2 != __null, "CCSpawn::createWithTwoActions: the second action must not be nil");
    CCSpawn* pRet = new CCSpawn();
    pRet->autorelease();
    return pRet->initWithTwoActions(pAction1, pAction2) ? pRet : NULL;
}

CCSpawn* CCSpawn::create(CCFiniteTimeAction* pAction1, ...)
{
    va_list params;
    va_start(params, pAction1);
    CCSpawn* pRet = createWithVariableList(pAction1, params);
    va_end(params);
    return pRet;
}

CCSpawn* CCSpawn::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args)
{
    return foldVariableList<CCSpawn>(pAction1, args);
}

CCSpawn* CCSpawn::create(CCArray* arrayOfActions)
{
    return foldArray<CCSpawn>(arrayOfActions, "CCSpawn");
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2)
{
    CCAssert(pAction1 != __null, "");
    CCAssert(pAction2 != __null, "");

    const float d1 = pAction1->getDuration();
    const float d2 = pAction2->getDuration();
    initWithDuration(d1 > d2 ? d1 : d2);

    // Both sides get the spawn's duration, so one progress drives both.
    CCFiniteTimeAction* pOne = pAction1;
    CCFiniteTimeAction* pTwo = pAction2;
    // Durations 1 and 3 turn the first side into a sequence of that action and a delay of 2. The
    // shorter action is then finished and stopped at its own end by that sequence, while the
    // longer one runs on.
    if (d1 > d2)
        pTwo = CCSequence::createWithTwoActions(pAction2, CCDelayTime::create(d1 - d2));
    else if (d1 < d2)
        pOne = CCSequence::createWithTwoActions(pAction1, CCDelayTime::create(d2 - d1));

    // A padded side is a new autoreleased sequence, so the spawn retains the wrapper and the
    // wrapper retains the caller's action.
    pOne->retain();
    pTwo->retain();
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
    m_pOne = pOne;
    m_pTwo = pTwo;
    return true;
}

CCObject* CCSpawn::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCSpawn> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    // The sides are already padded to matching lengths, so init normally adds no further delay to
    // the copies.
    copy->initWithTwoActions(ccAutoreleasedCopy(m_pOne), ccAutoreleasedCopy(m_pTwo));
    return copy.get();
}

void CCSpawn::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_pOne->startWithTarget(pTarget);
    m_pTwo->startWithTarget(pTarget);
}

void CCSpawn::stop()
{
    m_pOne->stop();
    m_pTwo->stop();
    CCActionInterval::stop();
}

void CCSpawn::update(float time)
{
    // The second side is updated last, so where both set the same property its value is the one
    // that stays.
    if (m_pOne)
        m_pOne->update(time);
    if (m_pTwo)
        m_pTwo->update(time);
}

CCActionInterval* CCSpawn::reverse()
{
    // The padding is reversed along with the action, so a side of 1 beside one of 3 now waits 2
    // and then plays: the sides end together instead of starting together.
    return CCSpawn::createWithTwoActions(m_pOne->reverse(), m_pTwo->reverse());
}

// ---------------------------------------------------------------------------------------
// CCDelayTime

CCDelayTime* CCDelayTime::create(float d)
{
    CCDelayTime* pRet = new CCDelayTime();
    pRet->initWithDuration(d);
    pRet->autorelease();
    return pRet;
}

CCObject* CCDelayTime::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCDelayTime> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    return copy.get();
}

void CCDelayTime::update(float time)
{
    // The delay works through its duration alone, which takes up a share of the surrounding
    // sequence's progress.
    CC_UNUSED_PARAM(time);
}

CCActionInterval* CCDelayTime::reverse()
{
    return CCDelayTime::create(m_fDuration);
}

// ---------------------------------------------------------------------------------------
// CCReverseTime

CCReverseTime::CCReverseTime()
: m_pOther(NULL)
{
}

CCReverseTime::~CCReverseTime()
{
    CC_SAFE_RELEASE(m_pOther);
}

CCReverseTime* CCReverseTime::create(CCFiniteTimeAction* pAction)
{
    CCAssert(pAction != __null, "CCReverseTime::create: the action to reverse must not be nil");
    CCReverseTime* pRet = new CCReverseTime();
    pRet->autorelease();
    return pRet->initWithAction(pAction) ? pRet : NULL;
}

bool CCReverseTime::initWithAction(CCFiniteTimeAction* pAction)
{
    CCAssert(pAction != __null, "");
    // Setting the action already held is a caller error here, not a silent no-op as in the
    // setInnerAction methods.
    CCAssert(pAction != m_pOther, "");

    initWithDuration(pAction->getDuration());
    pAction->retain();
    CC_SAFE_RELEASE(m_pOther);
    m_pOther = pAction;
    return true;
}

CCObject* CCReverseTime::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCReverseTime> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithAction(ccAutoreleasedCopy(m_pOther));
    return copy.get();
}

void CCReverseTime::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    // The inner action starts normally, from the node's present state, but its first update gets
    // progress 1. The node therefore jumps to the inner action's end state and moves back from
    // there.
    m_pOther->startWithTarget(pTarget);
}

void CCReverseTime::stop()
{
    m_pOther->stop();
    CCActionInterval::stop();
}

void CCReverseTime::update(float time)
{
    if (m_pOther)
        m_pOther->update(1 - time);
}

void CCReverseTime::setAmplitudeRate(float amp)
{
    CCActionInterval* pInner = dynamic_cast<CCActionInterval*>(m_pOther);
    // The same test as hasAmplitudeRate, so a caller who asks first never reaches the asserting
    // base version. Nested time reversals pass the rate further inwards.
    if (pInner && pInner->hasAmplitudeRate()) {
        pInner->setAmplitudeRate(amp);
    } else {
        CCActionInterval::setAmplitudeRate(amp);
    }
}

bool CCReverseTime::hasAmplitudeRate()
{
    CCActionInterval* pInner = dynamic_cast<CCActionInterval*>(m_pOther);
    return pInner && pInner->hasAmplitudeRate();
}

CCActionInterval* CCReverseTime::reverse()
{
    // Undoing a reversal means playing the inner action forwards. A copy is returned so that the
    // result does not share run state with the action held here.
    CCFiniteTimeAction* pCopy = ccAutoreleasedCopy(m_pOther);
    if (CCActionInterval* pInterval = dynamic_cast<CCActionInterval*>(pCopy))
        return pInterval;
    // An instant inner action has no interval form of its own; a pair with a no-op
    // plays it the same way.
    return CCSequence::createWithTwoActions(pCopy, ExtraAction::create());
}

// ---------------------------------------------------------------------------------------
// CCTargetedAction

CCTargetedAction::CCTargetedAction()
: m_pForcedTarget(NULL)
, m_pAction(NULL)
{
}

CCTargetedAction::~CCTargetedAction()
{
    CC_SAFE_RELEASE(m_pForcedTarget);
    CC_SAFE_RELEASE(m_pAction);
}

CCTargetedAction* CCTargetedAction::create(CCNode* pTarget, CCFiniteTimeAction* pAction)
{
    // The inner action starts on this node: without one it would start on nothing.
    CCAssert(pTarget != __null, "CCTargetedAction::create: the target must not be nil");
    CCAssert(pAction != __null, "CCTargetedAction::create: the action must not be nil");
    CCTargetedAction* pRet = new CCTargetedAction();
    pRet->autorelease();
    return pRet->initWithTarget(pTarget, pAction) ? pRet : NULL;
}

bool CCTargetedAction::initWithTarget(CCNode* pTarget, CCFiniteTimeAction* pAction)
{
    CCAssert(pAction != __null, "CCTargetedAction: the action must not be NULL");

    initWithDuration(pAction->getDuration());
    // The node is retained, so it stays alive as long as this action does, even if it leaves the
    // scene.
    setForcedTarget(pTarget);
    pAction->retain();
    CC_SAFE_RELEASE(m_pAction);
    m_pAction = pAction;
    return true;
}

CCObject* CCTargetedAction::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCTargetedAction> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    // The copy aims at the same node but gets its own inner action.
    copy->initWithTarget(m_pForcedTarget, ccAutoreleasedCopy(m_pAction));
    return copy.get();
}

void CCTargetedAction::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    // The node passed in is the one this action is run on; the inner action sees only the forced
    // target.
    m_pAction->startWithTarget(m_pForcedTarget);
}

void CCTargetedAction::stop()
{
    m_pAction->stop();
    CCActionInterval::stop();
}

void CCTargetedAction::update(float time)
{
    m_pAction->update(time);
}

CCNode* CCTargetedAction::getForcedTarget()
{
    return m_pForcedTarget;
}

void CCTargetedAction::setForcedTarget(CCNode* pForcedTarget)
{
    if (m_pForcedTarget == pForcedTarget)
        return;
    // A change during a run does not reach the inner action, which keeps the node it was started
    // on until the next startWithTarget.
    CC_SAFE_RETAIN(pForcedTarget);
    CC_SAFE_RELEASE(m_pForcedTarget);
    m_pForcedTarget = pForcedTarget;
}

NS_FN_END
