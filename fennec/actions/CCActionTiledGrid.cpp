// The tile effects' formulas, and the shuffled orders of the shuffle and turn-off effects.
#include "actions/CCActionTiledGrid.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "CCDirector.h"
#include "actions/ActionCopy.h"
#include "effects/CCGrid.h"
#include "support/CCPointExtension.h"

NS_FN_BEGIN

namespace {

const float kPi = 3.1415927f;
// The unsigned value of -1: keep the generator as it is.
const unsigned int kNoReseed = static_cast<unsigned int>(-1);

// Calls fn(x, y, coords) for every tile, columns outer, with the undistorted corners, and
// stores what fn leaves in them.
template <class Fn>
void rebuildTiles(CCTiledGrid3D* grid, const CCSize& gridSize, Fn fn)
{
    // The casts drop any fraction, so only whole columns and rows are visited; a width or height
    // below 1 visits no tile.
    const int W = static_cast<int>(gridSize.width);
    const int H = static_cast<int>(gridSize.height);
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            const CCPoint pos(static_cast<float>(x), static_cast<float>(y));
            // Starting from the original corners, not the ones now shown, keeps offsets from
            // adding up from one frame to the next. An effect that moves tiles further with time
            // must therefore work out the full offset on each call.
            ccQuad3 coords = grid->originalTile(pos);
            fn(x, y, coords);
            grid->setTile(pos, coords);
        }
    }
}

// Adds the same offset to all four corners, so the tile moves without changing its shape or size.
void shiftQuad(ccQuad3& coords, float dx, float dy, float dz)
{
    ccVertex3F* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
    for (ccVertex3F* corner : corners) {
        corner->x += dx;
        corner->y += dy;
        corner->z += dz;
    }
}

// Each corner of every tile moves by its own random offsets: all x first, then all y, then z.
void shakeTiles(CCTiledGrid3D* grid, const CCSize& gridSize, int range, bool shakeZ)
{
    // With a range below 1 no offset is drawn, but the tiles are still written back with their
    // original corners, which undoes any earlier distortion.
    const bool shakes = range >= 1;
    rebuildTiles(grid, gridSize, [&](int, int, ccQuad3& coords) {
        if (!shakes) {
            return;
        }
        ccVertex3F* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
        for (ccVertex3F* corner : corners) {
            corner->x += ccGridRandomOffset(range);
        }
        for (ccVertex3F* corner : corners) {
            corner->y += ccGridRandomOffset(range);
        }
        if (shakeZ) {
            for (ccVertex3F* corner : corners) {
                corner->z += ccGridRandomOffset(range);
            }
        }
    });
}

// Fisher-Yates from the top, exactly one draw per entry, so a seed fixes the order.
void shuffleOrder(unsigned int* pArray, unsigned int nLen)
{
    // The index is signed so that the loop can end below zero: an empty array starts at -1 and
    // draws nothing. The last round, i = 0, can only swap the entry with itself but still uses up
    // a draw, which keeps the number of draws equal to nLen.
    for (int i = static_cast<int>(nLen) - 1; i >= 0; --i) {
        // The remainder picks an entry from 0 to i, itself included. With i = 3 and a draw of 10,
        // 10 % 4 = 2, so entries 3 and 2 change places and entry 3 is final.
        const unsigned int j = static_cast<unsigned int>(rand()) % (i + 1);
        std::swap(pArray[i], pArray[j]);
    }
}

// The shuffled tile numbers 0..count-1 of a grid, after reseeding unless told not to.
void buildOrder(std::vector<unsigned int>& order, unsigned int seed, unsigned int count)
{
    // The generator belongs to the whole process, so reseeding here also sets the sequence for any
    // other code that calls rand(). Zero is an ordinary seed and does reseed.
    if (seed != kNoReseed) {
        srand(seed);
    }
    // The list is refilled with 0, 1, 2 and so on before it is shuffled, so the result depends on
    // the generator alone and not on an order left from an earlier run.
    order.resize(count);
    for (unsigned int i = 0; i < count; ++i) {
        order[i] = i;
    }
    shuffleOrder(order.data(), count);
}

