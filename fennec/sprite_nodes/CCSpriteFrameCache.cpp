// The sprite frame cache: reading sheets of the four formats, aliases, lookup and removal.
// A sheet is checked whole before anything is added, so a damaged one leaves the cache as it
// was.
#include "sprite_nodes/CCSpriteFrameCache.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCNS.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

// Loading runs in a fixed order: readSheet parses the property list, acceptsSheet turns away a
// wrongly typed one, and only then does addSpriteFramesWithDictionary build frames, relying on
// that check for its plain casts. Three containers hold the state: frames by name, aliases that
// lead to a frame's name, and the names of sheets loaded through the one-argument overload. Lookup
// tries the frames first and the aliases second. Removing frames by name or for lack of use also
// empties the list of loaded sheets, so that a later load reads a sheet again and fills its gaps.
NS_FN_BEGIN

namespace {

// Holds the reference that purgeSharedSpriteFrameCache gives up; NULL before the first use and
// again after a purge.
CCSpriteFrameCache* pSharedSpriteFrameCache = NULL;

// Releases a dictionary read with the thread-safe reader, also when a misuse check unwinds.
class ReleasedAtExit
{
public:
    // Takes over one reference without adding its own. NULL is allowed, since an unreadable sheet
    // arrives here before it is checked.
    explicit ReleasedAtExit(CCObject* object) : m_object(object) {}
    ~ReleasedAtExit() { CC_SAFE_RELEASE(m_object); }
    // A copy would release the same single reference a second time.
    ReleasedAtExit(const ReleasedAtExit&) = delete;
    ReleasedAtExit& operator=(const ReleasedAtExit&) = delete;

private:
    CCObject* m_object;
};

// The caller owns the result and must release it; the callers here leave that to ReleasedAtExit.
CCDictionary* readSheet(const char* name)
{
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(name);
    return CCDictionary::createWithContentsOfFileThreadSafe(path.c_str());
}

// The size of an original frame as a whole number of pixels without its sign. Read wide and
// held to the int range first: the magnitude of the most negative int is no int.
int originalExtent(const CCString* text)
{
    // strtoll stops at the first character it cannot use, so "48.7" gives 48 and text that starts
    // with no number gives 0. "-64" becomes 64, while "-3000000000" becomes 3000000000 and is then
    // cut to INT_MAX, 2147483647.
    const long long value = std::max(strtoll(text->getCString(), NULL, 10), -LLONG_MAX);
    const long long magnitude = value < 0 ? -value : value;
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

int sheetFormat(CCDictionary* sheet)
{
    // dynamic_cast passes NULL through, so a sheet without "metadata" falls back to format 0.
    CCDictionary* metadata = dynamic_cast<CCDictionary*>(sheet->objectForKey("metadata"));
    return metadata ? metadata->valueForKey("format")->intValue() : 0;
}

// The reason a sheet cannot be read as one, or NULL when every value has the type its format
// gives it.
const char* malformation(CCDictionary* sheet)
{
    CCObject* metadata = sheet->objectForKey("metadata");
    if (metadata && !dynamic_cast<CCDictionary*>(metadata)) {
        return "\"metadata\" is not a dictionary";
    }
    CCObject* frames = sheet->objectForKey("frames");
    // A missing "frames" is not malformed: the sheet passes as one with nothing to add.
    if (frames == NULL) {
        return NULL;
    }
    CCDictionary* frameDict = dynamic_cast<CCDictionary*>(frames);
    if (frameDict == NULL) {
        return "\"frames\" is not a dictionary";
    }
    CCDictElement* element = NULL;
    CCDICT_FOREACH(frameDict, element)
    {
        // addSpriteFramesWithDictionary uses static_cast on each entry with no test of its own, so
        // a wrong type has to be caught here.
        CCDictionary* frame = dynamic_cast<CCDictionary*>(element->getObject());
        if (frame == NULL) {
            return "a frame entry is not a dictionary";
        }
        CCObject* aliases = frame->objectForKey("aliases");
        if (aliases == NULL) {
            continue;
        }
        CCArray* aliasArray = dynamic_cast<CCArray*>(aliases);
        if (aliasArray == NULL) {
            return "\"aliases\" is not an array";
        }
        // Aliases are checked whatever the format, though only format 3 reads them: a bad alias
        // also turns away a sheet of format 0 to 2.
        for (unsigned int i = 0; i < aliasArray->count(); ++i) {
            if (!dynamic_cast<CCString*>(aliasArray->objectAtIndex(i))) {
                return "an alias is not a string";
            }
        }
    }
    return NULL;
}

// Has to pass before the sheet goes to either of the dictionary methods. The format number's range
// is not tested here; addSpriteFramesWithDictionary asserts it before it adds the first frame.
bool acceptsSheet(CCDictionary* sheet, const char* name)
{
    if (sheet == NULL) {
        CCLog("fennec: CCSpriteFrameCache: could not read the sprite sheet %s", name);
        return false;
    }
    if (const char* reason = malformation(sheet)) {
        CCLog("fennec: CCSpriteFrameCache: %s in the sprite sheet %s; nothing added", reason, name);
        return false;
    }
    return true;
}

} // namespace

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache()
{
    if (pSharedSpriteFrameCache == NULL) {
        // The constructor leaves the containers NULL, so init has to follow before any other
        // method uses them.
        pSharedSpriteFrameCache = new CCSpriteFrameCache();
        pSharedSpriteFrameCache->init();
    }
    return pSharedSpriteFrameCache;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache()
{
    // Clearing the pointer as well lets the next sharedSpriteFrameCache call build a new, empty
    // cache.
    CC_SAFE_RELEASE_NULL(pSharedSpriteFrameCache);
}

CCSpriteFrameCache::CCSpriteFrameCache()
: m_pSpriteFrames(NULL)
, m_pSpriteFramesAliases(NULL)
, m_pLoadedFileNames(NULL)
{
}

CCSpriteFrameCache::~CCSpriteFrameCache()
{
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    delete m_pLoadedFileNames;
}

bool CCSpriteFrameCache::init()
{
    // A repeated call starts over with an empty cache. On the first call the containers are still
    // NULL, which the release macro and delete both accept.
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    m_pSpriteFrames = new CCDictionary();
    m_pSpriteFramesAliases = new CCDictionary();
    delete m_pLoadedFileNames;
    m_pLoadedFileNames = new std::set<std::string>();
    return true;
}

// Only the overload that takes nothing but a sheet name records it, so a sheet added solely with a
// caller's texture answers false.
bool CCSpriteFrameCache::isSheetLoaded(const char* pszPlist) const
{
    return pszPlist && m_pLoadedFileNames->count(pszPlist) > 0;
}

// ---------------------------------------------------------------- adding

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture)
{
    const int format = sheetFormat(dictionary);
    CCAssert(format >= 0 && format <= 3,
             "format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:textureFilename:");
    CCDictionary* framesDict = dynamic_cast<CCDictionary*>(dictionary->objectForKey("frames"));
    CCDictElement* element = NULL;
    CCDICT_FOREACH(framesDict, element)
    {
        CCDictionary* frameDict = static_cast<CCDictionary*>(element->getObject());
        const std::string frameName = element->getStrKey();
        // The frame already cached under a name wins, so loading a sheet again adds only what is
        // missing. The skip comes before the aliases are read, so those of a skipped entry are not
        // registered either.
        if (m_pSpriteFrames->objectForKey(frameName)) {
            continue;
        }
        CCSpriteFrame* frame = new CCSpriteFrame();
        if (format == 0) {
            const float x = frameDict->valueForKey("x")->floatValue();
            const float y = frameDict->valueForKey("y")->floatValue();
            const float w = frameDict->valueForKey("width")->floatValue();
            const float h = frameDict->valueForKey("height")->floatValue();
            const float ox = frameDict->valueForKey("offsetX")->floatValue();
            const float oy = frameDict->valueForKey("offsetY")->floatValue();
            const int ow = originalExtent(frameDict->valueForKey("originalWidth"));
            const int oh = originalExtent(frameDict->valueForKey("originalHeight"));
            // This only warns: the frame is still built and added, with the zero size as its
            // original size.
            if (ow == 0 || oh == 0) {
                CCLog("%s : %s", "addSpriteFramesWithDictionary",
                      "fennec: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint won't work "
                      "as expected. Regenrate the .plist");
            }
            frame->initWithTexture(texture, CCRectMake(x, y, w, h), false, CCPointMake(ox, oy),
                                   CCSizeMake(static_cast<float>(ow), static_cast<float>(oh)));
        } else if (format == 1 || format == 2) {
            const CCRect rect = CCRectFromString(frameDict->valueForKey("frame")->getCString());
            // The format test comes first, so a "rotated" value in a format 1 sheet is ignored and
            // the frame counts as upright.
            const bool rotated = format == 2 && frameDict->valueForKey("rotated")->boolValue();
            const CCPoint offset = CCPointFromString(frameDict->valueForKey("offset")->getCString());
            const CCSize sourceSize = CCSizeFromString(frameDict->valueForKey("sourceSize")->getCString());
            frame->initWithTexture(texture, rect, rotated, offset, sourceSize);
        } else {
            const CCSize spriteSize = CCSizeFromString(frameDict->valueForKey("spriteSize")->getCString());
            const CCPoint spriteOffset = CCPointFromString(frameDict->valueForKey("spriteOffset")->getCString());
            const CCSize sourceSize = CCSizeFromString(frameDict->valueForKey("spriteSourceSize")->getCString());
            const CCRect textureRect = CCRectFromString(frameDict->valueForKey("textureRect")->getCString());
            const bool rotated = frameDict->valueForKey("textureRotated")->boolValue();

            CCArray* aliases = dynamic_cast<CCArray*>(frameDict->objectForKey("aliases"));
            // One string serves all aliases of this frame. The alias dictionary keeps its own
            // references, so the one from new is released after the loop, also when there were no
            // aliases.
            CCString* frameKey = new CCString(frameName);
            // aliases is NULL when the entry has none; the test in the condition then ends the
            // loop before count is called.
            for (unsigned int i = 0; aliases && i < aliases->count(); ++i) {
                const std::string alias = static_cast<CCString*>(aliases->objectAtIndex(i))->getCString();
                if (alias.empty()) {
                    continue;
                }
                // The clash is only logged: setObject still runs, and the alias then leads to the
                // later frame.
                if (m_pSpriteFramesAliases->objectForKey(alias)) {
                    CCLog("%s : %s", "addSpriteFramesWithDictionary",
                          CCString::createWithFormat("fennec: WARNING: an alias with name %s already exists",
                                                     alias.c_str())
                              ->getCString());
                }
                m_pSpriteFramesAliases->setObject(frameKey, alias);
            }
            frameKey->release();
            // Only the origin of "textureRect" is used; the size comes from "spriteSize". An
            // origin of (2, 4) with a sprite size of 30 by 50 gives the rectangle (2, 4, 30, 50).
            frame->initWithTexture(texture, CCRectMake(textureRect.origin.x, textureRect.origin.y, spriteSize.width,
                                                       spriteSize.height),
                                   rotated, spriteOffset, sourceSize);
        }
        m_pSpriteFrames->setObject(frame, frameName);
        // Leaves the dictionary with the only reference, which is what lets
        // removeUnusedSpriteFrames read a retain count of 1 as unused.
        frame->release();
    }
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* pobTexture)
{
    CCDictionary* dict = readSheet(pszPlist);
    // Set up before the check, so a sheet that is turned away is released too.
    ReleasedAtExit releaser(dict);
    if (!acceptsSheet(dict, pszPlist)) {
        return;
    }
    addSpriteFramesWithDictionary(dict, pobTexture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName)
{
    CCAssert(textureFileName, "texture name should not be null");
    // The texture is loaded before the sheet is read; without it the sheet is not opened at all.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (texture) {
        addSpriteFramesWithFile(plist, texture);
    } else {
        CCLog("fennec: CCSpriteFrameCache: couldn't load texture file. File not found %s", textureFileName);
    }
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist)
{
    CCAssert(pszPlist, "plist filename should not be NULL");
    // Names are compared as given, so the same sheet under another spelling of its path is read
    // again.
    if (m_pLoadedFileNames->count(pszPlist) > 0) {
        return;
    }
    CCDictionary* dict = readSheet(pszPlist);
    ReleasedAtExit releaser(dict);
    if (!acceptsSheet(dict, pszPlist)) {
        return;
    }
    std::string texturePath;
    CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
    if (metadata) {
        texturePath = metadata->valueForKey("textureFileName")->getCString();
    }
    // A texture named by the sheet is resolved relative to the sheet's own path. Otherwise the
    // sheet's name is reused with its extension replaced.
    if (!texturePath.empty()) {
        texturePath = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(texturePath.c_str(), pszPlist);
    } else {
        texturePath = pszPlist;
        // Only a dot in the last path component starts an extension.
        const size_t dot = texturePath.find_last_of('.');
        const size_t slash = texturePath.find_last_of('/');
        // For "ui.v2/menu.plist" the last dot (10) lies after the slash (5), so the result is
        // "ui.v2/menu.png". For "ui.v2/menu" the last dot (2) lies before it, so nothing is cut
        // and ".png" is appended to the whole name.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            texturePath.erase(dot);
        }
        texturePath += ".png";
        CCLog("fennec: CCSpriteFrameCache: Trying to use file %s as texture", texturePath.c_str());
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    if (texture) {
        addSpriteFramesWithDictionary(dict, texture);
        // Recorded only once the frames are in, so a load that failed for want of a texture can be
        // tried again.
        m_pLoadedFileNames->insert(pszPlist);
    } else {
        CCLog("fennec: CCSpriteFrameCache: Couldn't load texture");
    }
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* pobFrame, const char* pszFrameName)
{
    // An empty name is refused because spriteFrameByName answers NULL for one without looking.
    CCAssert(pobFrame && pszFrameName && pszFrameName[0], "addSpriteFrame: needs a frame and a name");
    m_pSpriteFrames->setObject(pobFrame, pszFrameName);
}

// ---------------------------------------------------------------- lookup

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* pszName)
{
    CCAssert(pszName, "CCSpriteFrameCache::spriteFrameByName() - invalid pszName");
    if (pszName[0] == '\0') {
        return NULL;
    }
    // A real frame name takes precedence over an alias spelled the same. The frame is returned
    // without an added reference, so a caller that keeps it must retain it.
    CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(pszName));
    if (frame) {
        return frame;
    }
    CCString* key = static_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName));
    if (key == NULL) {
        return NULL;
    }
    // An alias can outlive its frame, since removal by sheet, by texture or for lack of use leaves
    // the aliases alone. The lookup then logs the name and returns NULL.
    frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(key->getCString()));
    if (frame == NULL) {
        CCLog("fennec: CCSpriteFrameCache: Frame '%s' not found", pszName);
    }
    return frame;
}

