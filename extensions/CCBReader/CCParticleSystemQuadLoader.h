// Builds particle systems from their emitter settings.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCPARTICLESYSTEMQUADLOADER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCPARTICLESYSTEMQUADLOADER_H

#include "CCNodeLoader.h"

namespace fennec {
namespace extension {

// Adds the emitter's own properties to those of a plain node. Each override handles one property
// type and passes unknown names to CCNodeLoader, so position, scale and the like need no code
// here.
class CCParticleSystemQuadLoader : public CCNodeLoader
{
public:
    // Hides CCNodeLoader::loader(). The result is autoreleased, so whoever stores it must retain
    // it.
    static CCParticleSystemQuadLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    // Accepts just the two emitter modes the engine knows; another number is logged and the mode
    // stays unchanged.
    void onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int pIntegerLabeled, CCBReader* pCCBReader) override;
    void onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint pPoint, CCBReader* pCCBReader) override;
    void onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float pFloat, CCBReader* pCCBReader) override;
    void onHandlePropTypeInteger(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int pInteger, CCBReader* pCCBReader) override;
    // pFloatVar must point to two floats, the value followed by its variance.
    void onHandlePropTypeFloatVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* pFloatVar, CCBReader* pCCBReader) override;
    void onHandlePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor4F* pCCColor4FVar, CCBReader* pCCBReader) override;
    void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader) override;
    void onHandlePropTypeTexture(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCTexture2D* pCCTexture2D, CCBReader* pCCBReader) override;
};

} // namespace extension
} // namespace fennec

#endif
