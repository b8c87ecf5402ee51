#include "effects/CCGrabber.h"

#include "ccMacros.h"
#include "textures/CCTexture2D.h"
#include "shaders/ccGLStateCache.h"

NS_FN_BEGIN

CCGrabber::CCGrabber()
: m_FBO(0)
, m_oldFBO(0)
{
    for (GLfloat& component : m_oldClearColor) {
        component = 0.0f;
    }
    glGenFramebuffers(1, &m_FBO);
}

CCGrabber::~CCGrabber()
{
    glDeleteFramebuffers(1, &m_FBO);
}

void CCGrabber::grab(CCTexture2D* pTexture)
{
    ccGLFlushPendingDraws();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pTexture->getName(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Put back before the check can stop the program: the caller's framebuffer stays bound.
    glBindFramebuffer(GL_FRAMEBUFFER, m_oldFBO);
    CCAssert(status == GL_FRAMEBUFFER_COMPLETE, "Frame Grabber: could not attach texture to framebuffer");
}

void CCGrabber::beforeRender(CCTexture2D* pTexture)
{
    CC_UNUSED_PARAM(pTexture);
    // What was drawn before the grid effect belongs to the frame, not to the grabbed texture.
    ccGLFlushPendingDraws();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    // The frame's own clear colour is restored afterwards: the next frame's clear needs it.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::afterRender(CCTexture2D* pTexture)
{
    CC_UNUSED_PARAM(pTexture);
    ccGLFlushPendingDraws();
    glBindFramebuffer(GL_FRAMEBUFFER, m_oldFBO);
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

NS_FN_END
