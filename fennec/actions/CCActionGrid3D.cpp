// The vertex effects' formulas. Arithmetic is single precision, as the effects were tuned
// against it; every update starts again from the undistorted vertices.
#include "actions/CCActionGrid3D.h"

#include <algorithm>
#include <cmath>

#include "actions/ActionCopy.h"
#include "effects/CCGrid.h"
#include "support/CCPointExtension.h"

// Bends a 3D grid's mesh over time: waves, ripples, shaking, flips, a lens, a twirl and a page
// turn, each a formula over vertex coordinates. initWithDuration stores an effect's settings;
// update then fetches the grid, derives a phase or angle from time where the effect moves, and
// writes vertices back with setVertex. Most effects go through rebuildVertices, while the flips
// address four corners by index and the liquid effect loops over the inner vertices itself. The
// lens alone keeps a dirty flag, which lets it leave a finished mesh untouched on later frames.
NS_FN_BEGIN

namespace {

const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;

// Calls fn(i, j, vertex) for every vertex, columns outer, with the undistorted vertex, and
// stores what fn leaves in it.
template <class Fn>
void rebuildVertices(CCGrid3D* grid, const CCSize& gridSize, Fn fn)
{
    // W x H cells have one more vertex than cells along each axis, hence the <= in both loops: 15
    // x 10 cells make 16 x 11 = 176 vertices.
    const int W = static_cast<int>(gridSize.width);
    const int H = static_cast<int>(gridSize.height);
    for (int i = 0; i <= W; ++i) {
        for (int j = 0; j <= H; ++j) {
            const CCPoint pos(static_cast<float>(i), static_cast<float>(j));
            ccVertex3F v = grid->originalVertex(pos);
            fn(i, j, v);
            // Stored even if fn changed nothing, so a vertex an effect skips returns to its
            // undistorted place instead of keeping the last frame's offset.
            grid->setVertex(pos, v);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// CCWaves3D

CCWaves3D* CCWaves3D::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    return ccCreateGridAction<CCWaves3D>(duration, gridSize, waves, amplitude);
}

bool CCWaves3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    // When the base refuses the duration or grid size, the wave settings stay unset and the caller
    // gets false.
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nWaves = waves;
    initAmplitude(amplitude);
    return true;
}

CCObject* CCWaves3D::copyWithZone(CCZone* pZone)
{
    // Passes the amplitude setting alone, not its product with m_fAmplitudeRate, so the copy does
    // not start from the strength of the current frame.
    return copyAs<CCWaves3D>(pZone, m_nWaves, m_fAmplitude);
}

void CCWaves3D::update(float time)
{
    CCGrid3D* grid = grid3D();
    if (grid == NULL) {
        return;
    }
    // The phase advances by 2 pi per wave over the run: with 5 waves, time 0.1 gives pi. At time 1
    // it is a multiple of 2 pi, so at an equal rate the mesh ends in the shape it began with.
    const float phase = kPi * time * m_nWaves * 2;
    const float amplitude = m_fAmplitude * m_fAmplitudeRate;
    rebuildVertices(grid, m_sGridSize, [&](int, int, ccVertex3F& v) {
        // Vertices with the same x + y rise together, which makes the crests diagonal. The factor
        // 0.01 puts about 628 points of x + y between two crests.
        v.z += sinf(phase + (v.y + v.x) * 0.01f) * amplitude;
    });
}

// ---------------------------------------------------------------------------------------
// CCFlipX3D and CCFlipY3D

CCFlipX3D* CCFlipX3D::create(float duration)
{
    return ccCreateGridAction<CCFlipX3D>(duration);
}

bool CCFlipX3D::initWithDuration(float duration)
{
    // update addresses the corners (0,0) to (1,1) by index, so the grid size is fixed here and not
    // left to the caller.
    return CCGridAction::initWithDuration(duration, CCSizeMake(1, 1));
}

bool CCFlipX3D::initWithSize(const CCSize& gridSize, float duration)
{
    if (gridSize.width != 1 || gridSize.height != 1) {
        // The return below still refuses the size where assertions are compiled out, before the
        // base is initialised with it.
        CCAssert(0, "Grid size must be (1,1)");
        return false;
    }
    return CCGridAction::initWithDuration(duration, gridSize);
}

CCObject* CCFlipX3D::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFlipX3D> copy(pZone);
    // Handing on copy.zone() makes the base fill in the object held here. CCFlipY3D hands its own
    // object to this method in the same way.
    CCGridAction::copyWithZone(copy.zone());
    copy->initWithSize(m_sGridSize, m_fDuration);
    return copy.get();
}

namespace {

// Returns a reference into v, so flip can assign through it and use one body for both axes.
float& coordinate(ccVertex3F& v, bool alongX)
{
    return alongX ? v.x : v.y;
}

// The flip of a 1 x 1 grid along one axis. The edge at `edge` is the far one; the two
// vertices of the opposite edge move to it while rising towards the viewer, and the far
// edge's vertices move the same distance back while sinking.
void flip(CCGrid3D* grid, float time, float edge, const CCPoint (&moved)[2], const CCPoint (&stayed)[2],
          bool alongX)
{
    // The half turn covers 0 to pi. Its sine drives the depth, which peaks halfway; the cosine of
    // half the angle drives the sideways travel, which falls from 1 to 0 without turning back.
    float angle = kPi * time;
    const float mz = sinf(angle);
    angle = angle / 2.0f;
    const float m = cosf(angle);
    // With edge 480 and time 0.5, m is about 0.707, so diff is about 141 and dz is 480 / 4 = 120.
    // The moved edge then stands at 141 and the other at about 339; at time 1 they have swapped,
    // at 480 and 0.
    const float diff = edge - edge * m;
    const float dz = fabsf(floorf(edge * mz / 4.0f));
    for (int k = 0; k < 2; ++k) {
        ccVertex3F v = grid->originalVertex(moved[k]);
        // Assigned, not added: diff is already the edge's new coordinate, measured from 0. The far
        // edge below subtracts from its own original coordinate instead.
        coordinate(v, alongX) = diff;
        v.z += dz;
        grid->setVertex(moved[k], v);
    }
    for (int k = 0; k < 2; ++k) {
        ccVertex3F v = grid->originalVertex(stayed[k]);
        coordinate(v, alongX) -= diff;
        v.z -= dz;
        grid->setVertex(stayed[k], v);
    }
}

} // namespace

void CCFlipX3D::update(float time)
{
    CCGrid3D* grid = grid3D();
    if (grid == NULL) {
        return;
    }
    // Opposite corners show which edge has the larger x. That value becomes the far edge for flip,
    // and the vertex pair at the smaller x is the one that moves towards it.
    const float x0 = grid->originalVertex(ccp(1, 1)).x;
    const float x1 = grid->originalVertex(ccp(0, 0)).x;
    const CCPoint left[2] = {ccp(0, 0), ccp(0, 1)};
    const CCPoint right[2] = {ccp(1, 0), ccp(1, 1)};
    // A mirrored grid (its right edge left of its left one) turns back the other way.
    if (x0 > x1) {
        flip(grid, time, x0, left, right, true);
    } else {
        flip(grid, time, x1, right, left, true);
    }
}

CCFlipY3D* CCFlipY3D::create(float duration)
{
    return ccCreateGridAction<CCFlipY3D>(duration);
}

CCObject* CCFlipY3D::copyWithZone(CCZone* pZone)
{
    // The object must be created here as a CCFlipY3D; CCFlipX3D's copy then fills it in, and the
    // grid size and duration need no second assignment.
    ActionCopy<CCFlipY3D> copy(pZone);
    return CCFlipX3D::copyWithZone(copy.zone());
}

void CCFlipY3D::update(float time)
{
    CCGrid3D* grid = grid3D();
    if (grid == NULL) {
        return;
    }
    const float y0 = grid->originalVertex(ccp(1, 1)).y;
    const float y1 = grid->originalVertex(ccp(0, 0)).y;
    // Pairs share a y here, where the horizontal flip pairs vertices sharing an x. The order
    // within a pair does not matter, since flip treats both alike.
    const CCPoint bottom[2] = {ccp(0, 0), ccp(1, 0)};
    const CCPoint top[2] = {ccp(0, 1), ccp(1, 1)};
    if (y0 > y1) {
        flip(grid, time, y0, bottom, top, false);
    } else {
        flip(grid, time, y1, top, bottom, false);
    }
}

// ---------------------------------------------------------------------------------------
// CCLens3D

CCLens3D::CCLens3D()
: m_fRadius(0.0f)
, m_fLensEffect(0.7f)
, m_bConcave(false)
, m_bDirty(true)
{
}

CCLens3D* CCLens3D::create(float duration, const CCSize& gridSize, const CCPoint& position, float radius)
{
    return ccCreateGridAction<CCLens3D>(duration, gridSize, position, radius);
}

bool CCLens3D::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    // Gives setPosition a known value to compare with. A requested position of (-1, -1) would
    // count as unchanged there, but the flag set below still gets the first mesh computed.
    m_position = ccp(-1, -1);
    setPosition(position);
    m_fRadius = radius;
    m_fLensEffect = 0.7f;
    m_bConcave = false;
    m_bDirty = true;
    return true;
}