// All corners share one point, so the tile has no area and nothing of it is drawn. This is how a
// tile is hidden without taking it out of the grid.
ccQuad3 collapsedQuad()
{
    ccQuad3 coords;
    coords.bl = coords.br = coords.tl = coords.tr = vertex3(0, 0, 0);
    return coords;
}

} // namespace

// ---------------------------------------------------------------------------------------
// CCShakyTiles3D

CCShakyTiles3D* CCShakyTiles3D::create(float duration, const CCSize& gridSize, int nRange, bool bShakeZ)
{
    return ccCreateGridAction<CCShakyTiles3D>(duration, gridSize, nRange, bShakeZ);
}

bool CCShakyTiles3D::initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShakeZ)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nRandrange = nRange;
    m_bShakeZ = bShakeZ;
    return true;
}

CCObject* CCShakyTiles3D::copyWithZone(CCZone* pZone)
{
    return copyAs<CCShakyTiles3D>(pZone, m_nRandrange, m_bShakeZ);
}

void CCShakyTiles3D::update(float time)
{
    // The offsets do not depend on time: each update draws new ones from the original corners, so
    // the tiles tremble around their places instead of drifting away.
    CC_UNUSED_PARAM(time);
    if (CCTiledGrid3D* grid = tiledGrid()) {
        shakeTiles(grid, m_sGridSize, m_nRandrange, m_bShakeZ);
    }
}

// ---------------------------------------------------------------------------------------
// CCShatteredTiles3D

CCShatteredTiles3D* CCShatteredTiles3D::create(float duration, const CCSize& gridSize, int nRange, bool bShatterZ)
{
    return ccCreateGridAction<CCShatteredTiles3D>(duration, gridSize, nRange, bShatterZ);
}

bool CCShatteredTiles3D::initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShatterZ)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    // Lets the first update after this setup do the shattering.
    m_bOnce = false;
    m_nRandrange = nRange;
    m_bShatterZ = bShatterZ;
    return true;
}

CCObject* CCShatteredTiles3D::copyWithZone(CCZone* pZone)
{
    return copyAs<CCShatteredTiles3D>(pZone, m_nRandrange, m_bShatterZ);
}

void CCShatteredTiles3D::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCTiledGrid3D* grid = tiledGrid();
    // After the one pass nothing more is written, so the tiles keep the corners that pass gave
    // them.
    if (m_bOnce || grid == NULL) {
        return;
    }
    shakeTiles(grid, m_sGridSize, m_nRandrange, m_bShatterZ);
    // Set only after a pass over a real grid; an update that finds no grid returns earlier and
    // does not use up the single pass.
    m_bOnce = true;
}

// ---------------------------------------------------------------------------------------
// CCShuffleTiles

CCShuffleTiles::CCShuffleTiles()
: m_nSeed(0)
, m_nTilesCount(0)
{
}

CCShuffleTiles* CCShuffleTiles::create(float duration, const CCSize& gridSize, unsigned int seed)
{
    return ccCreateGridAction<CCShuffleTiles>(duration, gridSize, seed);
}

bool CCShuffleTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nSeed = seed;
    return true;
}

CCObject* CCShuffleTiles::copyWithZone(CCZone* pZone)
{
    return copyAs<CCShuffleTiles>(pZone, m_nSeed);
}

void CCShuffleTiles::shuffle(unsigned int* pArray, unsigned int nLen)
{
    shuffleOrder(pArray, nLen);
}

