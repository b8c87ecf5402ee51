// Design resolution, viewport and scissor of the GL view.
#include "platform/CCEGLViewProtocol.h"

#include "ccMacros.h"
#include "platform/CCDirectorHooks.h"
#include "platform/CCGL.h"

#include <cmath>
#include <cstring>

NS_FN_BEGIN

CCEGLViewProtocol::CCEGLViewProtocol()
    : m_pDelegate(nullptr),
      m_obScreenSize(0, 0),
      m_obDesignResolutionSize(0, 0),
      m_obViewPortRect(0, 0, 0, 0),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_eResolutionPolicy(kResolutionUnKnown)
{
    memset(m_szViewName, 0, sizeof(m_szViewName));
}

CCEGLViewProtocol::~CCEGLViewProtocol() {}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height,
                                                ResolutionPolicy resolutionPolicy)
{
    CCAssert(resolutionPolicy != kResolutionUnKnown, "should set resolutionPolicy");
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    m_obDesignResolutionSize.setSize(width, height);
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    switch (resolutionPolicy) {
    case kResolutionNoBorder:
        m_fScaleX = m_fScaleY = (m_fScaleX < m_fScaleY) ? m_fScaleY : m_fScaleX;
        break;
    case kResolutionShowAll:
        m_fScaleX = m_fScaleY = (m_fScaleX > m_fScaleY) ? m_fScaleY : m_fScaleX;
        break;
    case kResolutionFixedHeight:
        m_fScaleX = m_fScaleY;
        m_obDesignResolutionSize.width = ceilf(m_obScreenSize.width / m_fScaleX);
        break;
    case kResolutionFixedWidth:
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = ceilf(m_obScreenSize.height / m_fScaleY);
        break;
    default:
        break;
    }

    const float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    const float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2,
                             (m_obScreenSize.height - viewPortH) / 2, viewPortW, viewPortH);
    m_eResolutionPolicy = resolutionPolicy;

    // The director takes the design size as its window size, then rebuilds its statistics
    // labels and GL defaults for it.
    if (ccDirectorHooks().designResolutionChanged) {
        ccDirectorHooks().designResolutionChanged();
    }
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const
{
    return m_obDesignResolutionSize;
}

const CCSize& CCEGLViewProtocol::getFrameSize() const
{
    return m_obScreenSize;
}

void CCEGLViewProtocol::setFrameSize(float width, float height)
{
    m_obDesignResolutionSize = m_obScreenSize = CCSizeMake(width, height);
}

CCSize CCEGLViewProtocol::getVisibleSize() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        return CCSizeMake(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        return CCPointMake((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                           (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    }
    return CCPointMake(0, 0);
}

void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate)
{
    m_pDelegate = pDelegate;
}

void CCEGLViewProtocol::pointsToPixels(float x, float y, float w, float h, int out[4]) const
{
    out[0] = static_cast<int>(x * m_fScaleX + m_obViewPortRect.origin.x);
    out[1] = static_cast<int>(y * m_fScaleY + m_obViewPortRect.origin.y);
    out[2] = static_cast<int>(w * m_fScaleX);
    out[3] = static_cast<int>(h * m_fScaleY);
}

void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    int box[4];
    pointsToPixels(x, y, w, h, box);
    glViewport(box[0], box[1], box[2], box[3]);
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    int box[4];
    pointsToPixels(x, y, w, h, box);
    glScissor(box[0], box[1], box[2], box[3]);
}

bool CCEGLViewProtocol::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

CCRect CCEGLViewProtocol::getScissorRect()
{
    GLfloat params[4];
    glGetFloatv(GL_SCISSOR_BOX, params);
    const float x = (params[0] - m_obViewPortRect.origin.x) / m_fScaleX;
    const float y = (params[1] - m_obViewPortRect.origin.y) / m_fScaleY;
    const float w = params[2] / m_fScaleX;
    const float h = params[3] / m_fScaleY;
    return CCRectMake(x, y, w, h);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName)
{
    if (!pszViewName || pszViewName[0] == '\0') {
        return;
    }
    // Always terminated: at most 49 bytes of the name are kept.
    strncpy(m_szViewName, pszViewName, sizeof(m_szViewName) - 1);
    m_szViewName[sizeof(m_szViewName) - 1] = '\0';
}

const CCRect& CCEGLViewProtocol::getViewPortRect() const
{
    return m_obViewPortRect;
}

float CCEGLViewProtocol::getScaleX() const
{
    return m_fScaleX;
}

float CCEGLViewProtocol::getScaleY() const
{
    return m_fScaleY;
}

NS_FN_END
