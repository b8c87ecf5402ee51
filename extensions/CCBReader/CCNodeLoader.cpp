/*
 * Reads a node's property records from a scene file in sequence and applies them to the node.
 * parseProperties walks the records, parseProperty picks a value reader by type code, and a
 * virtual onHandlePropType method then matches the name and sets the value. Reading and applying
 * are separate because a skipped property must still be consumed to reach the next one. Some
 * readers also touch the node or record an animation base value themselves. Unrecognised float,
 * integer, check and string names become custom properties, while other unrecognised names are
 * logged. A failed reader ends the walk.
 */
#include "CCNodeLoader.h"

#include <memory>

#include "CCBAnimationManager.h"
#include "CCBReader.h"
#include "CCBRelativePositioning.h"
#include "CCBRetainedSlot.h"
#include "CCBValue.h"
#include "base_nodes/CCNode.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace fennec {
namespace extension {

namespace {

// The arrays of two values the handlers receive; freed when the handler returns.
CCArray* pairArray(CCObject* a, CCObject* b)
{
    // Two is only the starting capacity: the position and scale readers append the type code as a
    // third entry, and the array grows for it.
    CCArray* array = CCArray::createWithCapacity(2);
    array->addObject(a);
    array->addObject(b);
    return array;
}

// Compares the text exactly, including case, not the pointers.
bool isNamed(const char* name, const char* expected)
{
    return strcmp(name, expected) == 0;
}

// Whether a nested file's root listed the property among those it lets its includer set.
bool offersProperty(CCNode* nestedRoot, const std::string& name)
{
    // The list is the one parseProperties stores as the root's user object while the nested file
    // is read. A root without such a list offers nothing, so the loop is skipped and the result is
    // false.
    CCArray* offered = dynamic_cast<CCArray*>(nestedRoot->getUserObject());
    CCObject* entry = NULL;
    CCARRAY_FOREACH(offered, entry)
    {
        CCString* text = dynamic_cast<CCString*>(entry);
        if (text != NULL && text->m_sString == name)
            return true;
    }
    return false;
}

} // namespace

CCNodeLoader::CCNodeLoader()
{
    // Created up front so that getCustomProperties returns an empty dictionary, not NULL, before
    // any node has been parsed. parseProperties later swaps in a new one for each node.
    m_pCustomProperties = new CCDictionary();
}

CCNodeLoader::~CCNodeLoader()
{
    CC_SAFE_RELEASE(m_pCustomProperties);
}

// The loader comes back autoreleased, so a caller that keeps it has to retain it.
CCNodeLoader* CCNodeLoader::loader()
{
    return newAutoreleasedLoader<CCNodeLoader>();
}

// Returns a borrowed pointer to the properties of the node parsed last. The next parseProperties
// call on this loader replaces the dictionary, so retain it to use it beyond that.
CCDictionary* CCNodeLoader::getCustomProperties()
{
    return m_pCustomProperties;
}

// Entry point for creating a node. Subclasses change the node's class by overriding createCCNode,
// not this method.
CCNode* CCNodeLoader::loadCCNode(CCNode* pParent, CCBReader* pCCBReader)
{
    return createCCNode(pParent, pCCBReader);
}

CCNode* CCNodeLoader::createCCNode(CCNode*, CCBReader*)
{
    return CCNode::create();
}

// Only logs. By the time a handler gets here the value has been read in full, so the walk goes on
// at the next record and the node stays as it was.
void CCNodeLoader::unexpectedProperty(const char* pPropertyName)
{
    CCLog("Unexpected property: '%s'!\n", pPropertyName);
}

// Stores a value under its property name for getCustomProperties. If a name occurs twice on one
// node, the later value replaces the earlier one.
void CCNodeLoader::addCustomProperty(const char* pPropertyName, CCBValue* pValue)
{
    if (pPropertyName[0] == '\0')
    {
        CCLog("CCBReader: a custom property without a name is skipped");
        return;
    }
    m_pCustomProperties->setObject(pValue, pPropertyName);
}

void CCNodeLoader::parseProperties(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    // Each node gets only its own custom properties. A nested file read while this node's
    // properties are parsed uses loaders too, so this node's dictionary is put back
    // after every value.
    struct OwnDictionary
    {
        CCDictionary*& slot;
        // The reference from new belongs to this struct and keeps the dictionary alive while a
        // nested read has put another one in the slot.
        CCDictionary* own = new CCDictionary();
        // Fills the slot at once, so that values of the previous node are out of the way before
        // the first property is read.
        explicit OwnDictionary(CCDictionary*& s) : slot(s) { restore(); }
        ~OwnDictionary()
        {
            // Runs on every way out of parseProperties, early returns included. The slot must hold
            // the dictionary before the struct drops its own reference, otherwise the dictionary
            // could be freed before getCustomProperties hands it out.
            restore();
            own->release();
        }
        void restore() { setRetained(slot, own); }
    } custom(m_pCustomProperties);

    // The regular records come first in the file and the extra ones follow directly, so the two
    // counts are enough to tell them apart.
    int numRegularProps = pCCBReader->readInt(false);
    int numExturaProps = pCCBReader->readInt(false);
    // The subtraction is evaluated only once both counts are known to be non-negative, so it
    // cannot overflow itself. It rejects a sum above INT32_MAX, which would otherwise overflow in
    // the addition below; such a file fails with the same message as a negative count.
    if (numRegularProps < 0 || numExturaProps < 0 || numRegularProps > INT32_MAX - numExturaProps)
    {
        pCCBReader->fail("negative property count");
        return;
    }
    int propertyCount = numRegularProps + numExturaProps;
    // A placeholder stays one for all its records, also once the nested root stands in.
    CCBFile* placeholder = dynamic_cast<CCBFile*>(pNode);

    // Testing the failure flag here keeps a damaged file with a huge count from looping on after
    // the data has run out.
    for (int i = 0; i < propertyCount && !pCCBReader->isFailed(); ++i)
    {
        // With 3 regular and 2 extra properties, indexes 0 to 2 are regular and 3 and 4 are extra.
        bool isExtraProp = i >= numRegularProps;
        // Each record is type, name, platform byte and then the value, whose length depends on the
        // type. These reads must stay in this order.
        int type = pCCBReader->readInt(false);
        std::string propertyName = pCCBReader->readCachedString();
        unsigned char platform = pCCBReader->readByte();
        // Checked before the header is used, so a type or name from a broken read never selects a
        // value reader.
        if (pCCBReader->isFailed())
            return;
        // A record for another platform is still parsed below; the flag only keeps its value from
        // reaching the handler.
        bool setProp = platform == kCCBPlatformAll || platform == kCCBPlatformIOS;

        if (placeholder != NULL)
        {
            // Overrides given to a nested file apply only to what its root offers.
            if (placeholder->getCCBFileNode() != NULL && isExtraProp)
            {
                // Regular records come first and set up the placeholder itself, including the
                // nested file. From the first override on, pNode is the nested root and stays so
                // for the remaining records, all of which are extra.
                pNode = placeholder->getCCBFileNode();
                // Both conditions must hold: the platform matches and the root listed the name. An
                // override "title" that is missing from the list is read and then dropped.
                setProp &= offersProperty(pNode, propertyName);
            }
        }
        else if (isExtraProp && pNode == pCCBReader->getAnimationManager()->getRootNode())
        {
            // Extra properties on the root of the file being read are the ones it offers to an
            // including file. Their names are collected in the root's user object, where
            // offersProperty finds them later; the values are still applied to the root below.
            CCArray* offered = dynamic_cast<CCArray*>(pNode->getUserObject());
            if (offered == NULL)
            {
                // The first extra property creates the list, and later ones find it again through
                // the user object. A user object of another class is replaced by the list.
                offered = CCArray::create();
                pNode->setUserObject(offered);
            }
            offered->addObject(CCString::create(propertyName));
        }

        // Called even when setProp is false, since only reading the value moves the reader on to
        // the next record.
        if (!parseProperty(type, propertyName.c_str(), setProp, pNode, pParent, pCCBReader))
            return;
        // The value just read may have been a nested file whose nodes used this same loader, which
        // leaves their dictionary in the slot. Without this step, later custom properties of this
        // node would end up there.
        custom.restore();
    }
}

// Reads one value of the given type and, if it may be applied, passes it to the matching handler.
// Returns false once the reader has failed, which makes parseProperties stop. A new type needs a
// case that consumes exactly the bytes of its value, or all records after it are misread.
bool CCNodeLoader::parseProperty(int type, const char* name, bool setProp, CCNode* pNode, CCNode* pParent,
                                 CCBReader* reader)
{
    // A value read from a damaged file is never applied.
    auto apply = [setProp, reader]() { return setProp && !reader->isFailed(); };
    // In each case the read comes first and apply() is called after it, so a failure during that
    // very read is noticed as well.
    switch (type)
    {
    case kCCBPropTypePosition:
    {
        CCPoint position = parsePropTypePosition(pNode, pParent, reader, name);
        if (apply())
            onHandlePropTypePosition(pNode, pParent, name, position, reader);
        break;
    }
    case kCCBPropTypePoint:
    {
        CCPoint point = parsePropTypePoint(pNode, pParent, reader);
        if (apply())
            onHandlePropTypePoint(pNode, pParent, name, point, reader);
        break;
    }
    case kCCBPropTypePointLock:
    {
        CCPoint pointLock = parsePropTypePointLock(pNode, pParent, reader);
        if (apply())
            onHandlePropTypePointLock(pNode, pParent, name, pointLock, reader);
        break;
    }
    case kCCBPropTypeSize:
    {
        CCSize size = parsePropTypeSize(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeSize(pNode, pParent, name, size, reader);
        break;
    }
    case kCCBPropTypeScaleLock:
    {
        // The array readers return memory from new[], which the unique_ptr frees at the end of the
        // case, applied or not. The handler gets a borrowed pointer and must copy the numbers it
        // wants to keep.
        std::unique_ptr<float[]> scaleLock(parsePropTypeScaleLock(pNode, pParent, reader, name));
        if (apply())
            onHandlePropTypeScaleLock(pNode, pParent, name, scaleLock.get(), reader);
        break;
    }
    case kCCBPropTypeFloat:
    {
        float value = parsePropTypeFloat(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeFloat(pNode, pParent, name, value, reader);
        break;
    }
    case kCCBPropTypeDegrees:
    {
        float degrees = parsePropTypeDegrees(pNode, pParent, reader, name);
        if (apply())
            onHandlePropTypeDegrees(pNode, pParent, name, degrees, reader);
        break;
    }
    case kCCBPropTypeFloatScale:
    {
        float floatScale = parsePropTypeFloatScale(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeFloatScale(pNode, pParent, name, floatScale, reader);
        break;
    }
    case kCCBPropTypeInteger:
    {
        int integer = parsePropTypeInteger(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeInteger(pNode, pParent, name, integer, reader);
        break;
    }
    case kCCBPropTypeIntegerLabeled:
    {
        int integerLabeled = parsePropTypeIntegerLabeled(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeIntegerLabeled(pNode, pParent, name, integerLabeled, reader);
        break;
    }
    case kCCBPropTypeFloatVar:
    {
        std::unique_ptr<float[]> floatVar(parsePropTypeFloatVar(pNode, pParent, reader));
        if (apply())
            onHandlePropTypeFloatVar(pNode, pParent, name, floatVar.get(), reader);
        break;
    }
    case kCCBPropTypeCheck:
    {
        bool check = parsePropTypeCheck(pNode, pParent, reader, name);
        if (apply())
            onHandlePropTypeCheck(pNode, pParent, name, check, reader);
        break;
    }
    case kCCBPropTypeSpriteFrame:
    {
        // The frame can be NULL when it was not found or not loaded, and it is passed on like
        // that, so handlers have to check it. The same goes for animations and textures.
        CCSpriteFrame* frame = parsePropTypeSpriteFrame(pNode, pParent, reader, name);
        if (apply())
            onHandlePropTypeSpriteFrame(pNode, pParent, name, frame, reader);
        break;
    }
    case kCCBPropTypeAnimation:
    {
        CCAnimation* animation = parsePropTypeAnimation(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeAnimation(pNode, pParent, name, animation, reader);
        break;
    }
    case kCCBPropTypeTexture:
    {
        CCTexture2D* texture = parsePropTypeTexture(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeTexture(pNode, pParent, name, texture, reader);
        break;
    }
    case kCCBPropTypeByte:
    {
        unsigned char byte = parsePropTypeByte(pNode, pParent, reader, name);
        if (apply())
            onHandlePropTypeByte(pNode, pParent, name, byte, reader);
        break;
    }
    case kCCBPropTypeColor3:
    {
        ccColor3B color = parsePropTypeColor3(pNode, pParent, reader, name);
        if (apply())
            onHandlePropTypeColor3(pNode, pParent, name, color, reader);
        break;
    }
    case kCCBPropTypeColor4FVar:
    {
        std::unique_ptr<ccColor4F[]> colorVar(parsePropTypeColor4FVar(pNode, pParent, reader));
        if (apply())
            onHandlePropTypeColor4FVar(pNode, pParent, name, colorVar.get(), reader);
        break;
    }
    case kCCBPropTypeFlip:
    {
        std::unique_ptr<bool[]> flip(parsePropTypeFlip(pNode, pParent, reader));
        if (apply())
            onHandlePropTypeFlip(pNode, pParent, name, flip.get(), reader);
        break;
    }
    case kCCBPropTypeBlendmode:
    {
        ccBlendFunc blendFunc = parsePropTypeBlendFunc(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeBlendFunc(pNode, pParent, name, blendFunc, reader);
        break;
    }
    case kCCBPropTypeFntFile:
    {
        // The root path is added here and not in the reader, so an override of
        // parsePropTypeFntFile returns the name relative to that path.
        std::string fntFile = reader->getCCBRootPath() + parsePropTypeFntFile(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeFntFile(pNode, pParent, name, fntFile.c_str(), reader);
        break;
    }
    case kCCBPropTypeFontTTF:
    {
        // The font name is passed on as stored, without the root path that the bitmap font case
        // adds.
        std::string fontTTF = parsePropTypeFontTTF(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeFontTTF(pNode, pParent, name, fontTTF.c_str(), reader);
        break;
    }
    case kCCBPropTypeString:
    {
        // The local string owns the text, so the pointer given to the handler is valid only during
        // the call.
        std::string string = parsePropTypeString(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeString(pNode, pParent, name, string.c_str(), reader);
        break;
    }
    case kCCBPropTypeText:
    {
        std::string text = parsePropTypeText(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeText(pNode, pParent, name, text.c_str(), reader);
        break;
    }
    case kCCBPropTypeBlock:
    {
        // NULL is a normal result here and still reaches the handler, which must test for it.
        // Ownership stays with the unique_ptr, so the handler copies target and handler out of the
        // data.
        std::unique_ptr<BlockData> blockData(parsePropTypeBlock(pNode, pParent, reader));
        if (apply())
            onHandlePropTypeBlock(pNode, pParent, name, blockData.get(), reader);
        break;
    }
    case kCCBPropTypeBlockCCControl:
    {
        // Unlike the plain block case, a control callback that was not resolved never reaches the
        // handler, so overrides can use the data without a NULL check.
        std::unique_ptr<BlockCCControlData> blockCCControlData(parsePropTypeBlockCCControl(pNode, pParent, reader));
        if (blockCCControlData != NULL && apply())
            onHandlePropTypeBlockCCControl(pNode, pParent, name, blockCCControlData.get(), reader);
        break;
    }
    case kCCBPropTypeCCBFile:
    {
        // Reads a whole nested file before returning, with its own nodes, loaders and properties.
        // The resulting node can be NULL.
        CCNode* ccbFileNode = parsePropTypeCCBFile(pNode, pParent, reader);
        if (apply())
            onHandlePropTypeCCBFile(pNode, pParent, name, ccbFileNode, reader);
        break;
    }
    case kCCBPropTypeFloatXY:
    {
        std::unique_ptr<float[]> xy(parsePropTypeFloatXY(pNode, pParent, reader));
        if (apply())
            onHandlePropTypeFloatXY(pNode, pParent, name, xy.get(), reader);
        break;
    }
    default:
        CCLog("Unexpected property type: '%d'!\n", type);
        // The value's length is unknown, so nothing after it can be read.
        reader->fail("unknown property type");
        break;
    }
    return !reader->isFailed();
}

// ---- Value readers ----

CCPoint CCNodeLoader::parsePropTypePosition(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                            const char* pPropertyName)
{
    // The two coordinates and the type code form one value; the type tells getAbsolutePosition how
    // x and y relate to the container.
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    int type = pCCBReader->readInt(false);

    CCSize containerSize = pCCBReader->getAnimationManager()->getContainerSize(pParent);
    CCPoint pt = getAbsolutePosition(ccp(x, y), type, containerSize, pPropertyName);
    pNode->setPosition(pt);

    // Only properties that an animation changes need a base value. It keeps x, y and the type as
    // stored in the file, not the resolved point, so all three entries belong together.
    if (pCCBReader->getAnimatedProperties().count(pPropertyName) > 0)
    {
        CCArray* baseValue = pairArray(CCBValue::create(x), CCBValue::create(y));
        baseValue->addObject(CCBValue::create(type));
        pCCBReader->getAnimationManager()->setBaseValue(baseValue, pNode, pPropertyName);
    }
    return pt;
}

CCPoint CCNodeLoader::parsePropTypePoint(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    return CCPoint(x, y);
}

CCPoint CCNodeLoader::parsePropTypePointLock(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    return CCPoint(x, y);
}

// Resolves a stored size against the parent's container size. The type decides whether the numbers
// are used as they are, as percentages, as margins or scaled; an unknown type is logged and leaves
// them unchanged.
CCSize CCNodeLoader::parsePropTypeSize(CCNode*, CCNode* pParent, CCBReader* pCCBReader)
{
    float width = pCCBReader->readFloat();
    float height = pCCBReader->readFloat();
    int type = pCCBReader->readInt(false);

    CCSize containerSize = pCCBReader->getAnimationManager()->getContainerSize(pParent);
    switch (type)
    {
    case kCCBSizeTypeAbsolute:
        break;
    case kCCBSizeTypePercent:
        width = percentOf(containerSize.width, width);
        height = percentOf(containerSize.height, height);
        break;
    case kCCBSizeTypeRelativeContainer:
        // The stored numbers are what to leave free: in a container of 480 by 320, stored values
        // of 20 and 10 give a size of 460 by 310.
        width = containerSize.width - width;
        height = containerSize.height - height;
        break;
    case kCCBSizeTypeHorizontalPercent:
        // Only the width is a percentage here; the height stays absolute. The vertical case below
        // is the reverse.
        width = percentOf(containerSize.width, width);
        break;
    case kCCBSizeTypeVerticalPercent:
        height = percentOf(containerSize.height, height);
        break;
    case kCCBSizeTypeMultiplyResolution:
    {
        float resolutionScale = CCBReader::getResolutionScale();
        width *= resolutionScale;
        height *= resolutionScale;
        break;
    }
    default:
        CCLog("Unknown CCB type.");
        break;
    }
    return CCSize(width, height);
}

// Sets the scale on the node while reading and also returns the final factors for the handler. The
// caller owns the returned array.
float* CCNodeLoader::parsePropTypeScaleLock(CCNode* pNode, CCNode*, CCBReader* pCCBReader, const char* pPropertyName)
{
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    int type = pCCBReader->readInt(false);

    // setRelativeScale and the base value both get the raw factors together with the type. The
    // multiplication further down therefore has to come after them.
    setRelativeScale(pNode, x, y, type, pPropertyName);

    if (pCCBReader->getAnimatedProperties().count(pPropertyName) > 0)
    {
        CCArray* baseValue = pairArray(CCBValue::create(x), CCBValue::create(y));
        baseValue->addObject(CCBValue::create(type));
        pCCBReader->getAnimationManager()->setBaseValue(baseValue, pNode, pPropertyName);
    }

    // Only the factors for the handler include the resolution: a stored 0.5 at a resolution scale
    // of 2 is returned as 1.0, while the base value still says 0.5.
    if (type == kCCBScaleTypeMultiplyResolution)
    {
        x *= CCBReader::getResolutionScale();
        y *= CCBReader::getResolutionScale();
    }
    float* scaleLock = new float[2];
    scaleLock[0] = x;
    scaleLock[1] = y;
    return scaleLock;
}

float CCNodeLoader::parsePropTypeFloat(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    return pCCBReader->readFloat();
}

float CCNodeLoader::parsePropTypeDegrees(CCNode* pNode, CCNode*, CCBReader* pCCBReader, const char* pPropertyName)
{
    float degrees = pCCBReader->readFloat();
    // The base value is stored under node and property name and is the same number the handler
    // gets, as degrees need no conversion.
    if (pCCBReader->getAnimatedProperties().count(pPropertyName) > 0)
        pCCBReader->getAnimationManager()->setBaseValue(CCBValue::create(degrees), pNode, pPropertyName);
    return degrees;
}

float CCNodeLoader::parsePropTypeFloatScale(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    float f = pCCBReader->readFloat();
    int type = pCCBReader->readInt(false);
    // A stored 12 at a resolution scale of 2 becomes 24; with any other type the number is
    // returned as it is.
    if (type == kCCBScaleTypeMultiplyResolution)
        f *= CCBReader::getResolutionScale();
    return f;
}

int CCNodeLoader::parsePropTypeInteger(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    return pCCBReader->readInt(true);
}

int CCNodeLoader::parsePropTypeIntegerLabeled(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    return pCCBReader->readInt(true);
}

float* CCNodeLoader::parsePropTypeFloatVar(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    // Two floats in file order, owned by the caller. Separate statements fix the order of the
    // reads.
    float* floatVar = new float[2];
    floatVar[0] = pCCBReader->readFloat();
    floatVar[1] = pCCBReader->readFloat();
    return floatVar;
}

bool CCNodeLoader::parsePropTypeCheck(CCNode* pNode, CCNode*, CCBReader* pCCBReader, const char* pPropertyName)
{
    // The read comes before the test for animation, so the flag is consumed in both cases.
    bool check = pCCBReader->readBool();
    if (pCCBReader->getAnimatedProperties().count(pPropertyName) > 0)
        pCCBReader->getAnimationManager()->setBaseValue(CCBValue::create(check), pNode, pPropertyName);
    return check;
}

CCSpriteFrame* CCNodeLoader::parsePropTypeSpriteFrame(CCNode* pNode, CCNode*, CCBReader* pCCBReader,
                                                      const char* pPropertyName)
{
    // Both names are read before anything can return, sheet first and file second, which leaves
    // the reader at the next record even if no frame is found.
    std::string spriteSheet = pCCBReader->readCachedString();
    std::string spriteFile = pCCBReader->readCachedString();
    // After a failed read the names mean nothing, so no load is tried with them.
    if (pCCBReader->isFailed())
        return NULL;
    CCSpriteFrame* spriteFrame = pCCBReader->loadSpriteFrame(spriteSheet, spriteFile);
    // A missing frame is not recorded as base value; the handler still gets the NULL.
    if (spriteFrame != NULL && pCCBReader->getAnimatedProperties().count(pPropertyName) > 0)
        pCCBReader->getAnimationManager()->setBaseValue(spriteFrame, pNode, pPropertyName);
    return spriteFrame;
}

CCAnimation* CCNodeLoader::parsePropTypeAnimation(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    // The file name precedes the animation name in the record, and both are read before the
    // checks.
    std::string animationFile = pCCBReader->getCCBRootPath() + pCCBReader->readCachedString();
    std::string animation = pCCBReader->readCachedString();
    if (pCCBReader->isFailed())
        return NULL;
    // Animations are looked up by their bare names: the root path and folders go.
    animation = CCBReader::lastPathComponent(animation);
    animationFile = CCBReader::lastPathComponent(animationFile);
    // Without an animation name there is nothing to look up, so the file is not opened at all.
    if (animation.empty())
        return NULL;
    // The cache stops the program on a file it cannot read; a scene file may name anything.
    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(animationFile.c_str());
    // Loading the dictionary here gives a NULL that can be logged and skipped, and the cache is
    // only ever handed contents that were read.
    CCDictionary* animations = CCDictionary::createWithContentsOfFile(path.c_str());
    if (animations == NULL)
    {
        CCLog("CCBReader: the animation file %s cannot be read", animationFile.c_str());
        return NULL;
    }
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    // Adds all animations of the file to the shared cache, then picks the one named. The cache
    // owns the result, and an unknown name gives NULL.
    cache->addAnimationsWithDictionary(animations);
    return cache->animationByName(animation.c_str());
}

CCTexture2D* CCNodeLoader::parsePropTypeTexture(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    std::string spriteFile = pCCBReader->getCCBRootPath() + pCCBReader->readCachedString();
    // No texture is looked up after a failed read or when path and name together are empty.
    if (pCCBReader->isFailed() || spriteFile.empty())
        return NULL;
    // The shared cache keeps textures by file, so several nodes naming the same image get one
    // texture.
    return CCTextureCache::sharedTextureCache()->addImage(spriteFile.c_str());
}

unsigned char CCNodeLoader::parsePropTypeByte(CCNode* pNode, CCNode*, CCBReader* pCCBReader, const char* pPropertyName)
{
    unsigned char byte = pCCBReader->readByte();
    if (pCCBReader->getAnimatedProperties().count(pPropertyName) > 0)
        pCCBReader->getAnimationManager()->setBaseValue(CCBValue::create(byte), pNode, pPropertyName);
    return byte;
}

ccColor3B CCNodeLoader::parsePropTypeColor3(CCNode* pNode, CCNode*, CCBReader* pCCBReader, const char* pPropertyName)
{
    ccColor3B color;
    // Three bytes in the order red, green, blue; there is no alpha in this type.
    color.r = pCCBReader->readByte();
    color.g = pCCBReader->readByte();
    color.b = pCCBReader->readByte();
    // A base value has to be a CCObject, and ccColor3B is a plain struct, so the color is wrapped
    // first.
    if (pCCBReader->getAnimatedProperties().count(pPropertyName) > 0)
        pCCBReader->getAnimationManager()->setBaseValue(ccColor3BWapper::create(color), pNode, pPropertyName);
    return color;
}

ccColor4F* CCNodeLoader::parsePropTypeColor4FVar(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    // Two colors of four floats each, eight reads in all, with the first color complete before the
    // second begins. The caller frees the array.
    ccColor4F* colors = new ccColor4F[2];
    for (int i = 0; i < 2; ++i)
    {
        colors[i].r = pCCBReader->readFloat();
        colors[i].g = pCCBReader->readFloat();
        colors[i].b = pCCBReader->readFloat();
        colors[i].a = pCCBReader->readFloat();
    }
    return colors;
}

bool* CCNodeLoader::parsePropTypeFlip(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    bool* flip = new bool[2];
    flip[0] = pCCBReader->readBool();
    flip[1] = pCCBReader->readBool();
    return flip;
}

ccBlendFunc CCNodeLoader::parsePropTypeBlendFunc(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    ccBlendFunc blendFunc;
    // Source factor first, then destination. The stored numbers are used as GL constants directly,
    // with no mapping in between.
    blendFunc.src = static_cast<GLenum>(pCCBReader->readInt(false));
    blendFunc.dst = static_cast<GLenum>(pCCBReader->readInt(false));
    return blendFunc;
}

std::string CCNodeLoader::parsePropTypeFntFile(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    return pCCBReader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeString(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    return pCCBReader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeText(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    return pCCBReader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeFontTTF(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    return pCCBReader->readCachedString();
}

// Finds the object and method that a callback record names. Returns true only with target and the
// requested handler both set; on false the caller builds no data. Callers must pass outputs set to
// NULL, because an unrecognised target type leaves them untouched and the NULL test below relies
// on that. forControl selects which of the two handlers is looked up, and the other one is not
// written.
bool CCNodeLoader::resolveCallback(CCNode* pNode, CCBReader* pCCBReader, const std::string& selectorName,
                                   int selectorTarget, unsigned int controlEvents, bool forControl, CCObject** target,
                                   SEL_MenuHandler* menuHandler, SEL_CCControlHandler* controlHandler)
{
    // A record without a target is a normal case and returns without logging.
    if (pCCBReader->isFailed() || selectorTarget == kCCBTargetTypeNone)
        return false;

    if (pCCBReader->isJSControlled())
    {
        // Scripts bind these by name after the read.
        if (selectorTarget == kCCBTargetTypeDocumentRoot)
        {
            // Node, name and events go into three lists in step, so entries at the same index
            // belong together. A new early return must not come between these calls.
            pCCBReader->addDocumentCallbackNode(pNode);
            pCCBReader->addDocumentCallbackName(selectorName);
            pCCBReader->addDocumentCallbackControlEvents(controlEvents);
        }
        else
        {
            pCCBReader->addOwnerCallbackNode(pNode);
            pCCBReader->addOwnerCallbackName(selectorName);
            pCCBReader->addOwnerCallbackControlEvents(controlEvents);
        }
        // False although the callback was recorded: there is no native handler to put on the node.
        return false;
    }

    // The document root is the root node of the file being read, while the owner is the object
    // given to the reader.
    if (selectorTarget == kCCBTargetTypeDocumentRoot)
        *target = pCCBReader->getAnimationManager()->getRootNode();
    else if (selectorTarget == kCCBTargetTypeOwner)
        *target = pCCBReader->getOwner();
    if (*target == NULL)
    {
        CCLog("Unexpected NULL target for selector.");
        return false;
    }
    if (selectorName.empty())
    {
        CCLog("Unexpected empty selector.");
        return false;
    }

    // The target itself may resolve its own selectors if its class also derives from
    // CCBSelectorResolver; otherwise the cast gives NULL and it is passed over.
    CCBSelectorResolver* targetResolver = dynamic_cast<CCBSelectorResolver*>(*target);
    CCBSelectorResolver* readerResolver = pCCBReader->getCCBSelectorResolver();
    // The target is asked before the reader's resolver, and the first one to return a handler
    // wins. Both are asked about the same target, so a handler from the reader's resolver is also
    // called on that object.
    for (CCBSelectorResolver* resolver : {targetResolver, readerResolver})
    {
        if (resolver == NULL)
            continue;
        if (forControl)
            *controlHandler = resolver->onResolveCCBCCControlSelector(*target, selectorName.c_str());
        else
            *menuHandler = resolver->onResolveCCBCCMenuItemSelector(*target, selectorName.c_str());
        if ((forControl && *controlHandler != NULL) || (!forControl && *menuHandler != NULL))
            return true;
    }
    // Reached when neither resolver exists and also when those that exist do not know the name.
    CCLog("Skipping selector '%s' since no CCBSelectorResolver is present.", selectorName.c_str());
    return false;
}

BlockData* CCNodeLoader::parsePropTypeBlock(CCNode* pNode, CCNode*, CCBReader* pCCBReader)
{
    std::string selectorName = pCCBReader->readCachedString();
    int selectorTarget = pCCBReader->readInt(false);

    CCObject* target = NULL;
    SEL_MenuHandler handler = NULL;
    SEL_CCControlHandler unused = NULL;
    // This record stores no control events, so touch down is passed for the list that scripts use.
    // The control handler only fills the parameter and stays NULL.
    if (!resolveCallback(pNode, pCCBReader, selectorName, selectorTarget, CCControlEventTouchDown, false, &target,
                         &handler, &unused))
        return NULL;
    BlockData* blockData = new BlockData();
    blockData->handler = handler;
    blockData->target = target;
    return blockData;
}

BlockCCControlData* CCNodeLoader::parsePropTypeBlockCCControl(CCNode* pNode, CCNode*, CCBReader* pCCBReader)
{
    // Same layout as the plain block with the events as a third field. All three are read before
    // resolving, so that an unresolved callback still leaves the reader at the next record.
    std::string selectorName = pCCBReader->readCachedString();
    int selectorTarget = pCCBReader->readInt(false);
    int controlEvents = pCCBReader->readInt(false);

    CCObject* target = NULL;
    SEL_MenuHandler unused = NULL;
    SEL_CCControlHandler handler = NULL;
    if (!resolveCallback(pNode, pCCBReader, selectorName, selectorTarget, static_cast<unsigned int>(controlEvents), true,
                         &target, &unused, &handler))
        return NULL;
    BlockCCControlData* blockData = new BlockCCControlData();
    blockData->handler = handler;
    blockData->target = target;
    // Takes the event bits as read; the unsigned cast above serves only the script lists.
    blockData->controlEvents = controlEvents;
    return blockData;
}

CCNode* CCNodeLoader::parsePropTypeCCBFile(CCNode*, CCNode* pParent, CCBReader* pCCBReader)
{
    std::string ccbFileName = pCCBReader->readCachedString();
    if (pCCBReader->isFailed())
        return NULL;
    // The nested file gets the parent of the placeholder, not the placeholder itself. Its nodes go
    // through parseProperties again, which is why that method guards its dictionary.
    return pCCBReader->readNestedFile(ccbFileName, pParent);
}

float* CCNodeLoader::parsePropTypeFloatXY(CCNode*, CCNode*, CCBReader* pCCBReader)
{
    float* xy = new float[2];
    xy[0] = pCCBReader->readFloat();
    xy[1] = pCCBReader->readFloat();
    return xy;
}

// ---- Handlers: the properties every node has ----

void CCNodeLoader::onHandlePropTypePosition(CCNode* pNode, CCNode*, const char* pPropertyName, CCPoint pPosition,
                                            CCBReader*)
{
    // The point is already resolved to absolute coordinates, so an override can use it without
    // knowing the stored type.
    if (isNamed(pPropertyName, "position"))
        pNode->setPosition(pPosition);
    else
        unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypePoint(CCNode* pNode, CCNode*, const char* pPropertyName, CCPoint pPoint, CCBReader*)
{
    if (isNamed(pPropertyName, "anchorPoint"))
        pNode->setAnchorPoint(pPoint);
    else
        unexpectedProperty(pPropertyName);
}

// A plain node has no property of this type. Subclasses override such handlers for the names they
// know and pass the others up, so the message appears only when no class in the chain took the
// name.
void CCNodeLoader::onHandlePropTypePointLock(CCNode*, CCNode*, const char* pPropertyName, CCPoint, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeSize(CCNode* pNode, CCNode*, const char* pPropertyName, CCSize pSize, CCBReader*)
{
    // The size is final here, with percentages and resolution scale worked out by
    // parsePropTypeSize.
    if (isNamed(pPropertyName, "contentSize"))
        pNode->setContentSize(pSize);
    else
        unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeScaleLock(CCNode* pNode, CCNode*, const char* pPropertyName, float* pScaleLock,
                                             CCBReader*)
{
    if (isNamed(pPropertyName, "scale"))
    {
        // Horizontal factor first, then vertical, each with the resolution scale already included
        // where the type asks for it.
        pNode->setScaleX(pScaleLock[0]);
        pNode->setScaleY(pScaleLock[1]);
    }
    else
    {
        unexpectedProperty(pPropertyName);
    }
}

// A plain node has no float property, so each one that arrives here is kept as a custom property.
void CCNodeLoader::onHandlePropTypeFloat(CCNode*, CCNode*, const char* pPropertyName, float pFloat, CCBReader*)
{
    addCustomProperty(pPropertyName, CCBValue::create(pFloat));
}

void CCNodeLoader::onHandlePropTypeDegrees(CCNode* pNode, CCNode*, const char* pPropertyName, float pDegrees,
                                           CCBReader*)
{
    // setRotation sets both axes, so a later rotationX or rotationY record overrides just one of
    // them, while a later rotation record overrides both.
    if (isNamed(pPropertyName, "rotation"))
        pNode->setRotation(pDegrees);
    else if (isNamed(pPropertyName, "rotationX"))
        pNode->setRotationX(pDegrees);
    else if (isNamed(pPropertyName, "rotationY"))
        pNode->setRotationY(pDegrees);
    else
        unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFloatScale(CCNode*, CCNode*, const char* pPropertyName, float, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeInteger(CCNode* pNode, CCNode*, const char* pPropertyName, int pInteger, CCBReader*)
{
    // Only "tag" goes to the node. A misspelt name is not logged but turns up among the custom
    // properties.
    if (isNamed(pPropertyName, "tag"))
        pNode->setTag(pInteger);
    else
        addCustomProperty(pPropertyName, CCBValue::create(pInteger));
}

void CCNodeLoader::onHandlePropTypeIntegerLabeled(CCNode*, CCNode*, const char* pPropertyName, int, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFloatVar(CCNode*, CCNode*, const char* pPropertyName, float*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFloatXY(CCNode* pNode, CCNode*, const char* pPropertyName, float* pFloat,
                                           CCBReader*)
{
    // Two separate numbers, the x skew first; no type code or resolution scale is involved.
    if (isNamed(pPropertyName, "skew"))
    {
        pNode->setSkewX(pFloat[0]);
        pNode->setSkewY(pFloat[1]);
    }
    else
    {
        unexpectedProperty(pPropertyName);
    }
}

void CCNodeLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode*, const char* pPropertyName, bool pCheck, CCBReader*)
{
    // Two flags belong to the node itself. A subclass has to catch its own flags before calling
    // this method, as CCMenuItemLoader does with "isEnabled", or they end up as custom properties.
    if (isNamed(pPropertyName, "visible"))
        pNode->setVisible(pCheck);
    else if (isNamed(pPropertyName, "ignoreAnchorPointForPosition"))
        pNode->ignoreAnchorPointForPosition(pCheck);
    else
        addCustomProperty(pPropertyName, CCBValue::create(pCheck));
}

void CCNodeLoader::onHandlePropTypeSpriteFrame(CCNode*, CCNode*, const char* pPropertyName, CCSpriteFrame*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeAnimation(CCNode*, CCNode*, const char* pPropertyName, CCAnimation*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeTexture(CCNode*, CCNode*, const char* pPropertyName, CCTexture2D*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeByte(CCNode*, CCNode*, const char* pPropertyName, unsigned char, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeColor3(CCNode*, CCNode*, const char* pPropertyName, ccColor3B, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeColor4FVar(CCNode*, CCNode*, const char* pPropertyName, ccColor4F*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFlip(CCNode*, CCNode*, const char* pPropertyName, bool*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeBlendFunc(CCNode*, CCNode*, const char* pPropertyName, ccBlendFunc, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFntFile(CCNode*, CCNode*, const char* pPropertyName, const char*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeString(CCNode*, CCNode*, const char* pPropertyName, const char* pString, CCBReader*)
{
    // The text pointer is valid only during this call, so the value has to be created here and not
    // later.
    addCustomProperty(pPropertyName, CCBValue::create(pString));
}

void CCNodeLoader::onHandlePropTypeText(CCNode*, CCNode*, const char* pPropertyName, const char*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFontTTF(CCNode*, CCNode*, const char* pPropertyName, const char*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

// Owns nothing and frees nothing, since parseProperty deletes the data after the call; an override
// must not delete it either.
void CCNodeLoader::onHandlePropTypeBlock(CCNode*, CCNode*, const char* pPropertyName, BlockData*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeBlockCCControl(CCNode*, CCNode*, const char* pPropertyName, BlockCCControlData*,
                                                  CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeCCBFile(CCNode*, CCNode*, const char* pPropertyName, CCNode*, CCBReader*)
{
    unexpectedProperty(pPropertyName);
}

} // namespace extension
} // namespace fennec