// Tells how many columns and rows a tile must travel to its shuffled place. Tiles are numbered
// down each column in turn, x * height + y, and the order list must already be built. In a grid 4
// wide and 3 high, tile (1, 2) has index 5; if entry 5 holds 9, the goal is column 9 / 3 = 3, row
// 9 % 3 = 0, and the delta is (2, -2).
CCSize CCShuffleTiles::getDelta(const CCSize& pos)
{
    const unsigned int H = static_cast<unsigned int>(m_sGridSize.height);
    const unsigned int idx = static_cast<unsigned int>(pos.width * m_sGridSize.height + pos.height);
    const unsigned int k = m_pTilesOrder[idx];
    // Both operands are unsigned integers, so the division drops the remainder before the cast;
    // dividing as floats would give a column with a fraction.
    const float column = static_cast<float>(k / H);
    const float row = static_cast<float>(k % H);
    return CCSizeMake(static_cast<float>(static_cast<int>(column - pos.width)),
                      static_cast<float>(static_cast<int>(row - pos.height)));
}

// Reads the tile's position as an offset from its home, counted in tiles, and turns it into a
// distance with the grid's step. An offset of 1.5 tiles with a step of 25 gives 37.5, cut to 37;
// the cut goes toward zero, so -37.5 becomes -37.
void CCShuffleTiles::placeTile(const CCPoint& pos, Tile* t)
{
    CCTiledGrid3D* grid = tiledGrid();
    ccQuad3 coords = grid->originalTile(pos);
    const CCPoint step = grid->getStep();
    // Whole points only: a tile never lands between pixels on its way.
    const float dx = static_cast<float>(static_cast<int>(t->position.x * step.x));
    const float dy = static_cast<float>(static_cast<int>(t->position.y * step.y));
    shiftQuad(coords, dx, dy, 0);
    grid->setTile(pos, coords);
}

void CCShuffleTiles::startWithTarget(CCNode* pTarget)
{
    CCTiledGrid3DAction::startWithTarget(pTarget);
    // The old lists and count go before the grid check, so a start that finds no grid leaves a
    // count of zero, on which update does nothing.
    m_pTilesOrder.clear();
    m_pTiles.clear();
    m_nTilesCount = 0;
    // Without its grid the effect changes nothing (and the grid size may be unusable).
    if (tiledGrid() == NULL) {
        return;
    }
    m_nTilesCount = static_cast<unsigned int>(m_sGridSize.width * m_sGridSize.height);
    // The order has to be complete before the loop below, because getDelta looks up each tile's
    // goal in it.
    buildOrder(m_pTilesOrder, m_nSeed, m_nTilesCount);

    m_pTiles.resize(m_nTilesCount);
    const int W = static_cast<int>(m_sGridSize.width);
    const int H = static_cast<int>(m_sGridSize.height);
    Tile* tile = m_pTiles.data();
    // Columns are the outer loop to match the numbering x * height + y. The tile pointer simply
    // moves on by one, so update must walk in the same nesting or it would apply one tile's delta
    // to another.
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j, ++tile) {
            tile->position = ccp(i, j);
            tile->startPosition = ccp(i, j);
            tile->delta = getDelta(CCSizeMake(i, j));
        }
    }
}

