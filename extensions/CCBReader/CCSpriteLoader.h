// Builds sprites: their frame, flip, colour, opacity and blending.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCSPRITELOADER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCSPRITELOADER_H

#include "CCNodeLoader.h"

namespace fennec {
namespace extension {

// Each override answers for one property name and must call the CCNodeLoader version for the rest,
// or properties shared by all nodes would be lost. The target sprite is passed in with each call,
// so the loader can be used for several sprites.
class CCSpriteLoader : public CCNodeLoader
{
public:
    static CCSpriteLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B pCCColor3B, CCBReader* pCCBReader) override;
    void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char pByte, CCBReader* pCCBReader) override;
    void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader) override;
    void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader) override;
    // pFlip is an array of two flags, x and then y, and is only read here.
    void onHandlePropTypeFlip(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool* pFlip, CCBReader* pCCBReader) override;
};

} // namespace extension
} // namespace fennec

#endif