void CCLens3D::setPosition(const CCPoint& position)
{
    // The flag is raised just for a real change, so setting the same position every frame costs no
    // rebuild.
    if (!position.equals(m_position)) {
        m_position = position;
        m_bDirty = true;
    }
}

CCObject* CCLens3D::copyWithZone(CCZone* pZone)
{
    return copyAs<CCLens3D>(pZone, m_position, m_fRadius);
}

void CCLens3D::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCGrid3D* grid = grid3D();
    // The lens does not depend on time, so one pass is enough until the flag is raised again.
    // Without a grid the flag stays set and the work waits for a later update.
    if (!m_bDirty || grid == NULL) {
        return;
    }
    rebuildVertices(grid, m_sGridSize, [&](int, int, ccVertex3F& v) {
        CCPoint vect = ccpSub(m_position, ccp(v.x, v.y));
        float r = ccpLength(vect);
        if (r < m_fRadius) {
            // From here r is the depth inside the rim, 0 at the rim and m_fRadius at the centre. A
            // radius of 0 or less never gets this far, so the division below has a positive
            // divisor.
            r = m_fRadius - r;
            float preLog = r / m_fRadius;
            if (preLog == 0) {
                // Keeps logf away from 0, where it would give minus infinity.
                preLog = 0.001f;
            }
            const float l = logf(preLog) * m_fLensEffect;
            // The log and exp pair amounts to radius * preLog ^ m_fLensEffect. With radius 200,
            // distance 100 and effect 0.7, preLog is 0.5 and newR about 123, so z changes by about
            // 86.
            const float newR = expf(l) * m_fRadius;
            // A vertex exactly on the position has no direction to normalise, so it is left at its
            // original z.
            if (ccpLength(vect) > 0) {
                vect = ccpNormalize(vect);
                const CCPoint newVect = ccpMult(vect, newR);
                // newVect has length newR, so its direction has no influence on z; concave turns
                // the bulge into a hollow.
                v.z += (m_bConcave ? -1.0f : 1.0f) * ccpLength(newVect) * m_fLensEffect;
            }
        }
    });
    // Cleared after the vertices are written. The grid keeps them, so later updates can return
    // early.
    m_bDirty = false;
}

