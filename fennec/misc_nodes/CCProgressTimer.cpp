/*
 * Builds the visible part of a sprite's quad as a small vertex array and draws it with the
 * sprite's texture and blend function. A new percentage goes through updateProgress to
 * updateRadial, which makes a triangle fan, or to updateBar, which makes one or two strips. Both
 * work in a unit square and turn its points into positions and texture coordinates by reading the
 * sprite's quad. The array is kept between updates and partly reused, so a change of sprite, type
 * or direction first discards it through lookChanged.
 */
#include "misc_nodes/CCProgressTimer.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "CCDirector.h"

#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

NS_FN_BEGIN

// The corners of the unit square in sweep order, two bits each: (1,1), (1,0), (0,0), (0,1).
static const char kProgressTextureCoords = 0x4b;
static const int kProgressTextureCoordsCount = 4;

CCProgressTimer::CCProgressTimer()
: m_eType(kCCProgressTimerTypeRadial)
, m_fPercentage(0.0f)
, m_pSprite(NULL)
, m_nVertexDataCount(0)
, m_pVertexData(NULL)
, m_tMidpoint(0, 0)
, m_tBarChangeRate(0, 0)
, m_bReverseDirection(false)
, m_bProgressShown(false)
{
}

CCProgressTimer::~CCProgressTimer()
{
    discardVertexData();
    CC_SAFE_RELEASE(m_pSprite);
}

