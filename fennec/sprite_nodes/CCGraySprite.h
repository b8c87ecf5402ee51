// A sprite drawn in greys, for disabled or locked images. Inside a sprite batch node it is
// drawn by the batch's program, in colour.
#ifndef FENNEC_SPRITE_NODES_CCGRAYSPRITE_H
#define FENNEC_SPRITE_NODES_CCGRAYSPRITE_H

#include "sprite_nodes/CCSprite.h"

NS_FN_BEGIN

class CCGraySprite : public CCSprite
{
public:
    static CCGraySprite* create();
    static CCGraySprite* create(const char* pszFileName);
    static CCGraySprite* create(const char* pszFileName, const CCRect& rect);
    // An empty rect: nothing shows until the sprite gets one.
    static CCGraySprite* createWithTexture(CCTexture2D* pTexture);
    static CCGraySprite* createWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    static CCGraySprite* createWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    static CCGraySprite* createWithSpriteFrameName(const char* pszSpriteFrameName);

    virtual ~CCGraySprite();

    // Every initialiser ends here, so every grey sprite gets the greyscale program.
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated) override;
    using CCSprite::initWithTexture;
};

NS_FN_END

#endif
