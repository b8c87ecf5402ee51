// The framebuffer that redirects a node's drawing into its grid's texture, and puts back
// whatever framebuffer and clear colour were in force around it.
#ifndef FENNEC_EFFECTS_CCGRABBER_H
#define FENNEC_EFFECTS_CCGRABBER_H

#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

NS_FN_BEGIN

class CCTexture2D;

class CCGrabber : public CCObject
{
public:
    CCGrabber();
    virtual ~CCGrabber();

    // Makes the texture the colour target of the grabber's framebuffer.
    void grab(CCTexture2D* pTexture);
    // From here on drawing lands in the grabbed texture, which starts transparent black.
    void beforeRender(CCTexture2D* pTexture);
    void afterRender(CCTexture2D* pTexture);

protected:
    GLuint m_FBO;
    GLint m_oldFBO;
    GLfloat m_oldClearColor[4];
};

NS_FN_END

#endif
