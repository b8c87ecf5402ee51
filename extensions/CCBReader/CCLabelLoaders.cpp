/*
 * Turns scene properties into setter calls on the two label classes. The reader's value type
 * selects the handler, the property name then selects the setter, and an unmatched name is handed
 * to CCNodeLoader. Values that could not be applied, namely a bitmap font that does not load and
 * an alignment out of range, are logged and skipped, so the label keeps what it had. The casts
 * rely on the node having come from the same loader's createCCNode().
 */
#include "CCLabelLoaders.h"

#include <cstring>

#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCCommon.h"
#include "textures/CCTextureCache.h"

namespace fennec {
namespace extension {

CCLabelBMFontLoader* CCLabelBMFontLoader::loader()
{
    return newAutoreleasedLoader<CCLabelBMFontLoader>();
}

CCNode* CCLabelBMFontLoader::createCCNode(CCNode*, CCBReader*)
{
    // The label is made without text or font arguments; those come later, one property at a time,
    // through the handlers below.
    return CCLabelBMFont::create();
}

void CCLabelBMFontLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    // The name is compared exactly and with case, so "Color" would fall through to the base
    // loader.
    if (strcmp(pPropertyName, "color") == 0)
        static_cast<CCLabelBMFont*>(pNode)->setColor(pCCColor3B);
    else
        CCNodeLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
}

void CCLabelBMFontLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               unsigned char pByte, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "opacity") == 0)
        static_cast<CCLabelBMFont*>(pNode)->setOpacity(pByte);
    else
        CCNodeLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
}

void CCLabelBMFontLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                    ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "blendFunc") == 0)
        static_cast<CCLabelBMFont*>(pNode)->setBlendFunc(pCCBlendFunc);
    else
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
}

void CCLabelBMFontLoader::onHandlePropTypeFntFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  const char* pFntFile, CCBReader* pCCBReader)
{
    // Other names leave first, so that the font loading below, which touches files and the texture
    // cache, runs just for the property that needs it.
    if (strcmp(pPropertyName, "fntFile") != 0)
    {
        CCNodeLoader::onHandlePropTypeFntFile(pNode, pParent, pPropertyName, pFntFile, pCCBReader);
        return;
    }
    // The label stops the program on a font it cannot load; a scene file may name anything.
    CCBMFontConfiguration* configuration = FNTConfigLoadFile(pFntFile);
    // The order matters: the atlas name can be asked for only once the configuration is known to
    // exist. The second half then loads the atlas image itself, because a readable font
    // description may still name an image that is missing. Either failure takes the same way out.
    if (configuration == NULL || CCTextureCache::sharedTextureCache()->addImage(configuration->getAtlasName()) == NULL)
    {
        CCLog("CCBReader: the font %s cannot be loaded; the label keeps its font", pFntFile);
        return;
    }
    // Reached only when both the description and its atlas have loaded, so the label's own loading
    // of the same file is not expected to meet the failure tested for above.
    static_cast<CCLabelBMFont*>(pNode)->setFntFile(pFntFile);
}

void CCLabelBMFontLoader::onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               const char* pText, CCBReader* pCCBReader)
{
    // The label text arrives as a text property under the name "string"; a plain string property
    // would go to another handler, which this loader does not override.
    if (strcmp(pPropertyName, "string") == 0)
        static_cast<CCLabelBMFont*>(pNode)->setString(pText);
    else
        CCNodeLoader::onHandlePropTypeText(pNode, pParent, pPropertyName, pText, pCCBReader);
}

CCLabelTTFLoader* CCLabelTTFLoader::loader()
{
    return newAutoreleasedLoader<CCLabelTTFLoader>();
}

CCNode* CCLabelTTFLoader::createCCNode(CCNode*, CCBReader*)
{
    // As with the bitmap label, font, size and text are filled in afterwards by separate
    // properties.
    return CCLabelTTF::create();
}

void CCLabelTTFLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "color") == 0)
        static_cast<CCLabelTTF*>(pNode)->setColor(pCCColor3B);
    else
        CCNodeLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
}

void CCLabelTTFLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            unsigned char pByte, CCBReader* pCCBReader)
{
    // The byte is passed on unchanged, so the range is 0 to 255 and needs no check.
    if (strcmp(pPropertyName, "opacity") == 0)
        static_cast<CCLabelTTF*>(pNode)->setOpacity(pByte);
    else
        CCNodeLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
}

void CCLabelTTFLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "blendFunc") == 0)
        static_cast<CCLabelTTF*>(pNode)->setBlendFunc(pCCBlendFunc);
    else
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
}

void CCLabelTTFLoader::onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               const char* pFontTTF, CCBReader* pCCBReader)
{
    // Just the name is set here. The size is a property of its own, so changing one leaves the
    // other to its own handler.
    if (strcmp(pPropertyName, "fontName") == 0)
        static_cast<CCLabelTTF*>(pNode)->setFontName(pFontTTF);
    else
        CCNodeLoader::onHandlePropTypeFontTTF(pNode, pParent, pPropertyName, pFontTTF, pCCBReader);
}

void CCLabelTTFLoader::onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            const char* pText, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "string") == 0)
        static_cast<CCLabelTTF*>(pNode)->setString(pText);
    else
        CCNodeLoader::onHandlePropTypeText(pNode, pParent, pPropertyName, pText, pCCBReader);
}

void CCLabelTTFLoader::onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  float pFloatScale, CCBReader* pCCBReader)
{
    // A font size is delivered as a float scale property, which is why it is matched here; the
    // number goes to the label as it is.
    if (strcmp(pPropertyName, "fontSize") == 0)
        static_cast<CCLabelTTF*>(pNode)->setFontSize(pFloatScale);
    else
        CCNodeLoader::onHandlePropTypeFloatScale(pNode, pParent, pPropertyName, pFloatScale, pCCBReader);
}

void CCLabelTTFLoader::onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                      int pIntegerLabeled, CCBReader* pCCBReader)
{
    CCLabelTTF* label = static_cast<CCLabelTTF*>(pNode);
    // Both names are tested up front so that one range check can serve the two alignments. It
    // stands before the setters, so the enum casts see just 0, 1 or 2. For example,
    // "verticalAlignment" with 3 is logged and changes nothing, while 2 is cast and set. An
    // unrelated name with 3 fails the first half of the check, fits neither setter and goes to
    // CCNodeLoader with its number untouched.
    bool horizontal = strcmp(pPropertyName, "horizontalAlignment") == 0;
    bool vertical = strcmp(pPropertyName, "verticalAlignment") == 0;
    // Both alignments have three values; a file may hold any number.
    if ((horizontal || vertical) && (pIntegerLabeled < 0 || pIntegerLabeled > 2))
        CCLog("CCBReader: alignment %d of '%s' is ignored", pIntegerLabeled, pPropertyName);
    else if (horizontal)
        label->setHorizontalAlignment(static_cast<CCTextAlignment>(pIntegerLabeled));
    else if (vertical)
        label->setVerticalAlignment(static_cast<CCVerticalTextAlignment>(pIntegerLabeled));
    else
        CCNodeLoader::onHandlePropTypeIntegerLabeled(pNode, pParent, pPropertyName, pIntegerLabeled, pCCBReader);
}

void CCLabelTTFLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                            CCBReader* pCCBReader)
{
    // The size is the box the text is laid out in and is separate from the font size; a
    // "contentSize" or other size name is left to the base loader.
    if (strcmp(pPropertyName, "dimensions") == 0)
        static_cast<CCLabelTTF*>(pNode)->setDimensions(pSize);
    else
        CCNodeLoader::onHandlePropTypeSize(pNode, pParent, pPropertyName, pSize, pCCBReader);
}

} // namespace extension
} // namespace fennec