// ---------------------------------------------------------------------------------------
// CCRipple3D

CCRipple3D* CCRipple3D::create(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                               unsigned int waves, float amplitude)
{
    return ccCreateGridAction<CCRipple3D>(duration, gridSize, position, radius, waves, amplitude);
}

bool CCRipple3D::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                                  unsigned int waves, float amplitude)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    setPosition(position);
    m_fRadius = radius;
    m_nWaves = waves;
    initAmplitude(amplitude);
    return true;
}

CCObject* CCRipple3D::copyWithZone(CCZone* pZone)
{
    return copyAs<CCRipple3D>(pZone, m_position, m_fRadius, m_nWaves, m_fAmplitude);
}

void CCRipple3D::update(float time)
{
    CCGrid3D* grid = grid3D();
    if (grid == NULL) {
        return;
    }
    const float phase = time * kPi * m_nWaves * 2;
    rebuildVertices(grid, m_sGridSize, [&](int, int, ccVertex3F& v) {
        const CCPoint vect = ccpSub(m_position, ccp(v.x, v.y));
        float r = ccpLength(vect);
        if (r < m_fRadius) {
            // Measures inward from the rim, so the fade below is 1 at the centre and 0 at the rim.
            r = m_fRadius - r;
            // Squaring makes the fade steep: with radius 100, a vertex 50 points from the position
            // gets (50 / 100)^2 = 0.25 of the height.
            const float rate = powf(r / m_fRadius, 2);
            // As the phase grows, a crest needs a smaller r and so moves outward. Crests lie about
            // 63 points apart.
            v.z += sinf(phase + r * 0.1f) * m_fAmplitude * m_fAmplitudeRate * rate;
        }
    });
}

// ---------------------------------------------------------------------------------------
// CCShaky3D

CCShaky3D* CCShaky3D::create(float duration, const CCSize& gridSize, int range, bool shakeZ)
{
    return ccCreateGridAction<CCShaky3D>(duration, gridSize, range, shakeZ);
}

bool CCShaky3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

CCObject* CCShaky3D::copyWithZone(CCZone* pZone)
{
    return copyAs<CCShaky3D>(pZone, m_nRandrange, m_bShakeZ);
}

