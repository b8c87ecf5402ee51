/*
 * Draws a ribbon that trails a moving position and fades out with age. setPosition only records
 * where the head is; update, scheduled by initWithFade, ages the stored points, drops the dead
 * ones, may append the head as a new point and rebuilds the geometry, and draw sends the result as
 * one triangle strip. Parallel arrays share the count m_uNuPoints: each point has one life value,
 * one position, two vertices, two texture coordinates and eight colour bytes. They are allocated
 * once, for m_uMaxPoints points, so initWithFade must succeed before anything else is used.
 */
#include "misc_nodes/CCMotionStreak.h"

#include <cmath>
#include <cstdlib>

#include "CCDirector.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "support/CCVertex.h"
#include "textures/CCTextureCache.h"

NS_FN_BEGIN

// A ribbon holds one point per frame for its fade time; beyond this the arrays are absurd.
static const double kMaxStreakPoints = 1 << 20;

// The array pointers start as NULL so that the destructor can run after an initWithFade that
// failed early.
CCMotionStreak::CCMotionStreak()
: m_bFastMode(false)
, m_bStartingPositionInitialized(false)
, m_pTexture(NULL)
, m_tPositionR(CCPointZero)
, m_fStroke(0.0f)
, m_fFadeDelta(0.0f)
, m_fMinSeg(0.0f)
, m_uMaxPoints(0)
, m_uNuPoints(0)
, m_uPreviousNuPoints(0)
, m_pPointVertexes(NULL)
, m_pPointState(NULL)
, m_pVertices(NULL)
, m_pColorPointer(NULL)
, m_pTexCoords(NULL)
{
    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
}

// Also cleans up a half-built streak that create deletes: free accepts NULL, so it does not matter
// which allocations were reached.
CCMotionStreak::~CCMotionStreak()
{
    CC_SAFE_RELEASE(m_pTexture);
    free(m_pPointState);
    free(m_pPointVertexes);
    free(m_pVertices);
    free(m_pColorPointer);
    free(m_pTexCoords);
}

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       const char* path)
{
    CCMotionStreak* pRet = new CCMotionStreak();
    if (pRet->initWithFade(fade, minSeg, stroke, color, path)) {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return NULL;
}

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       CCTexture2D* texture)
{
    CCMotionStreak* pRet = new CCMotionStreak();
    if (pRet->initWithFade(fade, minSeg, stroke, color, texture)) {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return NULL;
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path)
{
    CCAssert(path != NULL, "Invalid filename");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path);
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  CCTexture2D* texture)
{
    // A fade that is not a positive time would give an endless life step and a negative or
    // huge point count.
    if (!(fade > 0) || double(fade) * 60 > kMaxStreakPoints) {
        CCLog("fennec: CCMotionStreak: invalid fade time %f", fade);
        return false;
    }
    // The base version is called on purpose. This class's setPosition would only store a ribbon
    // head and mark the start as known. The node itself stays at zero, so the stored points are in
    // its parent's space.
    CCNode::setPosition(CCPointZero);
    setAnchorPoint(CCPointZero);
    ignoreAnchorPointForPosition(true);
    m_bStartingPositionInitialized = false;
    m_tPositionR = CCPointZero;
    m_bFastMode = true;
    // A minSeg of -1 means a fifth of the stroke: a stroke of 10 gives 2. The next line squares it
    // to 4, because update compares squared distances and so needs no square root.
    m_fMinSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    m_fMinSeg *= m_fMinSeg;

    m_fStroke = stroke;
    m_fFadeDelta = 1.0f / fade;
    // Room for 60 points per second of fade plus two spare: a fade of 0.5 gives 32.
    m_uMaxPoints = unsigned(int(fade * 60.0f) + 2);
    m_uNuPoints = 0;
    m_pPointState = static_cast<float*>(malloc(sizeof(float) * m_uMaxPoints));
    m_pPointVertexes = static_cast<CCPoint*>(malloc(sizeof(CCPoint) * m_uMaxPoints));
    m_pVertices = static_cast<ccVertex2F*>(malloc(sizeof(ccVertex2F) * m_uMaxPoints * 2));
    m_pTexCoords = static_cast<ccTex2F*>(malloc(sizeof(ccTex2F) * m_uMaxPoints * 2));
    m_pColorPointer = static_cast<GLubyte*>(malloc(sizeof(GLubyte) * m_uMaxPoints * 2 * 4));
    if (!m_pPointState || !m_pPointVertexes || !m_pVertices || !m_pTexCoords || !m_pColorPointer) {
        return false;
    }

    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void CCMotionStreak::setPosition(const CCPoint& position)
{
    // Until the first call update does nothing, so no ribbon is drawn from the origin to the first
    // real position.
    m_bStartingPositionInitialized = true;
    m_tPositionR = position;
}

void CCMotionStreak::tintWithColor(const ccColor3B& colors)
{
    // Points added later take their colour from the node, so it has to change along with the bytes
    // already stored.
    setColor(colors);
    // Alpha bytes are each point's fade: only red, green and blue change.
    for (unsigned int i = 0; i < m_uNuPoints * 2; i++) {
        *reinterpret_cast<ccColor3B*>(m_pColorPointer + i * 4) = colors;
    }
}

// NULL is accepted: a streak whose image did not load still initializes and updates, and draw then
// skips it.
void CCMotionStreak::setTexture(CCTexture2D* texture)
{
    if (m_pTexture != texture) {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pTexture);
        m_pTexture = texture;
    }
}

// The alpha bytes hold each point's fade and are rewritten by update, so one opacity for the whole
// node is refused.
void CCMotionStreak::setOpacity(GLubyte)
{
    CCAssert(false, "Set opacity no supported");
}

