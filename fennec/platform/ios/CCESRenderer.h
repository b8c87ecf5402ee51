// What the GL view needs of its renderer, and the layer it renders for. On the phone the
// layer is a CAEAGLLayer; here it is the GL surface's drawable plus the layer's properties.
#ifndef FENNEC_PLATFORM_IOS_CCESRENDERER_H
#define FENNEC_PLATFORM_IOS_CCESRENDERER_H

#include "cocoa/CCGeometry.h"
#include "platform/CCGL.h"
#include "platform/CCPlatformMacros.h"

#include <string>

NS_FN_BEGIN

class GLSurface;

// Colour format names of the layer's drawable.
extern const char* const kEAGLColorFormatRGBA8;
extern const char* const kEAGLColorFormatRGB565;

struct CAEAGLLayer
{
    GLSurface* surface = nullptr;
    bool opaque = false;
    // Drawable properties.
    bool retainedBacking = false;
    std::string colorFormat = kEAGLColorFormatRGBA8;
};

class CCESRenderer
{
public:
    virtual ~CCESRenderer() {}

    virtual bool resizeFromLayer(CAEAGLLayer* layer) = 0;
    virtual GLSurface* context() const = 0;
    virtual CCSize backingSize() const = 0;
    virtual GLuint colorRenderBuffer() const = 0;
    virtual GLuint defaultFrameBuffer() const = 0;
    virtual GLuint msaaFrameBuffer() const = 0;
    virtual GLuint msaaColorBuffer() const = 0;
};

NS_FN_END

#endif
