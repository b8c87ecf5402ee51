// The process-wide store of named sprite frames. It reads sprite sheets (property lists that
// describe images packed into one texture, formats 0 to 3), resolves alias names, remembers the
// sheets it has loaded so a second load costs nothing, and removes frames by name, by sheet,
// by texture or when nothing else holds them.
#ifndef FENNEC_SPRITE_NODES_CCSPRITEFRAMECACHE_H
#define FENNEC_SPRITE_NODES_CCSPRITEFRAMECACHE_H

#include "cocoa/CCObject.h"

#include <set>
#include <string>

NS_FN_BEGIN

class CCDictionary;
class CCSpriteFrame;
class CCTexture2D;

class CCSpriteFrameCache : public CCObject
{
public:
    CCSpriteFrameCache();
    virtual ~CCSpriteFrameCache();

    static CCSpriteFrameCache* sharedSpriteFrameCache();
    static void purgeSharedSpriteFrameCache();

    bool init();

    // With its own texture, named by the sheet or beside it; recorded as loaded on success.
    void addSpriteFramesWithFile(const char* pszPlist);
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    void addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* pobTexture);
    // Replaces any frame of that name.
    void addSpriteFrame(CCSpriteFrame* pobFrame, const char* pszFrameName);

    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const char* pszName);
    void removeSpriteFramesFromFile(const char* plist);
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

    // The frame, or the frame an alias names; NULL when neither exists.
    CCSpriteFrame* spriteFrameByName(const char* pszName);

    bool isSheetLoaded(const char* pszPlist) const;

private:
    void addSpriteFramesWithDictionary(CCDictionary* pobDictionary, CCTexture2D* pobTexture);
    void removeSpriteFramesFromDictionary(CCDictionary* dictionary);

    CCDictionary* m_pSpriteFrames;
    CCDictionary* m_pSpriteFramesAliases;
    std::set<std::string>* m_pLoadedFileNames;
};

NS_FN_END

#endif
