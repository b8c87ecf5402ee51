// The process-wide store of named frame animations, filled by hand or from animation files
// (property lists of format 1 or 2) whose frames are named sprite frames of the sprite frame
// cache; a file may name the sprite sheets to load first.
#ifndef FENNEC_SPRITE_NODES_CCANIMATIONCACHE_H
#define FENNEC_SPRITE_NODES_CCANIMATIONCACHE_H

#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCAnimation;
class CCDictionary;

class CCAnimationCache : public CCObject
{
public:
    CCAnimationCache();
    virtual ~CCAnimationCache();

    static CCAnimationCache* sharedAnimationCache();
    static void purgeSharedAnimationCache();

    bool init();

    // Replaces (and releases) any animation of that name.
    void addAnimation(CCAnimation* animation, const char* name);
    void removeAnimationByName(const char* name);
    CCAnimation* animationByName(const char* name);

    void addAnimationsWithDictionary(CCDictionary* dictionary);
    void addAnimationsWithFile(const char* plist);

private:
    void parseAnimations(CCDictionary* animations, int format);

    CCDictionary* m_pAnimations;
};

NS_FN_END

#endif