void CCShaky3D::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCGrid3D* grid = grid3D();
    if (grid == NULL) {
        return;
    }
    // Tested once, ahead of the loop. For a range below 1 the random helper is not called, and the
    // pass just restores the undistorted vertices.
    const bool shakes = m_nRandrange >= 1;
    rebuildVertices(grid, m_sGridSize, [&](int, int, ccVertex3F& v) {
        if (!shakes) {
            return;
        }
        // Each axis draws its own number, so the jumps are not tied to a diagonal. They start from
        // the original vertex, so they do not add up to a drift.
        v.x += ccGridRandomOffset(m_nRandrange);
        v.y += ccGridRandomOffset(m_nRandrange);
        if (m_bShakeZ) {
            v.z += ccGridRandomOffset(m_nRandrange);
        }
    });
}

// ---------------------------------------------------------------------------------------
// CCLiquid

CCLiquid* CCLiquid::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    return ccCreateGridAction<CCLiquid>(duration, gridSize, waves, amplitude);
}

bool CCLiquid::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nWaves = waves;
    initAmplitude(amplitude);
    return true;
}

CCObject* CCLiquid::copyWithZone(CCZone* pZone)
{
    return copyAs<CCLiquid>(pZone, m_nWaves, m_fAmplitude);
}

void CCLiquid::update(float time)
{
    CCGrid3D* grid = grid3D();
    if (grid == NULL) {
        return;
    }
    const float phase = time * kPi * m_nWaves * 2;
    const float amplitude = m_fAmplitude * m_fAmplitudeRate;
    const int W = static_cast<int>(m_sGridSize.width);
    const int H = static_cast<int>(m_sGridSize.height);
    // The border keeps whatever the grid holds: the image's edges stay put.
    for (int i = 1; i < W; ++i) {
        // Starting at 1 and stopping before W and H leaves out the outer ring. A grid one cell
        // wide or high has no inner vertex, so nothing moves.
        for (int j = 1; j < H; ++j) {
            const CCPoint pos(static_cast<float>(i), static_cast<float>(j));
            ccVertex3F v = grid->originalVertex(pos);
            // x depends on x alone and y on y alone, so the order of these two lines does not
            // matter, unlike in CCWaves.
            v.x = v.x + sinf(phase + v.x * 0.01f) * amplitude;
            v.y = v.y + sinf(phase + v.y * 0.01f) * amplitude;
            grid->setVertex(pos, v);
        }
    }
}

// ---------------------------------------------------------------------------------------
// CCWaves

CCWaves* CCWaves::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                         bool horizontal, bool vertical)
{
    return ccCreateGridAction<CCWaves>(duration, gridSize, waves, amplitude, horizontal, vertical);
}

bool CCWaves::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                               bool horizontal, bool vertical)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nWaves = waves;
    initAmplitude(amplitude);
    m_bHorizontal = horizontal;
    m_bVertical = vertical;
    return true;
}

CCObject* CCWaves::copyWithZone(CCZone* pZone)
{
    // Horizontal comes before vertical, as in initWithDuration, though the fields are declared the
    // other way round. Both are bool, so a swap would compile unnoticed.
    return copyAs<CCWaves>(pZone, m_nWaves, m_fAmplitude, m_bHorizontal, m_bVertical);
}

void CCWaves::update(float time)
{
    CCGrid3D* grid = grid3D();
    if (grid == NULL) {
        return;
    }
    const float phase = time * kPi * m_nWaves * 2;
    const float amplitude = m_fAmplitude * m_fAmplitudeRate;
    rebuildVertices(grid, m_sGridSize, [&](int, int, ccVertex3F& v) {
        if (m_bVertical) {
            // The offset of x comes from y, so a column of vertices bends into a wave while its
            // spacing in y stays as it was.
            v.x = v.x + sinf(phase + v.y * 0.01f) * amplitude;
        }
        // From the x just moved: the two waves compound.
        if (m_bHorizontal) {
            v.y = v.y + sinf(phase + v.x * 0.01f) * amplitude;
        }
    });
}

// ---------------------------------------------------------------------------------------
// CCTwirl

CCTwirl* CCTwirl::create(float duration, const CCSize& gridSize, const CCPoint& position, unsigned int twirls,
                         float amplitude)
{
    return ccCreateGridAction<CCTwirl>(duration, gridSize, position, twirls, amplitude);
}