void CCShuffleTiles::update(float time)
{
    // Guards the pointer walk below: the tile list must have the length the last start gave it,
    // and there must be at least one tile.
    if (tiledGrid() == NULL || m_pTiles.size() != m_nTilesCount || m_nTilesCount == 0) {
        return;
    }
    const int W = static_cast<int>(m_sGridSize.width);
    const int H = static_cast<int>(m_sGridSize.height);
    Tile* tile = m_pTiles.data();
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j, ++tile) {
            // From here on position holds the offset from home, replacing the grid place stored at
            // the start. A delta of (2, -2) gives (0.5, -0.5) at time 0.25; time 0 leaves the tile
            // at home and time 1 puts it on its goal.
            tile->position = ccpMult(ccp(tile->delta.width, tile->delta.height), time);
            placeTile(ccp(i, j), tile);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Fade-outs

CCFadeOutTRTiles* CCFadeOutTRTiles::create(float duration, const CCSize& gridSize)
{
    return ccCreateGridAction<CCFadeOutTRTiles>(duration, gridSize);
}

CCObject* CCFadeOutTRTiles::copyWithZone(CCZone* pZone)
{
    return copyAs<CCFadeOutTRTiles>(pZone);
}

// Gives the share of its size a tile keeps: 1 or more is whole, 0 is gone. The tile's column plus
// row is compared with a front that grows with time, and the sixth power makes the change steep.
// On a 4 by 4 grid at time 0.5 the front is 4: tile (1, 1) gets (2 / 4)^6, about 0.016, while tile
// (3, 3) gets more than 1 and is still whole.
float CCFadeOutTRTiles::testFunc(const CCSize& pos, float time)
{
    const CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), time);
    // At time 0 the front is 0 and would be the divisor; returning 1 shows all tiles whole at the
    // start.
    if ((n.x + n.y) == 0.0f) {
        return 1.0f;
    }
    return powf((pos.width + pos.height) / (n.x + n.y), 6);
}

void CCFadeOutTRTiles::turnOnTile(const CCPoint& pos)
{
    setTile(pos, originalTile(pos));
}

void CCFadeOutTRTiles::turnOffTile(const CCPoint& pos)
{
    setTile(pos, collapsedQuad());
}

// Pulls the four corners toward the tile's centre, with distance as the share of the size that
// remains. With a step of 20 and a distance of 0.25, each side moves in by 10 * 0.75 = 7.5 and the
// tile is 5 wide. A distance of 1 would change nothing.
void CCFadeOutTRTiles::transformTile(const CCPoint& pos, float distance)
{
    CCTiledGrid3D* grid = tiledGrid();
    ccQuad3 coords = grid->originalTile(pos);
    const CCPoint step = grid->getStep();
    const float dx = (step.x / 2) * (1.0f - distance);
    const float dy = (step.y / 2) * (1.0f - distance);
    coords.bl.x += dx;
    coords.bl.y += dy;
    coords.br.x -= dx;
    coords.br.y += dy;
    coords.tl.x += dx;
    coords.tl.y -= dy;
    coords.tr.x -= dx;
    coords.tr.y -= dy;
    grid->setTile(pos, coords);
}

void CCFadeOutTRTiles::update(float time)
{
    if (tiledGrid() == NULL) {
        return;
    }
    const int W = static_cast<int>(m_sGridSize.width);
    const int H = static_cast<int>(m_sGridSize.height);
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j) {
            // The factor alone decides the tile's state, so the other fades can differ mainly in
            // their testFunc. Values above 1 must not reach transformTile: there 1 - distance
            // would turn negative and enlarge the tile.
            const float distance = testFunc(CCSizeMake(i, j), time);
            if (distance == 0) {
                turnOffTile(ccp(i, j));
            } else if (distance < 1) {
                transformTile(ccp(i, j), distance);
            } else {
                turnOnTile(ccp(i, j));
            }
        }
    }
}

CCFadeOutBLTiles* CCFadeOutBLTiles::create(float duration, const CCSize& gridSize)
{
    return ccCreateGridAction<CCFadeOutBLTiles>(duration, gridSize);
}

CCObject* CCFadeOutBLTiles::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFadeOutBLTiles> copy(pZone);
    return CCFadeOutTRTiles::copyWithZone(copy.zone());
}

// The fraction is the other way up from CCFadeOutTRTiles and the front runs back toward 0, so
// tiles with high columns and rows shrink first. On a 4 by 4 grid at time 0.5 the front is 4: tile
// (3, 3) gets (4 / 6)^6, about 0.09, and tile (1, 1) gets 2^6 = 64, which counts as whole.
float CCFadeOutBLTiles::testFunc(const CCSize& pos, float time)
{
    const CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), (1.0f - time));
    // Here the tile's own sum is the divisor, so it is tile (0, 0), not time 0, that needs the
    // special case.
    if ((pos.width + pos.height) == 0) {
        return 1.0f;
    }
    return powf((n.x + n.y) / (pos.width + pos.height), 6);
}

