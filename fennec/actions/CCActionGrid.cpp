// Starting grid actions on their target (new grid, reuse, or nothing when no grid can be
// made), the amplitude curves and the two instant grid actions.
#include "actions/CCActionGrid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"

// Manages the life of a grid on a node, from the start of an effect through its updates.
// startWithTarget either keeps the grid already there or installs a new one, and records success
// in m_bGridInstalled. The vertex and tile accessors then reach the mesh through ownGrid, which
// checks on each call that the target still carries a suitable grid. Amplitude modifiers wrap such
// an effect and set its rate before forwarding each update. The instant actions only change the
// grid's active flag or reuse count, which the next startWithTarget reads.
NS_FN_BEGIN

namespace {

// Autoreleased before initialisation, so that a misuse check unwinding into a script
// leaks nothing; NULL when the initialisation fails.
template <class Action, class Init>
Action* createInitialised(Init init)
{
    Action* pRet = new Action();
    pRet->autorelease();
    return init(pRet) ? pRet : NULL;
}

// Exact float comparison, which suits sizes that are passed along unchanged; 10 and 10.0001 count
// as different grids.
bool sameGridSize(const CCSize& a, const CCSize& b)
{
    return a.width == b.width && a.height == b.height;
}

} // namespace

// For a range of 5, rand() % 10 gives 0 to 9 and the result runs from -5 to 4, so +5 never occurs.
// A range of 0 would make the modulus zero, which is undefined.
int ccGridRandomOffset(int range)
{
    // Wide arithmetic: twice a large range must not overflow.
    return static_cast<int>(static_cast<long long>(rand()) % (2LL * range) - range);
}

// ---------------------------------------------------------------------------------------
// CCGridAction

CCGridAction::CCGridAction()
: m_bGridInstalled(false)
{
}

bool CCGridAction::initWithDuration(float duration, const CCSize& gridSize)
{
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_sGridSize = gridSize;
    return true;
}

// m_bGridInstalled is deliberately not carried over: it describes one run on one target, and
// startWithTarget sets it for the copy.
CCObject* CCGridAction::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCGridAction> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_sGridSize);
    return copy.get();
}

// Placeholder for subclasses to override. If execution continues past the assert, the NULL sends
// startWithTarget down its path that logs and leaves the target alone.
CCGridBase* CCGridAction::getGrid()
{
    CCAssert(0, "");
    return NULL;
}

// Answering false means that a class without its own override never reuses a grid and always gets
// NULL from ownGrid.
bool CCGridAction::isGridOfOwnKind(CCGridBase* pGrid)
{
    CC_UNUSED_PARAM(pGrid);
    return false;
}

void CCGridAction::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    // Cleared before any early return, so that a restart which gets no grid cannot inherit the
    // flag from an earlier run and write to a mesh it did not set up.
    m_bGridInstalled = false;
    if (m_pTarget == NULL) {
        return;
    }

    CCGridBase* targetGrid = m_pTarget->getGrid();
    // A grid of the other kind keeps other arrays: it is replaced, never reused.
    if (targetGrid && targetGrid->getReuseGrid() > 0 && isGridOfOwnKind(targetGrid)) {
        if (targetGrid->isActive() && sameGridSize(targetGrid->getGridSize(), m_sGridSize)) {
            targetGrid->reuse();
            m_bGridInstalled = true;
            return;
        }
        // Control falls through after the refusal, and the action goes on to make a grid of its
        // own.
        refuseReuse(targetGrid);
    }

    // Made before the old grid is touched, so a failure here leaves the target with its present
    // grid in its present state.
    CCGridBase* newGrid = getGrid();
    if (newGrid == NULL) {
        CCLog("fennec: CCGridAction: no %g x %g grid could be made; the effect changes nothing",
              m_sGridSize.width, m_sGridSize.height);
        return;
    }
    // The old grid is switched off while it is still attached. targetGrid is a raw pointer and is
    // not used again once setGrid has replaced it.
    if (targetGrid && targetGrid->isActive()) {
        targetGrid->setActive(false);
    }
    m_pTarget->setGrid(newGrid);
    newGrid->setActive(true);
    m_bGridInstalled = true;
}

