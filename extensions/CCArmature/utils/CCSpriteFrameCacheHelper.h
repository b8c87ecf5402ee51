// Loads the sprite sheets of armature skins: their frames go into the engine's sprite-frame cache,
// and for every frame name it remembers the image the frame was cut from, with one texture atlas
// per image, so that all skins of one image can be drawn as one quad batch.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCSPRITEFRAMECACHEHELPER_H
#define FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCSPRITEFRAMECACHEHELPER_H

#include <map>
#include <string>

#include "cocoa/CCDictionary.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

NS_FN_EXT_BEGIN

class CCSpriteFrameCacheHelper
{
public:
    static CCSpriteFrameCacheHelper* sharedSpriteFrameCacheHelper();
    // Releases every atlas; frames already added stay in the sprite-frame cache.
    static void purgeSpriteFrameCacheHelper();

    // The sheet's frames cut from the given image; the sheet's own texture name is never read.
    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath);
    // A frame the sprite-frame cache already holds stays as it is; only its image is recorded.
    void addSpriteFrameFromDict(CCDictionary* dictionary, CCTexture2D* pobTexture, const char* imagePath);

    // Empty for a frame name no sheet recorded.
    const char* getDisplayImagePath(const char* displayName);
    // One atlas per image, created with room for 4 quads on first request; NULL when the frame
    // name has no image or its image cannot be loaded.
    CCTextureAtlas* getTextureAtlas(const char* displayName);

private:
    CCSpriteFrameCacheHelper();
    ~CCSpriteFrameCacheHelper();

    std::map<std::string, std::string> m_DisplayImageMap;
    CCDictionary* m_pImageTextureAtlases;

    static CCSpriteFrameCacheHelper* s_SpriteFrameCacheHelper;
};

NS_FN_EXT_END

#endif