CCFadeOutUpTiles* CCFadeOutUpTiles::create(float duration, const CCSize& gridSize)
{
    return ccCreateGridAction<CCFadeOutUpTiles>(duration, gridSize);
}

CCObject* CCFadeOutUpTiles::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFadeOutUpTiles> copy(pZone);
    return CCFadeOutTRTiles::copyWithZone(copy.zone());
}

// Only the row counts, so a whole row changes at once, the lowest numbers first. With 4 rows at
// time 0.5 the front is 2: row 0 is off, row 1 gets (1 / 2)^6, about 0.016, and row 2 gets exactly
// 1 and is whole.
float CCFadeOutUpTiles::testFunc(const CCSize& pos, float time)
{
    const CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), time);
    if (n.y == 0.0f) {
        return 1.0f;
    }
    return powf(pos.height / n.y, 6);
}

// Only the heights shrink, toward the middle of the tile, while the width stays; a row of tiles
// therefore closes like the slats of a blind, with no gaps opening between columns.
void CCFadeOutUpTiles::transformTile(const CCPoint& pos, float distance)
{
    CCTiledGrid3D* grid = tiledGrid();
    ccQuad3 coords = grid->originalTile(pos);
    const CCPoint step = grid->getStep();
    const float dy = (step.y / 2) * (1.0f - distance);
    coords.bl.y += dy;
    coords.br.y += dy;
    coords.tl.y -= dy;
    coords.tr.y -= dy;
    grid->setTile(pos, coords);
}

CCFadeOutDownTiles* CCFadeOutDownTiles::create(float duration, const CCSize& gridSize)
{
    return ccCreateGridAction<CCFadeOutDownTiles>(duration, gridSize);
}

CCObject* CCFadeOutDownTiles::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFadeOutDownTiles> copy(pZone);
    return CCFadeOutUpTiles::copyWithZone(copy.zone());
}

// The row is now the divisor and the front falls with time, so the highest rows go first. With 4
// rows at time 0.5 the front is 2: row 3 gets (2 / 3)^6, about 0.09, while row 1 gets 64 and stays
// whole.
float CCFadeOutDownTiles::testFunc(const CCSize& pos, float time)
{
    const CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), (1.0f - time));
    if (pos.height == 0) {
        return 1.0f;
    }
    return powf(n.y / pos.height, 6);
}

// ---------------------------------------------------------------------------------------
// CCTurnOffTiles

CCTurnOffTiles::CCTurnOffTiles()
: m_nSeed(0)
, m_nTilesCount(0)
{
}

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize)
{
    // Without a seed from the caller, 0 is used, and since 0 does reseed, tiles of equally sized
    // grids go out in the same order on each run. Pass another seed to vary it.
    return ccCreateGridAction<CCTurnOffTiles>(duration, gridSize, 0u);
}

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize, unsigned int seed)
{
    return ccCreateGridAction<CCTurnOffTiles>(duration, gridSize, seed);
}

bool CCTurnOffTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nSeed = seed;
    return true;
}

CCObject* CCTurnOffTiles::copyWithZone(CCZone* pZone)
{
    return copyAs<CCTurnOffTiles>(pZone, m_nSeed);
}

void CCTurnOffTiles::shuffle(unsigned int* pArray, unsigned int nLen)
{
    shuffleOrder(pArray, nLen);
}

void CCTurnOffTiles::turnOnTile(const CCPoint& pos)
{
    setTile(pos, originalTile(pos));
}

void CCTurnOffTiles::turnOffTile(const CCPoint& pos)
{
    setTile(pos, collapsedQuad());
}