// A grid of another size (or a stopped one) cannot go on under this action. Run by a script,
// the script gets the error; started inside a sequence during a frame, the action goes on
// with a grid of its own and the log says why.
void CCGridAction::refuseReuse(CCGridBase* pGrid)
{
    char message[200];
    const CCSize& size = pGrid->getGridSize();
    snprintf(message, sizeof(message),
             "CCGridAction: the grid to reuse is %g x %g%s, the action's %g x %g; reuse a grid only with an "
             "action of its size",
             size.width, size.height, pGrid->isActive() ? "" : " and stopped", m_sGridSize.width,
             m_sGridSize.height);
    if (!cc_assert_script_compatible(message)) {
        CCLog("fennec: %s (a new grid is made)", message);
    }
    // Clears the mark because the refused grid may stay on the target if no new one can be made; a
    // later action would otherwise try to reuse it and be refused again.
    pGrid->setReuseGrid(0);
}

CCActionInterval* CCGridAction::reverse()
{
    return CCReverseTime::create(this);
}

// Checked on every access because another action may have replaced the grid since the start: if a
// 20 x 20 grid now sits where this action put a 10 x 10 one, the result is NULL. The test is by
// kind and size, not by identity.
CCGridBase* CCGridAction::ownGrid()
{
    if (!m_bGridInstalled || m_pTarget == NULL) {
        return NULL;
    }
    CCGridBase* grid = m_pTarget->getGrid();
    if (grid == NULL || !isGridOfOwnKind(grid) || !sameGridSize(grid->getGridSize(), m_sGridSize)) {
        return NULL;
    }
    return grid;
}

// ---------------------------------------------------------------------------------------
// CCGrid3DAction

CCGridBase* CCGrid3DAction::getGrid()
{
    return CCGrid3D::create(m_sGridSize);
}

bool CCGrid3DAction::isGridOfOwnKind(CCGridBase* pGrid)
{
    return dynamic_cast<CCGrid3D*>(pGrid) != NULL;
}

// The static_cast relies on ownGrid returning only grids that isGridOfOwnKind has accepted by
// dynamic_cast. A subclass that widens that test would break this cast.
CCGrid3D* CCGrid3DAction::grid3D()
{
    return static_cast<CCGrid3D*>(ownGrid());
}

// Requires an installed grid, so an update should first see that grid3D() is not NULL. Each call
// repeats the kind and size checks; a loop over a large mesh can fetch the grid once instead.
ccVertex3F CCGrid3DAction::originalVertex(const CCPoint& pos)
{
    CCGrid3D* grid = grid3D();
    CCAssert(grid, "The action's grid is not on its target");
    return grid->originalVertex(pos);
}

ccVertex3F CCGrid3DAction::vertex(const CCPoint& pos)
{
    CCGrid3D* grid = grid3D();
    CCAssert(grid, "The action's grid is not on its target");
    return grid->vertex(pos);
}

void CCGrid3DAction::setVertex(const CCPoint& pos, const ccVertex3F& vertex)
{
    CCGrid3D* grid = grid3D();
    CCAssert(grid, "The action's grid is not on its target");
    grid->setVertex(pos, vertex);
}

// ---------------------------------------------------------------------------------------
// CCTiledGrid3DAction

CCTiledGrid3DAction* CCTiledGrid3DAction::create(float duration, const CCSize& gridSize)
{
    return ccCreateGridAction<CCTiledGrid3DAction>(duration, gridSize);
}

// This class adds no fields, so the base fills in everything. A subclass with creation arguments
// needs a copy that passes them on too.
CCObject* CCTiledGrid3DAction::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCTiledGrid3DAction> copy(pZone);
    return CCGridAction::copyWithZone(copy.zone());
}

CCGridBase* CCTiledGrid3DAction::getGrid()
{
    return CCTiledGrid3D::create(m_sGridSize);
}

