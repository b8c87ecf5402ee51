// The tile effects: each update places whole tiles again from their undistorted corners,
// moving, shrinking or hiding them.
#ifndef FENNEC_ACTIONS_CCACTIONTILEDGRID_H
#define FENNEC_ACTIONS_CCACTIONTILEDGRID_H

#include <vector>

#include "actions/CCActionGrid.h"

NS_FN_BEGIN

// Every corner of every tile jumps by a random whole offset in [-range, range - 1] each
// frame; a range below 1 moves nothing.
class CCShakyTiles3D : public CCTiledGrid3DAction
{
public:
    static CCShakyTiles3D* create(float duration, const CCSize& gridSize, int nRange, bool bShakeZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShakeZ);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    int m_nRandrange;
    bool m_bShakeZ;
};

// Throws the tiles apart once, on the first update, and leaves them there.
class CCShatteredTiles3D : public CCTiledGrid3DAction
{
public:
    static CCShatteredTiles3D* create(float duration, const CCSize& gridSize, int nRange, bool bShatterZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShatterZ);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    int m_nRandrange;
    bool m_bOnce;
    bool m_bShatterZ;
};

// One tile of a shuffle: where it is now and where it goes, in cells.
struct Tile
{
    CCPoint position;
    CCPoint startPosition;
    CCSize delta;
};

// Slides every tile to another tile's place, in an order shuffled at start. A seed other
// than the unsigned value of -1 reseeds the process-wide generator first, so the same seed
// always gives the same order.
class CCShuffleTiles : public CCTiledGrid3DAction
{
public:
    CCShuffleTiles();

    static CCShuffleTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);
    using CCGridAction::initWithDuration;

    void shuffle(unsigned int* pArray, unsigned int nLen);
    CCSize getDelta(const CCSize& pos);
    void placeTile(const CCPoint& pos, Tile* t);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    unsigned int m_nSeed;
    unsigned int m_nTilesCount;
    std::vector<unsigned int> m_pTilesOrder;
    std::vector<Tile> m_pTiles;
};

// Tiles shrink away from the bottom-left corner towards the top-right one.
class CCFadeOutTRTiles : public CCTiledGrid3DAction
{
public:
    static CCFadeOutTRTiles* create(float duration, const CCSize& gridSize);

    // 0 hides the tile, 1 or more shows it whole, anything between shrinks it.
    virtual float testFunc(const CCSize& pos, float time);
    virtual void transformTile(const CCPoint& pos, float distance);
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;
};

// Tiles shrink from the top-right corner towards the bottom-left one; tile (0, 0) stays.
class CCFadeOutBLTiles : public CCFadeOutTRTiles
{
public:
    static CCFadeOutBLTiles* create(float duration, const CCSize& gridSize);

    virtual float testFunc(const CCSize& pos, float time) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

// Rows flatten from the bottom upwards.
class CCFadeOutUpTiles : public CCFadeOutTRTiles
{
public:
    static CCFadeOutUpTiles* create(float duration, const CCSize& gridSize);

    virtual float testFunc(const CCSize& pos, float time) override;
    virtual void transformTile(const CCPoint& pos, float distance) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

// Rows flatten from the top downwards; row 0 stays.
class CCFadeOutDownTiles : public CCFadeOutUpTiles
{
public:
    static CCFadeOutDownTiles* create(float duration, const CCSize& gridSize);

    virtual float testFunc(const CCSize& pos, float time) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

// Hides the tiles one by one in a shuffled order (seed 0 when none is given).
class CCTurnOffTiles : public CCTiledGrid3DAction
{
public:
    CCTurnOffTiles();

    static CCTurnOffTiles* create(float duration, const CCSize& gridSize);
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);
    using CCGridAction::initWithDuration;

    void shuffle(unsigned int* pArray, unsigned int nLen);
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    unsigned int m_nSeed;
    unsigned int m_nTilesCount;
    std::vector<unsigned int> m_pTilesOrder;
};

// Each tile rises and sinks flat, its phase following its bottom-left corner.
class CCWavesTiles3D : public AmplitudeEffect<CCTiledGrid3DAction>
{
public:
    static CCWavesTiles3D* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    unsigned int m_nWaves;
};

// A checkerboard of tiles jumping in z, the two colours half a period apart.
class CCJumpTiles3D : public AmplitudeEffect<CCTiledGrid3DAction>
{
public:
    static CCJumpTiles3D* create(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                 float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps, float amplitude);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;

protected:
    unsigned int m_nJumps;
};

// Rows slide out sideways, alternately left (even rows) and right, by the window's width in
// pixels at the end.
class CCSplitRows : public CCTiledGrid3DAction
{
public:
    static CCSplitRows* create(float duration, unsigned int nRows);
    virtual bool initWithDuration(float duration, unsigned int nRows);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    unsigned int m_nRows;
    CCSize m_winSize;
};

// Columns slide out vertically, alternately down (even columns) and up, by the window's
// height in pixels at the end.
class CCSplitCols : public CCTiledGrid3DAction
{
public:
    static CCSplitCols* create(float duration, unsigned int nCols);
    virtual bool initWithDuration(float duration, unsigned int nCols);
    using CCGridAction::initWithDuration;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    unsigned int m_nCols;
    CCSize m_winSize;
};

NS_FN_END

#endif