void CCTurnOffTiles::startWithTarget(CCNode* pTarget)
{
    CCTiledGrid3DAction::startWithTarget(pTarget);
    m_pTilesOrder.clear();
    m_nTilesCount = 0;
    // With no grid the list stays empty and the count zero, so the size check in update passes but
    // its loop has nothing to visit.
    if (tiledGrid() == NULL) {
        return;
    }
    m_nTilesCount = static_cast<unsigned int>(m_sGridSize.width * m_sGridSize.height);
    buildOrder(m_pTilesOrder, m_nSeed, m_nTilesCount);
}

void CCTurnOffTiles::update(float time)
{
    if (tiledGrid() == NULL || m_pTilesOrder.size() != m_nTilesCount) {
        return;
    }
    // The first l entries of the shuffled list are off. With 12 tiles, time 0.5 turns off 6; the
    // cast rounds down, so at 0.99 there are 11, and the last tile goes only at time 1.
    const unsigned int l = static_cast<unsigned int>(time * static_cast<float>(m_nTilesCount));
    const unsigned int H = static_cast<unsigned int>(m_sGridSize.height);
    for (unsigned int i = 0; i < m_nTilesCount; ++i) {
        // Turns a tile number back into a place, with numbers running down each column: in a grid
        // 3 high, number 7 is column 7 / 3 = 2, row 7 % 3 = 1.
        const unsigned int t = m_pTilesOrder[i];
        const CCPoint tilePos(static_cast<float>(static_cast<unsigned int>(t / m_sGridSize.height)),
                              static_cast<float>(t % H));
        if (i < l) {
            turnOffTile(tilePos);
        } else {
            // Tiles not yet reached are written too, so the picture depends on the current time
            // alone, and an update with an earlier time brings tiles back.
            turnOnTile(tilePos);
        }
    }
}

// ---------------------------------------------------------------------------------------
// CCWavesTiles3D

CCWavesTiles3D* CCWavesTiles3D::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    return ccCreateGridAction<CCWavesTiles3D>(duration, gridSize, waves, amplitude);
}

bool CCWavesTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nWaves = waves;
    initAmplitude(amplitude);
    return true;
}

CCObject* CCWavesTiles3D::copyWithZone(CCZone* pZone)
{
    return copyAs<CCWavesTiles3D>(pZone, m_nWaves, m_fAmplitude);
}

void CCWavesTiles3D::update(float time)
{
    CCTiledGrid3D* grid = tiledGrid();
    if (grid == NULL) {
        return;
    }
    // One full turn of the sine is 2 * pi, so m_nWaves is the number of complete waves that pass
    // during the run: 3 waves reach 6 * pi at time 1.
    const float phase = time * kPi * m_nWaves * 2;
    const float amplitude = m_fAmplitude * m_fAmplitudeRate;
    rebuildTiles(grid, m_sGridSize, [&](int, int, ccQuad3& coords) {
        // The height is taken at the bottom left corner and given to all four corners, so each
        // tile stays flat and the surface moves in steps. The factor 0.01 sets the wave's length:
        // it repeats when x + y grows by about 628.
        const float z = sinf(phase + (coords.bl.y + coords.bl.x) * 0.01f) * amplitude;
        coords.bl.z = coords.br.z = coords.tl.z = coords.tr.z = z;
    });
}

// ---------------------------------------------------------------------------------------
// CCJumpTiles3D

CCJumpTiles3D* CCJumpTiles3D::create(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude)
{
    return ccCreateGridAction<CCJumpTiles3D>(duration, gridSize, numberOfJumps, amplitude);
}

bool CCJumpTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nJumps = numberOfJumps;
    initAmplitude(amplitude);
    return true;
}

CCObject* CCJumpTiles3D::copyWithZone(CCZone* pZone)
{
    return copyAs<CCJumpTiles3D>(pZone, m_nJumps, m_fAmplitude);
}

