// The animation cache and the reading of animation files. A file is checked whole (format and
// value types) before its sprite sheets load or any animation is stored, so a damaged file
// changes no cache.
#include "sprite_nodes/CCAnimationCache.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

// Keeps animations in one dictionary keyed by name and fills it from property lists. A file
// becomes a dictionary, whose top-level types, format and entries are checked in turn; then the
// named sprite sheets are loaded and each entry is turned into an animation. That order carries
// the code: frame names are looked up in the sprite frame cache, so the sheets must be in first,
// and the parsing step casts without testing because the check has already run. A frame name that
// cannot be found costs that frame and not the whole file.
NS_FN_BEGIN

namespace {

// Holds the single reference made by new; purging gives it up and sets the pointer back to NULL,
// so the next request builds an empty cache.
CCAnimationCache* s_pSharedAnimationCache = NULL;

// Tests the container and then each element with the given predicate. An empty array passes, while
// a NULL object fails, so callers handle an absent key before calling.
bool isArrayOf(CCObject* object, bool (*accepts)(CCObject*))
{
    CCArray* array = dynamic_cast<CCArray*>(object);
    if (array == NULL) {
        return false;
    }
    for (unsigned int i = 0; i < array->count(); ++i) {
        if (!accepts(array->objectAtIndex(i))) {
            return false;
        }
    }
    return true;
}

bool isString(CCObject* object)
{
    return dynamic_cast<CCString*>(object) != NULL;
}

bool isFrameDictionary(CCObject* object)
{
    CCDictionary* frame = dynamic_cast<CCDictionary*>(object);
    if (frame == NULL) {
        return false;
    }
    // The notification is optional, but when present it must be a dictionary because
    // parseAnimations casts it to one for the frame's user info.
    CCObject* notification = frame->objectForKey("notification");
    return notification == NULL || dynamic_cast<CCDictionary*>(notification) != NULL;
}

// The reason the file cannot be read as one, or NULL when every value has its type.
const char* malformation(CCDictionary* animations, CCDictionary* properties, int format)
{
    if (properties) {
        CCObject* sheets = properties->objectForKey("spritesheets");
        // A missing list is fine and loads no sheets; only a value of the wrong type is refused.
        if (sheets && !isArrayOf(sheets, isString)) {
            return "\"spritesheets\" is not an array of names";
        }
    }
    CCDictElement* element = NULL;
    CCDICT_FOREACH(animations, element)
    {
        CCDictionary* entry = dynamic_cast<CCDictionary*>(element->getObject());
        if (entry == NULL) {
            return "an animation entry is not a dictionary";
        }
        CCObject* frames = entry->objectForKey("frames");
        // The format picks the element type: names for format 1, dictionaries for format 2.
        // parseAnimations makes the same choice when it casts. An entry without frames passes here
        // and is logged and skipped there.
        if (frames && !isArrayOf(frames, format == 1 ? isString : isFrameDictionary)) {
            return format == 1 ? "\"frames\" is not an array of frame names" : "\"frames\" is not an array of frames";
        }
    }
    return NULL;
}

} // namespace

CCAnimationCache* CCAnimationCache::sharedAnimationCache()
{
    if (s_pSharedAnimationCache == NULL) {
        s_pSharedAnimationCache = new CCAnimationCache();
        s_pSharedAnimationCache->init();
    }
    return s_pSharedAnimationCache;
}

void CCAnimationCache::purgeSharedAnimationCache()
{
    CC_SAFE_RELEASE_NULL(s_pSharedAnimationCache);
}

CCAnimationCache::CCAnimationCache()
: m_pAnimations(NULL)
{
}

CCAnimationCache::~CCAnimationCache()
{
    CC_SAFE_RELEASE(m_pAnimations);
}

bool CCAnimationCache::init()
{
    // The constructor leaves the pointer NULL, so the first call releases nothing; a later call
    // drops the stored animations and starts empty.
    CC_SAFE_RELEASE(m_pAnimations);
    m_pAnimations = new CCDictionary();
    return true;
}

void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name)
{
    CCAssert(name && name[0] && animation, "CCAnimationCache::addAnimation: needs an animation and a name");
    m_pAnimations->setObject(animation, name);
}

void CCAnimationCache::removeAnimationByName(const char* name)
{
    // A NULL or empty name is ignored quietly here, whereas addAnimation asserts on it.
    if (name == NULL || name[0] == '\0') {
        return;
    }
    m_pAnimations->removeObjectForKey(name);
}

CCAnimation* CCAnimationCache::animationByName(const char* name)
{
    CCAssert(name, "CCAnimationCache::animationByName: name must not be NULL");
    if (name[0] == '\0') {
        return NULL;
    }
    // The cast holds because addAnimation is the one place that stores into this dictionary. The
    // caller gets a borrowed pointer and must retain it to keep it past a replacement, removal or
    // purge.
    return static_cast<CCAnimation*>(m_pAnimations->objectForKey(name));
}