CCProgressTimer* CCProgressTimer::create(CCSprite* sp)
{
    // A NULL sprite is accepted as well: the timer is still made, and it draws nothing as long as
    // it has no sprite.
    CCProgressTimer* pRet = new CCProgressTimer();
    if (pRet->initWithSprite(sp)) {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return NULL;
}

bool CCProgressTimer::initWithSprite(CCSprite* sp)
{
    // On a fresh timer the percentage is already 0, so this call does nothing and leaves
    // m_bProgressShown false. The timer stays empty until a different percentage is set.
    setPercentage(0.0f);
    discardVertexData();
    setAnchorPoint(ccp(0.5f, 0.5f));
    m_eType = kCCProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(ccp(0.5f, 0.5f));
    setBarChangeRate(ccp(1, 1));
    setSprite(sp);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

// The array comes from malloc, so it has to go back through free. Zeroing the count as well makes
// updateRadial see a mismatch and refill its whole fan.
void CCProgressTimer::discardVertexData()
{
    if (m_pVertexData) {
        free(m_pVertexData);
        m_pVertexData = NULL;
    }
    m_nVertexDataCount = 0;
}

void CCProgressTimer::lookChanged()
{
    // The array must go before the rebuild: updateBar reuses one it finds without checking its
    // size. A forward bar has 4 vertices and a reverse bar 8, so keeping the old array after a
    // change of direction would write past its end.
    discardVertexData();
    if (m_bProgressShown) {
        updateProgress();
    }
}

void CCProgressTimer::setPercentage(float fPercentage)
{
    // The raw argument is compared, before clamping: 150 given at 100 percent counts as a change
    // and rebuilds the same shape.
    if (m_fPercentage != fPercentage) {
        m_fPercentage = clampf(fPercentage, 0, 100);
        m_bProgressShown = true;
        updateProgress();
    }
}

void CCProgressTimer::setSprite(CCSprite* pSprite)
{
    if (m_pSprite == pSprite) {
        return;
    }
    // Retained before the old sprite is released, in case the old one holds the last reference to
    // the new one.
    CC_SAFE_RETAIN(pSprite);
    CC_SAFE_RELEASE(m_pSprite);
    m_pSprite = pSprite;
    // Without a sprite there is nothing to show, and no size to take.
    setContentSize(m_pSprite ? m_pSprite->getContentSize() : CCSizeZero);
    lookChanged();
}

void CCProgressTimer::setType(CCProgressTimerType type)
{
    if (type != m_eType) {
        m_eType = type;
        lookChanged();
    }
}

void CCProgressTimer::setReverseDirection(bool bReverse)
{
    if (m_bReverseDirection != bReverse) {
        m_bReverseDirection = bReverse;
        lookChanged();
    }
}

void CCProgressTimer::setMidpoint(const CCPoint& point)
{
    // With the midpoint inside the square, a ray leaving it meets an edge, which updateRadial
    // relies on.
    m_tMidpoint = ccpClamp(point, CCPointZero, ccp(1, 1));
}

void CCProgressTimer::setColor(const ccColor3B& color)
{
    if (m_pSprite) {
        m_pSprite->setColor(color);
    }
    // The colour lives in the sprite; the vertices hold copies that must be refreshed after it
    // changes.
    updateColor();
}

const ccColor3B& CCProgressTimer::getColor()
{
    return m_pSprite ? m_pSprite->getColor() : CCNode::getColor();
}

void CCProgressTimer::setOpacity(GLubyte opacity)
{
    if (m_pSprite) {
        m_pSprite->setOpacity(opacity);
    }
    updateColor();
}

GLubyte CCProgressTimer::getOpacity()
{
    return m_pSprite ? m_pSprite->getOpacity() : CCNode::getOpacity();
}

ccTex2F CCProgressTimer::textureCoordFromAlphaPoint(CCPoint alpha)
{
    ccTex2F ret = {0.0f, 0.0f};
    if (!m_pSprite) {
        return ret;
    }
    // Alpha (0,0) is the quad's bottom left and (1,1) its top right, with linear blending between.
    // If u runs from 0.2 to 0.6, an alpha.x of 0.25 gives 0.15 + 0.15 = 0.3.
    ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    CCPoint min = ccp(quad.bl.texCoords.u, quad.bl.texCoords.v);
    CCPoint max = ccp(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A rotated frame stores its image turned by a quarter: the axes swap in the texture.
    if (m_pSprite->isTextureRectRotated()) {
        std::swap(alpha.x, alpha.y);
    }
    ret.u = min.x * (1.f - alpha.x) + max.x * alpha.x;
    ret.v = min.y * (1.f - alpha.y) + max.y * alpha.y;
    return ret;
}

ccVertex2F CCProgressTimer::vertexFromAlphaPoint(CCPoint alpha)
{
    ccVertex2F ret = {0.0f, 0.0f};
    if (!m_pSprite) {
        return ret;
    }
    // The same blend for positions, without the swap for rotated frames: the rotation concerns the
    // place in the texture, not the shape on screen.
    ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    CCPoint min = ccp(quad.bl.vertices.x, quad.bl.vertices.y);
    CCPoint max = ccp(quad.tr.vertices.x, quad.tr.vertices.y);
    ret.x = min.x * (1.f - alpha.x) + max.x * alpha.x;
    ret.y = min.y * (1.f - alpha.y) + max.y * alpha.y;
    return ret;
}

void CCProgressTimer::updateColor()
{
    if (!m_pSprite || !m_pVertexData) {
        return;
    }
    // One corner's colour is used for the whole shape, so different colours at the sprite's
    // corners are not carried over.
    ccColor4B sc = m_pSprite->getQuad().tl.colors;
    for (int i = 0; i < m_nVertexDataCount; ++i) {
        m_pVertexData[i].colors = sc;
    }
}

void CCProgressTimer::updateProgress()
{
    switch (m_eType) {
    case kCCProgressTimerTypeRadial: updateRadial(); break;
    case kCCProgressTimerTypeBar: updateBar(); break;
    default: break;
    }
}

CCPoint CCProgressTimer::boundaryTexCoord(char index)
{
    if (index < kProgressTextureCoordsCount) {
        // Reading the bit pairs from the high end mirrors the corners left to right. Index 1 takes
        // bits 3 and 2, (1,0), in the forward sweep and bits 5 and 4, (0,0), in reverse.
        if (m_bReverseDirection) {
            return ccp((kProgressTextureCoords >> (7 - (index << 1))) & 1,
                       (kProgressTextureCoords >> (7 - ((index << 1) + 1))) & 1);
        }
        return ccp((kProgressTextureCoords >> ((index << 1) + 1)) & 1, (kProgressTextureCoords >> (index << 1)) & 1);
    }
    return CCPointZero;
}

void CCProgressTimer::updateRadial()
{
    if (!m_pSprite) {
        return;
    }
    float alpha = m_fPercentage / 100.f;
    // The rotation is counterclockwise, so the forward sweep turns by the remaining share to run
    // clockwise. At 25 percent that is 270 degrees, which takes (0.5,1) around a centred midpoint
    // to (1,0.5).
    float angle = 2.f * float(M_PI) * (m_bReverseDirection ? alpha : 1.0f - alpha);

    CCPoint topMid = ccp(m_tMidpoint.x, 1.f);
    CCPoint percentagePt = ccpRotateByAngle(topMid, m_tMidpoint, angle);

    int index = 0;
    CCPoint hit = CCPointZero;
    // Empty and full give the same ray straight up, so intersection could not tell them apart.
    // They are set by hand: no corners passed for empty, all four for full.
    if (alpha == 0.f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.f) {
        hit = topMid;
        index = 4;
    } else {
        float min_t = FLT_MAX;
        // Finds where the ray leaves the square; the edge number equals the number of corners
        // already swept. In the 25 percent example the ray meets the right edge, i = 1, at
        // (1,0.5), with the corner (1,1) behind it.
        for (int i = 0; i <= kProgressTextureCoordsCount; ++i) {
            int pIndex = (i + (kProgressTextureCoordsCount - 1)) % kProgressTextureCoordsCount;
            CCPoint edgePtA = boundaryTexCoord(char(i % kProgressTextureCoordsCount));
            CCPoint edgePtB = boundaryTexCoord(char(pIndex));
            // The top edge is split at the top middle: its two halves come first and last.
            if (i == 0) {
                edgePtB = ccpLerp(edgePtA, edgePtB, 1 - m_tMidpoint.x);
            } else if (i == 4) {
                edgePtA = ccpLerp(edgePtA, edgePtB, 1 - m_tMidpoint.x);
            }
            float s = 0, t = 0;
            if (ccpLineIntersect(edgePtA, edgePtB, m_tMidpoint, percentagePt, &s, &t)) {
                // Both halves of the top edge lie on one line, so the ray meets them at the same
                // t. Only s tells which half was really hit.
                if ((i == 0 || i == 4) && !(0.f <= s && s <= 1.f)) {
                    continue;
                }
                // A negative t lies behind the midpoint. Of the hits ahead, the nearest is on the
                // square's border; farther ones are on the extensions of other sides.
                if (t >= 0.f && t < min_t) {
                    min_t = t;
                    index = i;
                }
            }
        }
        hit = ccpAdd(m_tMidpoint, ccpMult(ccpSub(percentagePt, m_tMidpoint), min_t));
    }

    bool sameIndexCount = true;
    // The fan holds the midpoint, the top middle, the corners passed and the hit point: 3 vertices
    // when empty, 4 at 25 percent around the centre, 7 when full.
    if (m_nVertexDataCount != index + 3) {
        sameIndexCount = false;
        discardVertexData();
    }
    if (!m_pVertexData) {
        m_nVertexDataCount = index + 3;
        m_pVertexData = static_cast<ccV2F_C4B_T2F*>(malloc(m_nVertexDataCount * sizeof(ccV2F_C4B_T2F)));
        CCAssert(m_pVertexData, "CCProgressTimer. Not enough memory");
    }
    updateColor();

    // With an unchanged count the earlier vertices are kept and just the last one moves.
    if (!sameIndexCount) {
        m_pVertexData[0].texCoords = textureCoordFromAlphaPoint(m_tMidpoint);
        m_pVertexData[0].vertices = vertexFromAlphaPoint(m_tMidpoint);
        m_pVertexData[1].texCoords = textureCoordFromAlphaPoint(topMid);
        m_pVertexData[1].vertices = vertexFromAlphaPoint(topMid);
        for (int i = 0; i < index; ++i) {
            CCPoint alphaPoint = boundaryTexCoord(char(i));
            m_pVertexData[i + 2].texCoords = textureCoordFromAlphaPoint(alphaPoint);
            m_pVertexData[i + 2].vertices = vertexFromAlphaPoint(alphaPoint);
        }
    }
    m_pVertexData[m_nVertexDataCount - 1].texCoords = textureCoordFromAlphaPoint(hit);
    m_pVertexData[m_nVertexDataCount - 1].vertices = vertexFromAlphaPoint(hit);
}

void CCProgressTimer::updateBar()
{
    if (!m_pSprite) {
        return;
    }
    float alpha = m_fPercentage / 100.0f;
    // Half the bar's size per axis. At 25 percent with rate (1,0) this is (0.125,0.5): a quarter
    // of the width at full height.
    CCPoint alphaOffset = ccpMult(ccp(1.0f * (1.0f - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x,
                                      1.0f * (1.0f - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y),
                                  0.5f);
    CCPoint min = ccpSub(m_tMidpoint, alphaOffset);
    CCPoint max = ccpAdd(m_tMidpoint, alphaOffset);

    // A bar that sticks out is shifted back, not cut, so it keeps its size. With midpoint x at 0
    // the range -0.125 to 0.125 becomes 0 to 0.25. For rates from 0 to 1 the size is at most 1, so
    // the shifted bar fits.
    if (min.x < 0.f) {
        max.x += -min.x;
        min.x = 0.f;
    }
    if (max.x > 1.f) {
        min.x -= max.x - 1.f;
        max.x = 1.f;
    }
    if (min.y < 0.f) {
        max.y += -min.y;
        min.y = 0.f;
    }
    if (max.y > 1.f) {
        min.y -= max.y - 1.f;
        max.y = 1.f;
    }

    const CCPoint corners[4] = {ccp(min.x, max.y), ccp(min.x, min.y), ccp(max.x, max.y), ccp(max.x, min.y)};
    int first = 0;
    if (!m_bReverseDirection) {
        if (!m_pVertexData) {
            m_nVertexDataCount = 4;
            m_pVertexData = static_cast<ccV2F_C4B_T2F*>(malloc(m_nVertexDataCount * sizeof(ccV2F_C4B_T2F)));
            CCAssert(m_pVertexData, "CCProgressTimer. Not enough memory");
        }
    } else {
        if (!m_pVertexData) {
            m_nVertexDataCount = 8;
            m_pVertexData = static_cast<ccV2F_C4B_T2F*>(malloc(m_nVertexDataCount * sizeof(ccV2F_C4B_T2F)));
            CCAssert(m_pVertexData, "CCProgressTimer. Not enough memory");
            // The reverse bar shows what lies left and right of the bar. The square's own corners
            // fill slots 0, 1, 6 and 7 once, and the moving corners go into slots 2 to 5 on each
            // update.
            const CCPoint outer[4] = {ccp(0, 1), ccp(0, 0), ccp(1, 1), ccp(1, 0)};
            const int slots[4] = {0, 1, 6, 7};
            for (int i = 0; i < 4; ++i) {
                m_pVertexData[slots[i]].texCoords = textureCoordFromAlphaPoint(outer[i]);
                m_pVertexData[slots[i]].vertices = vertexFromAlphaPoint(outer[i]);
            }
        }
        first = 2;
    }
    for (int i = 0; i < 4; ++i) {
        m_pVertexData[first + i].texCoords = textureCoordFromAlphaPoint(corners[i]);
        m_pVertexData[first + i].vertices = vertexFromAlphaPoint(corners[i]);
    }
    updateColor();
}

void CCProgressTimer::draw()
{
    if (!m_pVertexData || !m_pSprite) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();

    // Blend function and texture are read from the sprite at each draw, so changing them there
    // needs no rebuild.
    ccBlendFunc blendFunc = m_pSprite->getBlendFunc();
    ccGLBlendFunc(blendFunc.src, blendFunc.dst);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    CCTexture2D* texture = m_pSprite->getTexture();
    ccGLBindTexture2D(texture ? texture->getName() : 0);

    const GLsizei stride = sizeof(m_pVertexData[0]);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, &m_pVertexData[0].vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, &m_pVertexData[0].texCoords);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &m_pVertexData[0].colors);

    if (m_eType == kCCProgressTimerTypeRadial) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, m_nVertexDataCount);
    } else if (m_eType == kCCProgressTimerTypeBar) {
        if (!m_bReverseDirection) {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount);
        } else {
            // Vertices 0 to 3 form the left piece and 4 to 7 the right. Separate strips keep the
            // gap between them unfilled, and each counts as a draw.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount / 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 4, m_nVertexDataCount / 2);
            g_uNumberOfDraws++;
        }
    }
    g_uNumberOfDraws++;
}

NS_FN_END