void CCJumpTiles3D::update(float time)
{
    CCTiledGrid3D* grid = tiledGrid();
    if (grid == NULL) {
        return;
    }
    const float sinz = sinf(kPi * time * m_nJumps * 2) * m_fAmplitude * m_fAmplitudeRate;
    // Adding 1 inside the bracket shifts the sine by half a turn, which makes this the opposite of
    // sinz. With one jump at time 0.25 the first is at +amplitude and the second at -amplitude.
    const float sinz2 = sinf(kPi * (time * m_nJumps * 2 + 1)) * m_fAmplitude * m_fAmplitudeRate;
    rebuildTiles(grid, m_sGridSize, [&](int x, int y, ccQuad3& coords) {
        // The parity of column plus row splits the tiles like a chessboard, so neighbours that
        // share an edge move in opposite directions.
        shiftQuad(coords, 0, 0, ((x + y) % 2 == 0) ? sinz : sinz2);
    });
}

// ---------------------------------------------------------------------------------------
// CCSplitRows and CCSplitCols

CCSplitRows* CCSplitRows::create(float duration, unsigned int nRows)
{
    return ccCreateGridAction<CCSplitRows>(duration, nRows);
}

bool CCSplitRows::initWithDuration(float duration, unsigned int nRows)
{
    m_nRows = nRows;
    // The grid is one column wide, so each row is a single strip across the full width and can
    // slide as one piece.
    return CCGridAction::initWithDuration(duration, CCSizeMake(1, static_cast<float>(nRows)));
}

CCObject* CCSplitRows::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCSplitRows> copy(pZone);
    CCGridAction::copyWithZone(copy.zone());
    // This setup takes a row count and derives the grid size from it, so the count is what has to
    // be passed on to the copy.
    copy->initWithDuration(m_fDuration, m_nRows);
    return copy.get();
}

void CCSplitRows::startWithTarget(CCNode* pTarget)
{
    CCTiledGrid3DAction::startWithTarget(pTarget);
    // The window size is read once at the start; a change of size during the run does not alter
    // how far the rows travel.
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitRows::update(float time)
{
    CCTiledGrid3D* grid = tiledGrid();
    if (grid == NULL) {
        return;
    }
    // The distance grows to one full window width at time 1. In a window 480 pixels wide, at time
    // 0.5 even rows stand at -240 and odd rows at +240.
    const float travel = m_winSize.width * time;
    rebuildTiles(grid, m_sGridSize, [&](int, int y, ccQuad3& coords) {
        shiftQuad(coords, (y % 2 == 0) ? -travel : travel, 0, 0);
    });
}

CCSplitCols* CCSplitCols::create(float duration, unsigned int nCols)
{
    return ccCreateGridAction<CCSplitCols>(duration, nCols);
}

bool CCSplitCols::initWithDuration(float duration, unsigned int nCols)
{
    m_nCols = nCols;
    // The mirror image of CCSplitRows: one row of nCols tiles, so each column is a single strip
    // over the full height.
    return CCGridAction::initWithDuration(duration, CCSizeMake(static_cast<float>(nCols), 1));
}

CCObject* CCSplitCols::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCSplitCols> copy(pZone);
    CCGridAction::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_nCols);
    return copy.get();
}

void CCSplitCols::startWithTarget(CCNode* pTarget)
{
    CCTiledGrid3DAction::startWithTarget(pTarget);
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitCols::update(float time)
{
    CCTiledGrid3D* grid = tiledGrid();
    if (grid == NULL) {
        return;
    }
    // Columns travel by the window's height rather than its width. With a height of 320, at time
    // 0.25 even columns have moved by -80 and odd columns by +80 along y.
    const float travel = m_winSize.height * time;
    rebuildTiles(grid, m_sGridSize, [&](int x, int, ccQuad3& coords) {
        shiftQuad(coords, 0, (x % 2 == 0) ? -travel : travel, 0);
    });
}

NS_FN_END