// ---------------------------------------------------------------- removal

void CCSpriteFrameCache::removeSpriteFrames()
{
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames()
{
    bool removed = false;
    CCDictElement* element = NULL;
    CCDICT_FOREACH(m_pSpriteFrames, element)
    {
        // A count of 1 is the dictionary's own reference: nobody else holds the frame.
        if (element->getObject()->retainCount() == 1) {
            CCLog("fennec: CCSpriteFrameCache: removing unused frame: %s", element->getStrKey());
            m_pSpriteFrames->removeObjectForElememt(element);
            removed = true;
        }
    }
    // Nothing records which sheet a frame came from, so all sheets are forgotten once one frame is
    // gone. If nothing was removed, the list stays valid.
    if (removed) {
        m_pLoadedFileNames->clear();
    }
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* pszName)
{
    if (pszName == NULL || pszName[0] == '\0') {
        return;
    }
    // Given an alias, this removes the frame behind it as well as the alias entry itself.
    CCString* key = static_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName));
    if (key) {
        // The alias entry holds the name string; keep it alive past its own removal.
        const std::string frameName = key->getCString();
        m_pSpriteFrames->removeObjectForKey(frameName);
        m_pSpriteFramesAliases->removeObjectForKey(pszName);
    } else {
        m_pSpriteFrames->removeObjectForKey(pszName);
    }
    // A frame does not know its sheet: any sheet may now be incomplete.
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeSpriteFramesFromDictionary(CCDictionary* dictionary)
{
    CCDictionary* framesDict = dynamic_cast<CCDictionary*>(dictionary->objectForKey("frames"));
    std::vector<std::string> names;
    CCDictElement* element = NULL;
    CCDICT_FOREACH(framesDict, element)
    {
        // Matching is by name alone: a frame added by another sheet or by addSpriteFrame under a
        // listed name goes too.
        if (m_pSpriteFrames->objectForKey(element->getStrKey())) {
            names.push_back(element->getStrKey());
        }
    }
    for (const std::string& name : names) {
        m_pSpriteFrames->removeObjectForKey(name);
    }
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* plist)
{
    if (plist == NULL) {
        return;
    }
    CCDictionary* dict = readSheet(plist);
    ReleasedAtExit releaser(dict);
    if (!acceptsSheet(dict, plist)) {
        return;
    }
    removeSpriteFramesFromDictionary(dict);
    // Without this the one-argument load would take the sheet for present and return early.
    m_pLoadedFileNames->erase(plist);
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture)
{
    // The walk runs over the frame dictionary itself, so names are gathered first and removed once
    // it has ended.
    std::vector<std::string> names;
    CCDictElement* element = NULL;
    CCDICT_FOREACH(m_pSpriteFrames, element)
    {
        if (static_cast<CCSpriteFrame*>(element->getObject())->getTexture() == texture) {
            names.push_back(element->getStrKey());
        }
    }
    for (const std::string& name : names) {
        m_pSpriteFrames->removeObjectForKey(name);
    }
}

NS_FN_END
