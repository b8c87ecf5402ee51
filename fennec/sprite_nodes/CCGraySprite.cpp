#include "sprite_nodes/CCGraySprite.h"

#include <cstdio>

#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

NS_FN_BEGIN

namespace {

// Autoreleased before its initialiser runs, so a refused argument that unwinds into a script
// from inside it leaks nothing.
CCGraySprite* newAutoreleased()
{
    CCGraySprite* sprite = new CCGraySprite();
    sprite->autorelease();
    return sprite;
}

// Deleting a sprite whose initialiser failed also takes it out of the pool.
CCGraySprite* keptOrNull(CCGraySprite* sprite, bool ok)
{
    if (ok) {
        return sprite;
    }
    delete sprite;
    return NULL;
}

} // namespace

CCGraySprite::~CCGraySprite() {}

CCGraySprite* CCGraySprite::create()
{
    CCGraySprite* sprite = newAutoreleased();
    return keptOrNull(sprite, sprite->init());
}

CCGraySprite* CCGraySprite::create(const char* pszFileName)
{
    CCGraySprite* sprite = newAutoreleased();
    return keptOrNull(sprite, sprite->initWithFile(pszFileName));
}

CCGraySprite* CCGraySprite::create(const char* pszFileName, const CCRect& rect)
{
    CCGraySprite* sprite = newAutoreleased();
    return keptOrNull(sprite, sprite->initWithFile(pszFileName, rect));
}

CCGraySprite* CCGraySprite::createWithTexture(CCTexture2D* pTexture)
{
    return createWithTexture(pTexture, CCRectZero);
}

CCGraySprite* CCGraySprite::createWithTexture(CCTexture2D* pTexture, const CCRect& rect)
{
    CCGraySprite* sprite = newAutoreleased();
    return keptOrNull(sprite, sprite->initWithTexture(pTexture, rect, false));
}

CCGraySprite* CCGraySprite::createWithSpriteFrame(CCSpriteFrame* pSpriteFrame)
{
    if (pSpriteFrame == NULL) {
        return NULL;
    }
    CCGraySprite* sprite = newAutoreleased();
    return keptOrNull(sprite, sprite->initWithSpriteFrame(pSpriteFrame));
}

CCGraySprite* CCGraySprite::createWithSpriteFrameName(const char* pszSpriteFrameName)
{
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName);
    if (frame == NULL) {
        char message[256];
        snprintf(message, sizeof(message), "Invalid spriteFrameName: %s", pszSpriteFrameName);
        CCAssert(false, message);
    }
    return createWithSpriteFrame(frame);
}

bool CCGraySprite::initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated)
{
    if (!CCSprite::initWithTexture(pTexture, rect, rotated)) {
        return false;
    }
    // The shader cache linked the shared program once with its attributes bound. Linking it
    // again here would reset its uniforms behind the program's value cache, and grey sprites
    // already shown would draw with stale values.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureGray));
    CHECK_GL_ERROR_DEBUG();
    return true;
}

NS_FN_END
