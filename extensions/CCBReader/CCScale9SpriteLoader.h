// Builds nine-slice sprites; their size comes from the preferred size alone.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCSCALE9SPRITELOADER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCSCALE9SPRITELOADER_H

#include "CCNodeLoader.h"

namespace fennec {
namespace extension {

// Overrides the handlers whose values a nine-slice sprite treats differently from a plain node.
// The rest is inherited from CCNodeLoader.
class CCScale9SpriteLoader : public CCNodeLoader
{
public:
    static CCScale9SpriteLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B pCCColor3B, CCBReader* pCCBReader) override;
    void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char pByte, CCBReader* pCCBReader) override;
    // Swallows "blendFunc" without touching the node; other names reach the base class.
    void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader) override;
    void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader) override;
    // Of two sizes in a file only "preferedSize" takes effect, whichever comes first: with 100x40
    // there and 64x64 in "contentSize", the sprite is asked for 100x40.
    void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize, CCBReader* pCCBReader) override;
    void onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float pFloat, CCBReader* pCCBReader) override;
};

} // namespace extension
} // namespace fennec

#endif
