// Grid actions: interval actions that draw their target through an off-screen grid and move
// its mesh; the modifiers that shape an effect's amplitude over time; and the instant
// actions that switch a grid off or let the next effect build on its mesh.
#ifndef FENNEC_ACTIONS_CCACTIONGRID_H
#define FENNEC_ACTIONS_CCACTIONGRID_H

#include "actions/ActionCopy.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

NS_FN_BEGIN

class CCGridBase;
class CCGrid3D;
class CCTiledGrid3D;

// A whole offset in [-range, range - 1] from the process-wide rand generator, as the shaking
// effects draw them; range must be at least 1.
int ccGridRandomOffset(int range);

class CCGridAction : public CCActionInterval
{
public:
    CCGridAction();

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    // Gives the target a grid of this action's kind and size, or keeps the present one when
    // it was marked for reuse. A grid that cannot be made is logged and the target is left
    // as it was; the updates then change nothing.
    virtual void startWithTarget(CCNode* pTarget) override;
    // The same action run backwards in time (not a copy).
    virtual CCActionInterval* reverse(void) override;

    virtual bool initWithDuration(float duration, const CCSize& gridSize);
    // A new grid of this action's kind and size, autoreleased; NULL when it cannot be made.
    virtual CCGridBase* getGrid(void);

    const CCSize& getGridSize() { return m_sGridSize; }

protected:
    // The copy of an effect whose initialisation takes the duration, the grid size and then
    // its own creation arguments.
    template <class Action, class... Args>
    CCObject* copyAs(CCZone* pZone, Args... args)
    {
        ActionCopy<Action> copy(pZone);
        CCGridAction::copyWithZone(copy.zone());
        copy->initWithDuration(m_fDuration, m_sGridSize, args...);
        return copy.get();
    }

    // Whether the grid is of the kind this action's updates write.
    virtual bool isGridOfOwnKind(CCGridBase* pGrid);
    // The target's grid when this action installed or reused it and it is still the
    // target's, of this action's kind and size; NULL otherwise.
    CCGridBase* ownGrid();
    // The target's grid was marked for reuse but cannot serve this action.
    void refuseReuse(CCGridBase* pGrid);

    CCSize m_sGridSize;
    bool m_bGridInstalled;
};

// A grid action made, autoreleased before its initialisation (so that a misuse check that
// unwinds into a script leaks nothing), or NULL when the initialisation fails.
template <class Action, class... Args>
Action* ccCreateGridAction(Args... args)
{
    Action* pRet = new Action();
    pRet->autorelease();
    return pRet->initWithDuration(args...) ? pRet : NULL;
}

// What the effects with an amplitude share: the amplitude and the rate the amplitude
// modifiers drive (1 after initialisation), which scales every displacement.
template <class Base>
class AmplitudeEffect : public Base
{
public:
    float getAmplitude() { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    float getAmplitudeRate() { return m_fAmplitudeRate; }
    virtual void setAmplitudeRate(float fAmplitudeRate) override { m_fAmplitudeRate = fAmplitudeRate; }
    virtual bool hasAmplitudeRate() override { return true; }

protected:
    void initAmplitude(float fAmplitude)
    {
        m_fAmplitude = fAmplitude;
        m_fAmplitudeRate = 1.0f;
    }

    float m_fAmplitude = 0.0f;
    float m_fAmplitudeRate = 1.0f;
};

// The vertex effects' base: a continuous mesh.
class CCGrid3DAction : public CCGridAction
{
public:
    virtual CCGridBase* getGrid(void) override;

    ccVertex3F originalVertex(const CCPoint& pos);
    ccVertex3F vertex(const CCPoint& pos);
    void setVertex(const CCPoint& pos, const ccVertex3F& vertex);

protected:
    virtual bool isGridOfOwnKind(CCGridBase* pGrid) override;
    CCGrid3D* grid3D();
};

// The tile effects' base: independent tiles. Made directly, it installs a tiled grid and
// leaves it flat.
class CCTiledGrid3DAction : public CCGridAction
{
public:
    static CCTiledGrid3DAction* create(float duration, const CCSize& gridSize);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual CCGridBase* getGrid(void) override;

    ccQuad3 originalTile(const CCPoint& pos);
    ccQuad3 tile(const CCPoint& pos);
    void setTile(const CCPoint& pos, const ccQuad3& coords);

protected:
    virtual bool isGridOfOwnKind(CCGridBase* pGrid) override;
    CCTiledGrid3D* tiledGrid();
};

// Drives the amplitude rate of an inner effect (one that has an amplitude, or such an effect
// reversed) and hands it the same progress; the inner effect's own duration plays no part.
// Any other action is refused: create returns NULL.
class AmplitudeModifier : public CCActionInterval
{
public:
    AmplitudeModifier();
    virtual ~AmplitudeModifier();

    bool initWithAction(CCAction* pAction, float duration);

    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;
    virtual void stop(void) override;

    float getRate() { return m_fRate; }
    void setRate(float fRate) { m_fRate = fRate; }

protected:
    // The amplitude rate at progress t.
    virtual float amplitudeAt(float time) = 0;
    // Fills a copy of the same class with the inner action's copy, the duration and the rate.
    CCObject* copyInto(AmplitudeModifier* pCopy, CCZone* pZone);

    float m_fRate;
    CCActionInterval* m_pOther;
};

// Rises to full amplitude at the middle, then falls back to none.
class CCAccelDeccelAmplitude : public AmplitudeModifier
{
public:
    static CCAccelDeccelAmplitude* create(CCAction* pAction, float duration);
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    virtual float amplitudeAt(float time) override;
};

// Rises from no amplitude to full.
class CCAccelAmplitude : public AmplitudeModifier
{
public:
    static CCAccelAmplitude* create(CCAction* pAction, float duration);
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    virtual float amplitudeAt(float time) override;
};

// Falls from full amplitude to none.
class CCDeccelAmplitude : public AmplitudeModifier
{
public:
    static CCDeccelAmplitude* create(CCAction* pAction, float duration);
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    virtual float amplitudeAt(float time) override;
};

// Switches the target's active grid off: the node draws normally again.
class CCStopGrid : public CCActionInstant
{
public:
    static CCStopGrid* create(void);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
};

// Lets the next `times` grid actions of the same size start from the mesh the previous one
// left on the target's active grid.
class CCReuseGrid : public CCActionInstant
{
public:
    CCReuseGrid();

    static CCReuseGrid* create(int times);
    bool initWithTimes(int times);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;

protected:
    int m_nTimes;
};

NS_FN_END

#endif
