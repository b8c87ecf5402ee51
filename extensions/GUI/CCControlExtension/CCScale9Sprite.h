// An image region drawn at any size with its borders unscaled: four cap insets cut it into
// nine slices, corners kept, edges stretched one way, the centre both ways. The slices draw
// through one sprite batch, one draw call for the whole sprite.
#ifndef FENNEC_EXTENSIONS_GUI_CCSCALE9SPRITE_H
#define FENNEC_EXTENSIONS_GUI_CCSCALE9SPRITE_H

#include "base_nodes/CCNode.h"
#include "platform/CCPlatformMacros.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"

// Nine slice sprites and the batch node they draw through are held here, together with the
// geometry that places them: the region on the texture, whether it is stored rotated, the cap
// insets and the sizes. The image can come from a file, a sprite frame or a frame name, with or
// without explicit insets, or from a ready batch node. Placement is tracked by a dirty flag, and
// the bounding box override settles it before measuring, so bounds asked for between a resize and
// the next frame are current.
NS_FN_EXT_BEGIN

class CCScale9Sprite : public fennec::CCNode
{
public:
    CCScale9Sprite();
    virtual ~CCScale9Sprite();

    static CCScale9Sprite* create();
    static CCScale9Sprite* create(const char* file, fennec::CCRect rect, fennec::CCRect capInsets);
    static CCScale9Sprite* create(const char* file, fennec::CCRect rect);
    // The argument order selects the overload: here the rect is the cap insets because it comes
    // first. A rect after the file name is read as the region to cut out, so swapping the two
    // still compiles but calls the other factory.
    static CCScale9Sprite* create(fennec::CCRect capInsets, const char* file);
    static CCScale9Sprite* create(const char* file);
    static CCScale9Sprite* createWithSpriteFrame(fennec::CCSpriteFrame* spriteFrame, fennec::CCRect capInsets);
    static CCScale9Sprite* createWithSpriteFrame(fennec::CCSpriteFrame* spriteFrame);
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName, fennec::CCRect capInsets);
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName);

    // The getters hand out copies of stored fields and compute nothing. Changing a returned size
    // or rect leaves the sprite as it was; a change has to go through the setters.
    virtual fennec::CCSize getOriginalSize() { return m_originalSize; }
    virtual fennec::CCSize getPreferredSize() { return m_preferredSize; }
    virtual void setPreferredSize(fennec::CCSize size);
    virtual fennec::CCRect getCapInsets() { return m_capInsets; }
    virtual void setCapInsets(fennec::CCRect capInsets);
    virtual float getInsetLeft() { return m_insetLeft; }
    virtual void setInsetLeft(float value);
    virtual float getInsetTop() { return m_insetTop; }
    virtual void setInsetTop(float value);
    virtual float getInsetRight() { return m_insetRight; }
    virtual void setInsetRight(float value);
    virtual float getInsetBottom() { return m_insetBottom; }
    virtual void setInsetBottom(float value);

    virtual bool init() override;
    // The rotated flag describes how the region lies on its texture, not how the node is turned in
    // the scene. The overload below has no such parameter.
    virtual bool initWithBatchNode(fennec::CCSpriteBatchNode* batchnode, fennec::CCRect rect, bool rotated,
                                   fennec::CCRect capInsets);
    virtual bool initWithBatchNode(fennec::CCSpriteBatchNode* batchnode, fennec::CCRect rect, fennec::CCRect capInsets);
    virtual bool initWithFile(const char* file, fennec::CCRect rect, fennec::CCRect capInsets);
    virtual bool initWithFile(const char* file, fennec::CCRect rect);
    virtual bool initWithFile(fennec::CCRect capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    virtual bool initWithSpriteFrame(fennec::CCSpriteFrame* spriteFrame, fennec::CCRect capInsets);
    virtual bool initWithSpriteFrame(fennec::CCSpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName, fennec::CCRect capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    virtual bool updateWithBatchNode(fennec::CCSpriteBatchNode* batchnode, fennec::CCRect rect, bool rotated,
                                     fennec::CCRect capInsets);
    virtual void setSpriteFrame(fennec::CCSpriteFrame* spriteFrame);

    CCScale9Sprite* resizableSpriteWithCapInsets(fennec::CCRect capInsets);

    virtual void setContentSize(const fennec::CCSize& size) override;
    virtual void visit() override;
    // The slices are placed first, so that a touch before the next frame finds the sprite at its size.
    virtual fennec::CCRect getCascadeBoundingBox(bool convertToWorld = true) override;

protected:
    void updateCapInset();
    void updatePositions();
    // Placing on demand lets several changes in a row be settled by one pass.
    void placeSlicesIfDirty();
    void releaseSlices();
    fennec::CCSprite* makeSlice(fennec::CCTexture2D* texture, fennec::CCRect rect, bool rotated, int z, int tag);

    fennec::CCSize m_originalSize;
    fennec::CCSize m_preferredSize;
    fennec::CCRect m_capInsets;
    // The four borders are kept one by one beside the rect in m_capInsets, so code that touches
    // one form has to consider the other.
    float m_insetLeft;
    float m_insetTop;
    float m_insetRight;
    float m_insetBottom;
    bool m_spritesGenerated;
    fennec::CCRect m_spriteRect;
    bool m_spriteFrameRotated;
    fennec::CCRect m_capInsetsInternal;
    bool m_positionsAreDirty;
    fennec::CCSpriteBatchNode* m_scale9Image;
    // One pointer for each slice, row by row from the top.
    fennec::CCSprite* m_topLeft;
    fennec::CCSprite* m_top;
    fennec::CCSprite* m_topRight;
    fennec::CCSprite* m_left;
    fennec::CCSprite* m_centre;
    fennec::CCSprite* m_right;
    fennec::CCSprite* m_bottomLeft;
    fennec::CCSprite* m_bottom;
    fennec::CCSprite* m_bottomRight;
};

NS_FN_EXT_END

#endif
