// Armature sprite sheets: frames into the engine's cache, frame names to images, atlases by image.
#include "extensions/CCArmature/utils/CCSpriteFrameCacheHelper.h"

#include <cstdlib>
#include <string>

#include "cocoa/CCNS.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTextureCache.h"

// Reads a sprite sheet and does two separate things for each frame name: it records the image path
// in a map, and it builds a sprite frame for the engine's cache unless that name is cached
// already. An atlas request follows the same data backwards, from frame name to image path to the
// one atlas kept for that image. Both tables live in a single shared helper, so a sheet has to be
// added before its names can be resolved. Until then a name gives an empty path and no atlas.
NS_FN_EXT_BEGIN

namespace {

const char* const kUnsupportedFormat =
    "format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:textureFilename:";

// Releases a dictionary the caller owns, also when a script error unwinds through the load.
class OwnedDictionary
{
public:
    // Takes over the caller's reference without retaining, so the dictionary must arrive with a
    // reference to give away. Null is accepted and simply not released.
    explicit OwnedDictionary(CCDictionary* dictionary) : m_dictionary(dictionary) {}
    ~OwnedDictionary() { CC_SAFE_RELEASE(m_dictionary); }
    CCDictionary* get() const { return m_dictionary; }
    // A copy would release the same reference a second time.
    OwnedDictionary(const OwnedDictionary&) = delete;
    OwnedDictionary& operator=(const OwnedDictionary&) = delete;

private:
    CCDictionary* m_dictionary;
};

// A sheet without a metadata dictionary counts as format 0, because the cast of a missing entry
// gives null.
int sheetFormat(CCDictionary* sheet)
{
    CCDictionary* metadata = dynamic_cast<CCDictionary*>(sheet->objectForKey("metadata"));
    return metadata ? metadata->valueForKey("format")->intValue() : 0;
}

// Every number has a key of its own here, and the frame is never rotated.
CCSpriteFrame* frameOfFormat0(CCDictionary* frameDict, CCTexture2D* texture)
{
    const float x = frameDict->valueForKey("x")->floatValue();
    const float y = frameDict->valueForKey("y")->floatValue();
    const float w = frameDict->valueForKey("width")->floatValue();
    const float h = frameDict->valueForKey("height")->floatValue();
    const float ox = frameDict->valueForKey("offsetX")->floatValue();
    const float oy = frameDict->valueForKey("offsetY")->floatValue();
    // Wide enough that the absolute value of the smallest int is still a number.
    long long ow = frameDict->valueForKey("originalWidth")->intValue();
    long long oh = frameDict->valueForKey("originalHeight")->intValue();
    // A zero size only causes the warning; the frame is still created with it.
    if (ow == 0 || oh == 0) {
        CCLog("fennec: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint won't work as "
              "expected. Regenrate the .plist");
    }
    // The sign is dropped, so an originalWidth of -64 gives a source width of 64.
    ow = llabs(ow);
    oh = llabs(oh);
    return CCSpriteFrame::createWithTexture(texture, CCRectMake(x, y, w, h), false, CCPointMake(ox, oy),
                                            CCSizeMake(static_cast<float>(ow), static_cast<float>(oh)));
}

// Both formats store rectangles, points and sizes as strings; only format 2 knows rotation.
CCSpriteFrame* frameOfFormat1Or2(CCDictionary* frameDict, CCTexture2D* texture, int format)
{
    const CCRect rect = CCRectFromString(frameDict->valueForKey("frame")->getCString());
    // In format 1 a "rotated" key is ignored even when present.
    const bool rotated = format == 2 && frameDict->valueForKey("rotated")->boolValue();
    const CCPoint offset = CCPointFromString(frameDict->valueForKey("offset")->getCString());
    const CCSize sourceSize = CCSizeFromString(frameDict->valueForKey("sourceSize")->getCString());
    return CCSpriteFrame::createWithTexture(texture, rect, rotated, offset, sourceSize);
}

// Format 3 names its values differently; its aliases belong to the engine's own loader.
CCSpriteFrame* frameOfFormat3(CCDictionary* frameDict, CCTexture2D* texture)
{
    const CCSize spriteSize = CCSizeFromString(frameDict->valueForKey("spriteSize")->getCString());
    const CCPoint spriteOffset = CCPointFromString(frameDict->valueForKey("spriteOffset")->getCString());
    const CCSize sourceSize = CCSizeFromString(frameDict->valueForKey("spriteSourceSize")->getCString());
    const CCRect textureRect = CCRectFromString(frameDict->valueForKey("textureRect")->getCString());
    const bool rotated = frameDict->valueForKey("textureRotated")->boolValue();
    // Only the origin of textureRect is used; the size comes from spriteSize. An origin of 10,20
    // with a spriteSize of 30 by 40 cuts the rectangle 10,20,30,40.
    return CCSpriteFrame::createWithTexture(
        texture, CCRectMake(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height), rotated,
        spriteOffset, sourceSize);
}

} // namespace

CCSpriteFrameCacheHelper* CCSpriteFrameCacheHelper::s_SpriteFrameCacheHelper = nullptr;

CCSpriteFrameCacheHelper* CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()
{
    if (s_SpriteFrameCacheHelper == nullptr)
        s_SpriteFrameCacheHelper = new CCSpriteFrameCacheHelper();
    return s_SpriteFrameCacheHelper;
}

