// The vertex effects: each update rebuilds the mesh from the undistorted vertices with its
// own formula. Positions and radii are in window points, the space of the mesh.
#ifndef FENNEC_ACTIONS_CCACTIONGRID3D_H
#define FENNEC_ACTIONS_CCACTIONGRID3D_H

#include "actions/CCActionGrid.h"

NS_FN_BEGIN

// Waves along the diagonal, in z.
class CCWaves3D : public AmplitudeEffect<CCGrid3DAction>
{
public:
    static CCWaves3D* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    unsigned int m_nWaves;
};

// Turns the image about its vertical axis; the grid is always one cell.
class CCFlipX3D : public CCGrid3DAction
{
public:
    static CCFlipX3D* create(float duration);
    virtual bool initWithDuration(float duration);
    // Any grid but 1 x 1 is a misuse.
    virtual bool initWithSize(const CCSize& gridSize, float duration);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;
};

// Turns the image about its horizontal axis.
class CCFlipY3D : public CCFlipX3D
{
public:
    static CCFlipY3D* create(float duration);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;
};

// A lens bulging the image in z around a position; computed once per position change.
class CCLens3D : public CCGrid3DAction
{
public:
    CCLens3D();

    static CCLens3D* create(float duration, const CCSize& gridSize, const CCPoint& position, float radius);
    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius);
    using CCGridAction::initWithDuration;

    float getLensEffect() { return m_fLensEffect; }
    void setLensEffect(float fLensEffect) { m_fLensEffect = fLensEffect; }
    void setConcave(bool bConcave) { m_bConcave = bConcave; }
    const CCPoint& getPosition() { return m_position; }
    // A position equal to the present one changes nothing (the lens is not recomputed).
    void setPosition(const CCPoint& position);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    CCPoint m_position;
    float m_fRadius;
    float m_fLensEffect;
    bool m_bConcave;
    bool m_bDirty;
};

// Rings spreading in z from a position, fading towards the radius.
class CCRipple3D : public AmplitudeEffect<CCGrid3DAction>
{
public:
    static CCRipple3D* create(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                              unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                          unsigned int waves, float amplitude);
    using CCGridAction::initWithDuration;

    const CCPoint& getPosition() { return m_position; }
    void setPosition(const CCPoint& position) { m_position = position; }
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    CCPoint m_position;
    float m_fRadius;
    unsigned int m_nWaves;
};

// Every vertex jumps by a random whole offset in [-range, range - 1] each frame; a range
// below 1 moves nothing.
class CCShaky3D : public CCGrid3DAction
{
public:
    static CCShaky3D* create(float duration, const CCSize& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    int m_nRandrange;
    bool m_bShakeZ;
};

// The inner vertices sway in x and y; the border stays.
class CCLiquid : public AmplitudeEffect<CCGrid3DAction>
{
public:
    static CCLiquid* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    unsigned int m_nWaves;
};

// Waves in the image plane: vertical waves move x, horizontal ones move y.
class CCWaves : public AmplitudeEffect<CCGrid3DAction>
{
public:
    static CCWaves* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                           bool horizontal, bool vertical);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                          bool horizontal, bool vertical);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    unsigned int m_nWaves;
    bool m_bVertical;
    bool m_bHorizontal;
};

// Turns the image around a position, more the farther a vertex is from the grid's middle.
class CCTwirl : public AmplitudeEffect<CCGrid3DAction>
{
public:
    static CCTwirl* create(float duration, const CCSize& gridSize, const CCPoint& position, unsigned int twirls,
                           float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, unsigned int twirls,
                          float amplitude);
    using CCGridAction::initWithDuration;

    const CCPoint& getPosition() { return m_position; }
    void setPosition(const CCPoint& position) { m_position = position; }
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    CCPoint m_position;
    unsigned int m_nTwirls;
};

// A page turning from the bottom-right corner.
class CCPageTurn3D : public CCGrid3DAction
{
public:
    static CCPageTurn3D* create(float duration, const CCSize& gridSize);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;
};

NS_FN_END

#endif