void CCAnimationCache::parseAnimations(CCDictionary* animations, int format)
{
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* element = NULL;
    CCDICT_FOREACH(animations, element)
    {
        // The casts in this loop rely on malformation() having accepted the same dictionary with
        // the same format.
        CCDictionary* entry = static_cast<CCDictionary*>(element->getObject());
        const char* name = element->getStrKey();
        CCArray* entryFrames = static_cast<CCArray*>(entry->objectForKey("frames"));
        if (entryFrames == NULL) {
            CCLog("fennec: CCAnimationCache: Animation '%s' found in dictionary without any frames - cannot add to "
                  "animation cache.",
                  name);
            continue;
        }
        // Format 1 lists frame names of one unit each; format 2 lists frame dictionaries.
        CCArray* frames = CCArray::createWithCapacity(entryFrames->count());
        for (unsigned int i = 0; i < entryFrames->count(); ++i) {
            CCObject* item = entryFrames->objectAtIndex(i);
            // NULL doubles as the mark of format 1 for the rest of the loop body.
            CCDictionary* itemDict = format == 1 ? NULL : static_cast<CCDictionary*>(item);
            const char* frameName = itemDict ? itemDict->valueForKey("spriteframe")->getCString()
                                             : static_cast<CCString*>(item)->getCString();
            CCSpriteFrame* spriteFrame = frameCache->spriteFrameByName(frameName);
            if (spriteFrame == NULL) {
                CCLog("fennec: CCAnimationCache: Animation '%s' refers to frame '%s' which is not currently in the "
                      "CCSpriteFrameCache. This frame will not be added to the animation.",
                      name, frameName);
                // Only this frame is dropped and the order of the others is kept: of five listed
                // frames with two unknown, three remain.
                continue;
            }
            CCAnimationFrame* frame = new CCAnimationFrame();
            if (itemDict) {
                // In format 2 the notification dictionary becomes the frame's user info, or NULL
                // when the key is absent.
                frame->initWithSpriteFrame(spriteFrame, itemDict->valueForKey("delayUnits")->floatValue(),
                                           static_cast<CCDictionary*>(itemDict->objectForKey("notification")));
            } else {
                frame->initWithSpriteFrame(spriteFrame, 1, NULL);
            }
            frames->addObject(frame);
            frame->release();
        }

        if (format == 1) {
            // A format 1 animation left without frames is not stored, so an animation already
            // cached under that name stays.
            if (frames->count() == 0) {
                CCLog("fennec: CCAnimationCache: None of the frames for animation '%s' were found in the "
                      "CCSpriteFrameCache. Animation is not being added to the Animation Cache.",
                      name);
                continue;
            }
            if (frames->count() != entryFrames->count()) {
                CCLog("fennec: CCAnimationCache: An animation in your dictionary refers to a frame which is not in "
                      "the CCSpriteFrameCache. Some or all of the frames for the animation '%s' may be missing.",
                      name);
            }
            // The creator copies the frames, so the working array can go with the pool. The file's
            // delay becomes the length of one unit, and with one unit per frame it is also the
            // time each frame shows.
            addAnimation(CCAnimation::create(frames, entry->valueForKey("delay")->floatValue(), 1), name);
            continue;
        }
        // Format 2 keeps an animation whose frames were all missing, as an empty one.
        const CCString* loops = entry->valueForKey("loops");
        // Testing the length tells a missing value from a zero: without a value the animation runs
        // for one loop, while an explicit "0" is stored as 0. intValue alone could not separate
        // the two.
        const unsigned int loopCount = loops->length() > 0 ? static_cast<unsigned int>(loops->intValue()) : 1;
        CCAnimation* animation = new CCAnimation();
        animation->initWithAnimationFrames(frames, entry->valueForKey("delayPerUnit")->floatValue(), loopCount);
        animation->setRestoreOriginalFrame(entry->valueForKey("restoreOriginalFrame")->boolValue());
        addAnimation(animation, name);
        // The dictionary has taken its own reference, so the one from new is given up.
        animation->release();
    }
}

void CCAnimationCache::addAnimationsWithDictionary(CCDictionary* dictionary)
{
    CCAssert(dictionary, "CCAnimationCache::addAnimationsWithDictionary: needs a dictionary");
    CCObject* animationsObject = dictionary->objectForKey("animations");
    if (animationsObject == NULL) {
        CCLog("fennec: CCAnimationCache: No animations were found in provided dictionary.");
        return;
    }
    CCDictionary* animations = dynamic_cast<CCDictionary*>(animationsObject);
    CCObject* propertiesObject = dictionary->objectForKey("properties");
    CCDictionary* properties = dynamic_cast<CCDictionary*>(propertiesObject);
    // A missing "properties" is allowed, but one of the wrong type is not. The cast gives NULL in
    // both cases, so the original object is tested as well.
    if (animations == NULL || (propertiesObject && properties == NULL)) {
        CCLog("fennec: CCAnimationCache: \"animations\" and \"properties\" must be dictionaries; nothing added");
        return;
    }
    // A file without properties is read as format 1.
    const int format = properties ? properties->valueForKey("format")->intValue() : 1;
    // Checked before any sprite sheet loads, so a bad file changes nothing.
    CCAssert(format == 1 || format == 2, "Invalid animation format");
    if (const char* reason = malformation(animations, properties, format)) {
        CCLog("fennec: CCAnimationCache: %s; nothing added", reason);
        return;
    }
    CCArray* sheets = properties ? static_cast<CCArray*>(properties->objectForKey("spritesheets")) : NULL;
    // The test of sheets in the condition skips the loop when there are no properties or no sheet
    // list.
    for (unsigned int i = 0; sheets && i < sheets->count(); ++i) {
        const char* sheet = static_cast<CCString*>(sheets->objectAtIndex(i))->getCString();
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet);
    }
    parseAnimations(animations, format);
}

void CCAnimationCache::addAnimationsWithFile(const char* plist)
{
    CCAssert(plist, "Invalid texture file name");
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(path.c_str());
    CCAssert(dict, "CCAnimationCache: File could not be found");
    addAnimationsWithDictionary(dict);
}

NS_FN_END