// dynamic_cast yields NULL for a NULL pointer as well, so a missing grid is simply not of this
// kind.
bool CCTiledGrid3DAction::isGridOfOwnKind(CCGridBase* pGrid)
{
    return dynamic_cast<CCTiledGrid3D*>(pGrid) != NULL;
}

CCTiledGrid3D* CCTiledGrid3DAction::tiledGrid()
{
    return static_cast<CCTiledGrid3D*>(ownGrid());
}

ccQuad3 CCTiledGrid3DAction::originalTile(const CCPoint& pos)
{
    CCTiledGrid3D* grid = tiledGrid();
    CCAssert(grid, "The action's grid is not on its target");
    return grid->originalTile(pos);
}

ccQuad3 CCTiledGrid3DAction::tile(const CCPoint& pos)
{
    CCTiledGrid3D* grid = tiledGrid();
    CCAssert(grid, "The action's grid is not on its target");
    return grid->tile(pos);
}

void CCTiledGrid3DAction::setTile(const CCPoint& pos, const ccQuad3& coords)
{
    CCTiledGrid3D* grid = tiledGrid();
    CCAssert(grid, "The action's grid is not on its target");
    grid->setTile(pos, coords);
}

// ---------------------------------------------------------------------------------------
// Amplitude modifiers

AmplitudeModifier::AmplitudeModifier()
: m_fRate(1.0f)
, m_pOther(NULL)
{
}

AmplitudeModifier::~AmplitudeModifier()
{
    CC_SAFE_RELEASE(m_pOther);
}

// All checks come before any change to the members, so a refused action leaves the previous inner
// action and rate in place. A NULL pAction fails the dynamic_cast and is refused like an
// unsuitable one.
bool AmplitudeModifier::initWithAction(CCAction* pAction, float duration)
{
    CCActionInterval* pInner = dynamic_cast<CCActionInterval*>(pAction);
    if (pInner == NULL || !pInner->hasAmplitudeRate()) {
        CCLog("fennec: an amplitude modifier needs a grid effect with an amplitude");
        return false;
    }
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_fRate = 1.0f;
    // Retained before the old one is released: when the same action is passed again, releasing
    // first could destroy it.
    pInner->retain();
    CC_SAFE_RELEASE(m_pOther);
    m_pOther = pInner;
    return true;
}

CCObject* AmplitudeModifier::copyInto(AmplitudeModifier* pCopy, CCZone* pZone)
{
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithAction(ccAutoreleasedCopy(m_pOther), m_fDuration);
    // Must follow initWithAction, which resets the rate to 1; in the other order a rate of 2 would
    // be lost in the copy.
    pCopy->m_fRate = m_fRate;
    return pCopy;
}

// The inner action is driven entirely from here: start, update and stop are forwarded by hand, and
// its own clock is never stepped.
void AmplitudeModifier::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    if (m_pOther) {
        m_pOther->startWithTarget(pTarget);
    }
}

void AmplitudeModifier::update(float time)
{
    if (m_pOther) {
        // Set before the inner update so that the displacements of this frame use the amplitude of
        // this frame, not the last one.
        m_pOther->setAmplitudeRate(amplitudeAt(time));
        m_pOther->update(time);
    }
}

void AmplitudeModifier::stop()
{
    if (m_pOther) {
        m_pOther->stop();
    }
    CCActionInterval::stop();
}

CCAccelDeccelAmplitude* CCAccelDeccelAmplitude::create(CCAction* pAction, float duration)
{
    return createInitialised<CCAccelDeccelAmplitude>([&](CCAccelDeccelAmplitude* p) { return p->initWithAction(pAction, duration); });
}

CCObject* CCAccelDeccelAmplitude::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCAccelDeccelAmplitude> copy(pZone);
    return copyInto(copy.get(), copy.zone());
}

// Folds progress into a triangle and raises it to the rate. Progress 0.25 and 0.75 both give f =
// 0.5, or 0.25 at rate 2, and the peak of 1 is at 0.5. Progress must stay within 0..1: beyond 1, f
// turns negative and powf returns NaN for a fractional rate.
float CCAccelDeccelAmplitude::amplitudeAt(float time)
{
    float f = time * 2;
    if (f > 1) {
        f -= 1;
        f = 1 - f;
    }
    return powf(f, m_fRate);
}

