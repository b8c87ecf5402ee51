// Decoding of ".ccbi" scene files: the bit-packed integers, compact floats, strings,
// header, string cache, sequences and keyframes. The bytes come from outside the
// program, so every read is checked against the end of the data: a file that is cut
// short, names a cache entry it does not have or carries an over-long integer code
// marks the reader failed, and from then on reads give zero values and the read
// yields nothing.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBREADER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBREADER_H

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "actions/CCActionInstant.h"
#include "cocoa/CCObject.h"
#include "extensions/GUI/CCControlExtension/CCInvocation.h"
#include "menu_nodes/CCMenuItem.h"

namespace fennec {

class CCArray;
class CCData;

namespace extension {

class CCBAnimationManager;
class CCBKeyframe;
class CCBSequence;
class CCBSequenceProperty;

enum
{
    kCCBVersion = 5
};

enum
{
    kCCBPropTypePosition = 0,
    kCCBPropTypeSize,
    kCCBPropTypePoint,
    kCCBPropTypePointLock,
    kCCBPropTypeScaleLock,
    kCCBPropTypeDegrees,
    kCCBPropTypeInteger,
    kCCBPropTypeFloat,
    kCCBPropTypeFloatVar,
    kCCBPropTypeCheck,
    kCCBPropTypeSpriteFrame,
    kCCBPropTypeTexture,
    kCCBPropTypeByte,
    kCCBPropTypeColor3,
    kCCBPropTypeColor4FVar,
    kCCBPropTypeFlip,
    kCCBPropTypeBlendmode,
    kCCBPropTypeFntFile,
    kCCBPropTypeText,
    kCCBPropTypeFontTTF,
    kCCBPropTypeIntegerLabeled,
    kCCBPropTypeBlock,
    kCCBPropTypeAnimation,
    kCCBPropTypeCCBFile,
    kCCBPropTypeString,
    kCCBPropTypeBlockCCControl,
    kCCBPropTypeFloatScale,
    kCCBPropTypeFloatXY
};

enum
{
    kCCBFloat0 = 0,
    kCCBFloat1,
    kCCBFloatMinus1,
    kCCBFloat05,
    kCCBFloatInteger,
    kCCBFloatFull
};

enum
{
    kCCBKeyframeEasingInstant = 0,
    kCCBKeyframeEasingLinear,
    kCCBKeyframeEasingCubicIn,
    kCCBKeyframeEasingCubicOut,
    kCCBKeyframeEasingCubicInOut,
    kCCBKeyframeEasingElasticIn,
    kCCBKeyframeEasingElasticOut,
    kCCBKeyframeEasingElasticInOut,
    kCCBKeyframeEasingBounceIn,
    kCCBKeyframeEasingBounceOut,
    kCCBKeyframeEasingBounceInOut,
    kCCBKeyframeEasingBackIn,
    kCCBKeyframeEasingBackOut,
    kCCBKeyframeEasingBackInOut
};

// Implemented by owners and document roots that bind the file's callbacks by name.
class CCBSelectorResolver
{
public:
    virtual ~CCBSelectorResolver() {}
    virtual SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject* pTarget, const char* pSelectorName) = 0;
    // Callback keyframes of timelines; none by default.
    virtual SEL_CallFuncN onResolveCCBCCCallFuncSelector(CCObject* pTarget, const char* pSelectorName)
    {
        CC_UNUSED_PARAM(pTarget);
        CC_UNUSED_PARAM(pSelectorName);
        return NULL;
    }
    virtual SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject* pTarget, const char* pSelectorName) = 0;
};

class CCBReader : public CCObject
{
public:
    CCBReader();
    ~CCBReader() override;

    // Starts reading these bytes from the front (the data is retained).
    void setData(CCData* pData);
    bool isFailed() const { return m_bFailed; }
    int getCurrentByte() const { return m_nCurrentByte; }

    bool getBit();
    void alignBits();
    int readInt(bool pSigned);
    unsigned char readByte();
    bool readBool();
    float readFloat();
    std::string readUTF8();
    std::string readCachedString();

    bool readHeader();
    bool readStringCache();
    bool readSequences();
    CCBKeyframe* readKeyframe(int type);
    bool readCallbackKeyframesForSeq(CCBSequence* seq);
    bool readSoundKeyframesForSeq(CCBSequence* seq);

    CCBAnimationManager* getAnimationManager() const { return m_pAnimationManager; }
    void setAnimationManager(CCBAnimationManager* pManager);
    const std::string& getCCBRootPath() const { return m_rootPath; }
    void setCCBRootPath(const char* pRootPath);
    const std::set<std::string>& getLoadedSpriteSheet() const { return m_loadedSpriteSheets; }
    const std::vector<std::string>& getStringCache() const { return m_stringCache; }
    bool isJSControlled() const { return m_bJSControlled; }

    // One scale for the whole process: positions, sizes and scales whose type asks for it
    // are multiplied by it.
    static float getResolutionScale();
    static void setResolutionScale(float scale);

    static bool endsWith(const std::string& text, const std::string& ending);
    // The text after the last "/", or all of it.
    static std::string lastPathComponent(const std::string& path);
    // The text before the last ".", or all of it.
    static std::string deletePathExtension(const std::string& path);

private:
    // Marks the file malformed; always answers false so callers can return it.
    bool fail(const char* why);
    bool hasBytes(unsigned long count);
    // A count field: negative values are malformed.
    int readCount();
    // A callback or sound channel: the count, then per keyframe its time and the value
    // the given reader makes. NULL when the count is 0 or the data is damaged.
    CCBSequenceProperty* readChannel(const std::function<CCArray*()>& readValue);

    CCData* m_pData = NULL;
    const unsigned char* m_pBytes = NULL;
    unsigned long m_nSize = 0;
    int m_nCurrentByte = -1;
    int m_nCurrentBit = -1;
    bool m_bFailed = false;
    std::vector<std::string> m_stringCache;
    std::set<std::string> m_loadedSpriteSheets;
    CCBAnimationManager* m_pAnimationManager = NULL;
    std::string m_rootPath;
    bool m_bJSControlled = false;
};

} // namespace extension
} // namespace fennec

#endif