bool CCTwirl::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position,
                               unsigned int twirls, float amplitude)
{
    if (!CCGridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    setPosition(position);
    m_nTwirls = twirls;
    initAmplitude(amplitude);
    return true;
}

CCObject* CCTwirl::copyWithZone(CCZone* pZone)
{
    return copyAs<CCTwirl>(pZone, m_position, m_nTwirls, m_fAmplitude);
}

void CCTwirl::update(float time)
{
    CCGrid3D* grid = grid3D();
    if (grid == NULL) {
        return;
    }
    const CCPoint c = m_position;
    const float amp = 0.1f * m_fAmplitude * m_fAmplitudeRate;
    // The cosine is shifted by a quarter turn so that time 0 gives about 0 and the image starts
    // untwisted. With 1 twirl it reaches -amp at time 0.25 and amp at 0.75, so the image winds one
    // way and then the other.
    const float turn = cosf(kHalfPi + time * kPi * m_nTwirls * 2) * amp;
    const float halfW = m_sGridSize.width / 2.0f;
    const float halfH = m_sGridSize.height / 2.0f;
    rebuildVertices(grid, m_sGridSize, [&](int i, int j, ccVertex3F& v) {
        // The distance counts cells from the grid's middle, not points from the centre.
        const float r = ccpLength(ccp(i - halfW, j - halfH));
        // With amplitude and rate 1, a vertex 10 cells from the middle turns by up to 1 radian,
        // and one at the middle not at all.
        const float a = r * turn;
        // A plain rotation about c, which keeps the vertex's distance from c. Both offsets are
        // computed before v changes, because each needs the original x and y.
        const float dx = sinf(a) * (v.y - c.y) + cosf(a) * (v.x - c.x);
        const float dy = cosf(a) * (v.y - c.y) - sinf(a) * (v.x - c.x);
        v.x = c.x + dx;
        v.y = c.y + dy;
    });
}

// ---------------------------------------------------------------------------------------
// CCPageTurn3D

CCPageTurn3D* CCPageTurn3D::create(float duration, const CCSize& gridSize)
{
    return ccCreateGridAction<CCPageTurn3D>(duration, gridSize);
}

CCObject* CCPageTurn3D::copyWithZone(CCZone* pZone)
{
    return copyAs<CCPageTurn3D>(pZone);
}

void CCPageTurn3D::update(float time)
{
    CCGrid3D* grid = grid3D();
    if (grid == NULL) {
        return;
    }
    // The cone's apex rests for the first quarter of the run, then sinks ever faster: ay is -100
    // until time 0.25, -225 at 0.75 and about -381 at 1.
    const float tt = std::max(0.0f, time - 0.25f);
    const float deltaAy = tt * tt * 500;
    const float ay = -100 - deltaAy;

    // The square root makes the cone close quickly at first: theta is already down from pi / 2 to
    // pi / 4 at time 0.25. At time 1 the two terms cancel exactly and theta is 0.
    const float deltaTheta = -kHalfPi * sqrtf(time);
    const float theta = kHalfPi + deltaTheta;
    const float sinTheta = sinf(theta);
    const float cosTheta = cosf(theta);

    rebuildVertices(grid, m_sGridSize, [&](int, int, ccVertex3F& v) {
        // R is the distance from the apex (0, ay). The apex lies at least 100 below y = 0, so R is
        // not 0 for a vertex at or above that line and the division by it holds.
        const float R = sqrtf(v.x * v.x + (v.y - ay) * (v.y - ay));
        // At the end of the turn the cone has closed (sinTheta reaches 0) and the bend
        // angle would divide by zero: every vertex then lies folded on the page's spine.
        if (!(sinTheta > 0)) {
            v.x = 0;
            v.y = R + ay;
            v.z = 0.5f;
            return;
        }
        // r is the cone's radius at distance R, and beta the angle the vertex has wrapped around
        // it. At time 0 sinTheta is 1, so beta equals alpha and the formulas give back the
        // original x and y.
        const float r = R * sinTheta;
        const float alpha = asinf(v.x / R);
        const float beta = alpha / sinTheta;
        const float cosBeta = cosf(beta);

        // Beyond half a turn around the cone the point lies on the spine.
        if (beta <= 3.141592653589793) {
            v.x = r * sinf(beta);
        } else {
            v.x = 0;
        }
        v.y = R + ay - r * (1 - cosBeta) * sinTheta;
        // Dividing by 7 flattens the curl's height, which limits how much perspective enlarges the
        // lifted part.
        v.z = r * (1 - cosBeta) * cosTheta / 7;
        // Never below the flat page: it keeps the turned part in front.
        if (v.z < 0.5f) {
            v.z = 0.5f;
        }
    });
}

NS_FN_END