void CCSpriteFrameCacheHelper::purgeSpriteFrameCacheHelper()
{
    // The name map goes with the helper, so sheets must be added again before their names resolve.
    // Pointers obtained earlier from sharedSpriteFrameCacheHelper or getDisplayImagePath are dead
    // after this.
    delete s_SpriteFrameCacheHelper;
    // Without the reset the next shared call would return the deleted helper instead of creating
    // an empty one.
    s_SpriteFrameCacheHelper = nullptr;
}

// The new dictionary starts with one reference, which belongs to the helper until the destructor
// gives it back.
CCSpriteFrameCacheHelper::CCSpriteFrameCacheHelper()
: m_pImageTextureAtlases(new CCDictionary())
{
}

CCSpriteFrameCacheHelper::~CCSpriteFrameCacheHelper()
{
    CC_SAFE_RELEASE(m_pImageTextureAtlases);
}

void CCSpriteFrameCacheHelper::addSpriteFrameFromFile(const char* plistPath, const char* imagePath)
{
    if (plistPath == nullptr || imagePath == nullptr)
        return;
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistPath);
    // The thread-safe loader returns a dictionary that is not autoreleased, so this scope has to
    // release it on every way out.
    OwnedDictionary dictionary(CCDictionary::createWithContentsOfFileThreadSafe(path.c_str()));
    if (dictionary.get() == nullptr) {
        CCLog("fennec: CCSpriteFrameCacheHelper: could not read the sprite sheet %s", plistPath);
        return;
    }
    // A null texture is passed on deliberately: the names still get their image recorded, only no
    // frames are built.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(imagePath);
    addSpriteFrameFromDict(dictionary.get(), texture, imagePath);
}

void CCSpriteFrameCacheHelper::addSpriteFrameFromDict(CCDictionary* dictionary, CCTexture2D* pobTexture,
                                                      const char* imagePath)
{
    if (dictionary == nullptr)
        return;
    // Checked before anything is stored, so a sheet of format 4 leaves both the map and the cache
    // untouched.
    const int format = sheetFormat(dictionary);
    if (format < 0 || format > 3) {
        // Sheets come from files: outside a script call a bad one is logged, not fatal.
        if (!cc_assert_script_compatible(kUnsupportedFormat))
            CCLog("fennec: CCSpriteFrameCacheHelper: %s", kUnsupportedFormat);
        return;
    }
    // A null path is stored as an empty one, which lookups answer just like an unknown name.
    const std::string image = imagePath ? imagePath : "";
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    // A missing "frames" entry gives null, and the loop macro then runs zero times.
    CCDictionary* framesDict = dynamic_cast<CCDictionary*>(dictionary->objectForKey("frames"));
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(framesDict, element)
    {
        const char* frameName = element->getStrKey();
        if (frameName[0] == '\0')
            continue;
        // Recorded ahead of the checks below, so names that are already cached or have no texture
        // get an image too. If two sheets share a name, the image of the later one is kept.
        m_DisplayImageMap[frameName] = image;

        CCDictionary* frameDict = dynamic_cast<CCDictionary*>(element->getObject());
        if (frameDict == nullptr || pobTexture == nullptr || cache->spriteFrameByName(frameName) != nullptr)
            continue;
        CCSpriteFrame* frame = nullptr;
        // The range check above leaves only 1 and 2 for the last branch.
        if (format == 0)
            frame = frameOfFormat0(frameDict, pobTexture);
        else if (format == 3)
            frame = frameOfFormat3(frameDict, pobTexture);
        else
            frame = frameOfFormat1Or2(frameDict, pobTexture, format);
        if (frame != nullptr)
            cache->addSpriteFrame(frame, frameName);
    }
}

// The pointer leads into the map's own string, so it holds only until the name is recorded again
// or the helper is purged.
const char* CCSpriteFrameCacheHelper::getDisplayImagePath(const char* displayName)
{
    if (displayName == nullptr)
        return "";
    std::map<std::string, std::string>::const_iterator found = m_DisplayImageMap.find(displayName);
    return found == m_DisplayImageMap.end() ? "" : found->second.c_str();
}

CCTextureAtlas* CCSpriteFrameCacheHelper::getTextureAtlas(const char* displayName)
{
    // Keeps a copy, independent of later changes to the map.
    const std::string imagePath = getDisplayImagePath(displayName);
    if (imagePath.empty())
        return nullptr;
    // Keyed by image, not by frame name, so two frames of one image get the same atlas. Only
    // atlases are stored in this dictionary, which makes the static cast valid.
    CCTextureAtlas* atlas = static_cast<CCTextureAtlas*>(m_pImageTextureAtlases->objectForKey(imagePath));
    if (atlas != nullptr)
        return atlas;
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(imagePath.c_str());
    // The failure is not remembered, so the next request tries to load the image again.
    if (texture == nullptr)
        return nullptr;
    atlas = CCTextureAtlas::createWithTexture(texture, 4);
    // The dictionary's reference keeps the autoreleased atlas alive between requests.
    if (atlas != nullptr)
        m_pImageTextureAtlases->setObject(atlas, imagePath);
    return atlas;
}

NS_FN_EXT_END