GLubyte CCMotionStreak::getOpacity()
{
    CCAssert(false, "Opacity no supported");
    return 0;
}

void CCMotionStreak::update(float delta)
{
    if (!m_bStartingPositionInitialized) {
        return;
    }
    // Turns seconds into a share of a point's life: with a fade of 2 seconds, a frame of 0.1
    // seconds takes 0.05 from each point, which starts at 1.
    delta *= m_fFadeDelta;

    unsigned int newIdx, newIdx2, i, i2;
    unsigned int mov = 0;
    // Age the points and close the gaps the dead ones leave, oldest first.
    for (i = 0; i < m_uNuPoints; i++) {
        m_pPointState[i] -= delta;
        if (m_pPointState[i] <= 0) {
            mov++;
        } else {
            // mov counts the dead points so far, so with two dead, point 2 moves to slot 0. The
            // target is at or before the source, so no point is overwritten before it has been
            // read.
            newIdx = i - mov;
            if (mov > 0) {
                m_pPointState[newIdx] = m_pPointState[i];
                m_pPointVertexes[newIdx] = m_pPointVertexes[i];
                i2 = i * 2;
                newIdx2 = newIdx * 2;
                m_pVertices[newIdx2] = m_pVertices[i2];
                m_pVertices[newIdx2 + 1] = m_pVertices[i2 + 1];
                // From vertex index to byte offset: two vertices of four colour bytes make eight
                // bytes per point.
                i2 *= 4;
                newIdx2 *= 4;
                // Alpha is not copied because it is computed anew from the point's life just
                // below; a life of 0.5 gives 127.
                for (unsigned int c = 0; c < 3; ++c) {
                    m_pColorPointer[newIdx2 + c] = m_pColorPointer[i2 + c];
                    m_pColorPointer[newIdx2 + 4 + c] = m_pColorPointer[i2 + 4 + c];
                }
            } else {
                newIdx2 = newIdx * 8;
            }
            const GLubyte op = GLubyte(m_pPointState[newIdx] * 255.0f);
            m_pColorPointer[newIdx2 + 3] = op;
            m_pColorPointer[newIdx2 + 7] = op;
        }
    }
    m_uNuPoints -= mov;

    bool appendNewPoint = true;
    // The arrays do not grow. When they are full the head is not recorded until older points have
    // died.
    if (m_uNuPoints >= m_uMaxPoints) {
        appendNewPoint = false;
    } else if (m_uNuPoints > 0) {
        // The head must be far enough from the last point and, by a wider margin, from the one
        // before, which keeps out tiny segments and sharp doubling back. With a minSeg of 2 the
        // squared limits are 4 and 8, so distances of 2 and about 2.83.
        bool a1 = ccpDistanceSQ(m_pPointVertexes[m_uNuPoints - 1], m_tPositionR) < m_fMinSeg;
        bool a2 = (m_uNuPoints == 1) ? false
                                     : (ccpDistanceSQ(m_pPointVertexes[m_uNuPoints - 2], m_tPositionR) < (m_fMinSeg * 2.0f));
        if (a1 || a2) {
            appendNewPoint = false;
        }
    }

    if (appendNewPoint) {
        m_pPointVertexes[m_uNuPoints] = m_tPositionR;
        m_pPointState[m_uNuPoints] = 1.0f;

        const unsigned int offset = m_uNuPoints * 8;
        const ccColor3B& color = getDisplayedColor();
        for (unsigned int v = 0; v < 2; ++v) {
            m_pColorPointer[offset + v * 4 + 0] = color.r;
            m_pColorPointer[offset + v * 4 + 1] = color.g;
            m_pColorPointer[offset + v * 4 + 2] = color.b;
            m_pColorPointer[offset + v * 4 + 3] = 255;
        }

        // Fast mode computes only the vertices of the new point, whose index is still m_uNuPoints.
        // The second point is the exception: a single point has no direction, so the first one's
        // vertices are made here together with the second's.
        if (m_uNuPoints > 0 && m_bFastMode) {
            if (m_uNuPoints > 1) {
                ccVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, m_uNuPoints, 1);
            } else {
                ccVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, 0, 2);
            }
        }
        // Raised only after the vertex step, which uses the old count as the new point's index.
        m_uNuPoints++;
    }

    // Otherwise the whole ribbon is recomputed on every update.
    if (!m_bFastMode) {
        ccVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, 0, m_uNuPoints);
    }

    // The coordinates depend only on the number of points, so they are redone only when it
    // changes. Four points get 0, 0.25, 0.5 and 0.75 along the texture.
    if (m_uNuPoints && m_uPreviousNuPoints != m_uNuPoints) {
        const float texDelta = 1.0f / m_uNuPoints;
        for (i = 0; i < m_uNuPoints; i++) {
            m_pTexCoords[i * 2] = tex2(0, texDelta * i);
            m_pTexCoords[i * 2 + 1] = tex2(1, texDelta * i);
        }
        m_uPreviousNuPoints = m_uNuPoints;
    }
}

// Needs two points: in fast mode the first point's vertices are not written until the second
// arrives.
void CCMotionStreak::draw()
{
    // A texture that failed to load leaves nothing to draw the ribbon with.
    if (m_uNuPoints <= 1 || !m_pTexture) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    ccGLBindTexture2D(m_pTexture->getName());

    // The pointers refer straight to the node's own arrays, tightly packed. The colour bytes are
    // normalized, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoords);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_pColorPointer);
    // Two vertices per point: five points send ten vertices, which form eight triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(m_uNuPoints * 2));
    g_uNumberOfDraws++;
}

NS_FN_END