// The triangle is the same in both directions, so only the inner effect is reversed. The result is
// NULL if the reversed effect no longer reports an amplitude rate.
CCActionInterval* CCAccelDeccelAmplitude::reverse()
{
    return CCAccelDeccelAmplitude::create(m_pOther->reverse(), m_fDuration);
}

CCAccelAmplitude* CCAccelAmplitude::create(CCAction* pAction, float duration)
{
    return createInitialised<CCAccelAmplitude>([&](CCAccelAmplitude* p) { return p->initWithAction(pAction, duration); });
}

CCObject* CCAccelAmplitude::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCAccelAmplitude> copy(pZone);
    return copyInto(copy.get(), copy.zone());
}

// At rate 2, half way through gives 0.25, so the effect builds late; a rate below 1 builds early.
// Rate 0 gives full amplitude throughout, since powf(0, 0) is 1.
float CCAccelAmplitude::amplitudeAt(float time)
{
    return powf(time, m_fRate);
}

CCActionInterval* CCAccelAmplitude::reverse()
{
    return CCAccelAmplitude::create(m_pOther->reverse(), m_fDuration);
}

CCDeccelAmplitude* CCDeccelAmplitude::create(CCAction* pAction, float duration)
{
    return createInitialised<CCDeccelAmplitude>([&](CCDeccelAmplitude* p) { return p->initWithAction(pAction, duration); });
}

CCObject* CCDeccelAmplitude::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCDeccelAmplitude> copy(pZone);
    return copyInto(copy.get(), copy.zone());
}

// At rate 2, progress 0.25 gives 0.75 squared, or 0.5625. Progress above 1 would make the base
// negative, as in the triangle curve.
float CCDeccelAmplitude::amplitudeAt(float time)
{
    return powf(1 - time, m_fRate);
}

CCActionInterval* CCDeccelAmplitude::reverse()
{
    return CCDeccelAmplitude::create(m_pOther->reverse(), m_fDuration);
}

// ---------------------------------------------------------------------------------------
// CCStopGrid and CCReuseGrid

CCStopGrid* CCStopGrid::create()
{
    CCStopGrid* pRet = new CCStopGrid();
    pRet->autorelease();
    return pRet;
}

CCObject* CCStopGrid::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCStopGrid> copy(pZone);
    return CCActionInstant::copyWithZone(copy.zone());
}

// The grid stays attached to the node, merely inactive. If it was also marked for reuse, the next
// grid action of its kind refuses it as stopped and makes a new one.
void CCStopGrid::startWithTarget(CCNode* pTarget)
{
    CCActionInstant::startWithTarget(pTarget);
    CCGridBase* grid = m_pTarget ? m_pTarget->getGrid() : NULL;
    if (grid && grid->isActive()) {
        grid->setActive(false);
    }
}

CCReuseGrid::CCReuseGrid()
: m_nTimes(0)
{
}

CCReuseGrid* CCReuseGrid::create(int times)
{
    return createInitialised<CCReuseGrid>([&](CCReuseGrid* p) { return p->initWithTimes(times); });
}

// Any count is accepted and the result is always true. A count that leaves the grid's total at
// zero or below has no effect, because startWithTarget reuses only above zero.
bool CCReuseGrid::initWithTimes(int times)
{
    m_nTimes = times;
    return true;
}

CCObject* CCReuseGrid::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCReuseGrid> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    copy->initWithTimes(m_nTimes);
    return copy.get();
}

// Has to run while the previous effect's grid is still active, so it belongs after that effect and
// before any CCStopGrid. Counts add up: a grid with 1 reuse left that is given 2 more has 3.
void CCReuseGrid::startWithTarget(CCNode* pTarget)
{
    CCActionInstant::startWithTarget(pTarget);
    CCGridBase* grid = m_pTarget ? m_pTarget->getGrid() : NULL;
    if (grid && grid->isActive()) {
        grid->setReuseGrid(grid->getReuseGrid() + m_nTimes);
    }
}

NS_FN_END
