/*
 * Turns the bytes of a scene file into a tree of nodes plus an animation manager that holds its
 * timelines. Reading is sequential: header, string cache, sequences, then one recursive record per
 * node, with a byte and bit position shared by the read methods. The first failure sets a flag
 * that keeps later reads off the data, so a caller can read several values and check the flag
 * once. A scene file named inside another gets its own reader, copied from the outer one and
 * sharing its node budget, and its root takes the place of a placeholder node. Managers gather in
 * one dictionary keyed by root, and the outermost read attaches them to their roots at the end.
 */
#include "CCBReader.h"

#include <cstdio>
#include <cstring>

#include "CCBAnimationManager.h"
#include "CCBRetainedSlot.h"
#include "CCBSequence.h"
#include "CCBValue.h"
#include "CCDirector.h"
#include "CCNodeLoader.h"
#include "CCNodeLoaderLibrary.h"
#include "ccMacros.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace fennec {
namespace extension {

// The magic "ibcc" read as one little-endian word.
static const unsigned int kCCBMagic = 0x63636269;
// A gamma code of 64 zero bits cannot end in a value a 64-bit accumulator holds.
static const int kMaxGammaZeros = 63;

// One value for the whole process, not one per reader.
static float s_resolutionScale = 1.0f;

float CCBReader::getResolutionScale()
{
    return s_resolutionScale;
}

void CCBReader::setResolutionScale(float scale)
{
    s_resolutionScale = scale;
}

bool CCBReader::endsWith(const std::string& text, const std::string& ending)
{
    // The size test has to come first: with a text shorter than the ending the subtraction would
    // wrap round and compare() would throw.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string CCBReader::lastPathComponent(const std::string& path)
{
    // Splits at the last forward slash, so "ui/menu.png" gives "menu.png" and a path without a
    // slash comes back unchanged.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CCBReader::deletePathExtension(const std::string& path)
{
    // Cuts at the last dot, dot included: "ui/menu.ccb" becomes "ui/menu". readNestedFile uses
    // this to swap the extension.
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

CCBFile::~CCBFile()
{
    CC_SAFE_RELEASE(m_pCCBFileNode);
}

CCBFile* CCBFile::create()
{
    // The new placeholder is autoreleased, so a caller that wants to keep it must retain it or
    // give it to a parent.
    CCBFile* file = new CCBFile();
    file->autorelease();
    return file;
}

void CCBFile::setCCBFileNode(CCNode* pNode)
{
    // The slot owns one reference, which the destructor gives back. readNodeGraph passes NULL here
    // once the nested root has taken the placeholder's place.
    setRetained(m_pCCBFileNode, pNode);
}

CCBReader::CCBReader(CCNodeLoaderLibrary* pCCNodeLoaderLibrary, CCBMemberVariableAssigner* pCCBMemberVariableAssigner,
                     CCBSelectorResolver* pCCBSelectorResolver, CCNodeLoaderListener* pCCNodeLoaderListener)
    : m_pCCNodeLoaderLibrary(pCCNodeLoaderLibrary),
      m_pCCNodeLoaderListener(pCCNodeLoaderListener),
      m_pCCBMemberVariableAssigner(pCCBMemberVariableAssigner),
      m_pCCBSelectorResolver(pCCBSelectorResolver)
{
    // Of the four arguments just the library is retained. The assigner, the resolver and the
    // listener are plain pointers and must outlive this reader and the nested readers copied from
    // it.
    CC_SAFE_RETAIN(m_pCCNodeLoaderLibrary);
    init();
}

// Makes the reader of a nested file. It takes over the context but not the data, the position, the
// owner or the animation manager. The budget is copied as a pointer, so nodes of nested files
// count against the same limit; the sheet set and the file chain are copies, so what the nested
// reader adds stays out of the outer one.
CCBReader::CCBReader(CCBReader* pCCBReader)
    : m_loadedSpriteSheets(pCCBReader->m_loadedSpriteSheets),
      m_rootPath(pCCBReader->m_rootPath),
      m_pCCNodeLoaderLibrary(pCCBReader->m_pCCNodeLoaderLibrary),
      m_pCCNodeLoaderListener(pCCBReader->m_pCCNodeLoaderListener),
      m_pCCBMemberVariableAssigner(pCCBReader->m_pCCBMemberVariableAssigner),
      m_pCCBSelectorResolver(pCCBReader->m_pCCBSelectorResolver),
      m_fileChain(pCCBReader->m_fileChain),
      m_pBudget(pCCBReader->m_pBudget)
{
    CC_SAFE_RETAIN(m_pCCNodeLoaderLibrary);
    init();
}

CCBReader::CCBReader()
{
    // A reader without a library of its own could resolve no class name at all.
    m_pCCNodeLoaderLibrary = CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary();
    // The destructor releases the library whichever constructor ran, so the shared one needs a
    // reference here too.
    m_pCCNodeLoaderLibrary->retain();
    init();
}

static CCArray* newArray()
{
    // Returns an owned reference, not an autoreleased one; whoever stores the array must release
    // it.
    CCArray* array = new CCArray();
    array->init();
    return array;
}

void CCBReader::init()
{
    m_pOwnerOutletNodes = newArray();
    m_pOwnerCallbackNodes = newArray();
    m_pOwnerCallbackControlEvents = newArray();
    m_pAnimationManager = new CCBAnimationManager();
    // The window size is just a starting value: readNodeGraphFromData and readNestedFile set the
    // real container size before any node is read.
    m_pAnimationManager->setRootContainerSize(CCDirector::sharedDirector()->getWinSize());
}

CCBReader::~CCBReader()
{
    // Some of these may still be NULL, such as the two script lists that are made after a
    // script-controlled read, hence the test before the release.
    for (CCObject* held : {static_cast<CCObject*>(m_pOwner), static_cast<CCObject*>(m_pData),
                           static_cast<CCObject*>(m_pCCNodeLoaderLibrary), static_cast<CCObject*>(m_pOwnerOutletNodes),
                           static_cast<CCObject*>(m_pOwnerCallbackNodes),
                           static_cast<CCObject*>(m_pOwnerCallbackControlEvents),
                           static_cast<CCObject*>(m_pNodesWithAnimationManagers),
                           static_cast<CCObject*>(m_pAnimationManagersForNodes),
                           static_cast<CCObject*>(m_pAnimationManager)})
        if (held != NULL)
            held->release();
}

void CCBReader::setData(CCData* pData)
{
    // The byte pointer taken next points into this object, so the data must stay retained for as
    // long as the reader may read.
    setRetained(m_pData, pData);
    m_pBytes = pData != NULL ? pData->getBytes() : NULL;
    m_nSize = pData != NULL ? pData->getSize() : 0;
    // Position, failure flag and string cache belong to one piece of data. Cached strings left
    // from an earlier file would shift the indexes of the new one.
    m_nCurrentByte = 0;
    m_nCurrentBit = 0;
    m_bFailed = false;
    m_stringCache.clear();
}

void CCBReader::setAnimationManager(CCBAnimationManager* pManager)
{
    setRetained(m_pAnimationManager, pManager);
}

void CCBReader::setCCBRootPath(const char* pRootPath)
{
    CCAssert(pRootPath != NULL, "pCCBRootPath != __null");
    // File names are appended to this prefix with no separator, so a folder must end in a slash:
    // "ui/" and "menu.ccb" give "ui/menu.ccb".
    m_rootPath = pRootPath;
}

bool CCBReader::fail(const char* why)
{
    // Only the first failure is logged; the ones after it are mere consequences. The result is
    // always false, so a bool method can end with "return fail(...)".
    if (!m_bFailed)
        CCLog("CCBReader: damaged scene file %s (%s at byte %d)", fileName().c_str(), why, m_nCurrentByte);
    m_bFailed = true;
    return false;
}

std::string CCBReader::fileName() const
{
    return m_fileChain.empty() ? std::string("(scene data)") : m_fileChain.back();
}

bool CCBReader::stopped()
{
    // The budget is shared with nested readers, so a nested file that goes over it also stops the
    // files around it. A nested file that is merely damaged leaves the flag of the outer reader
    // alone.
    if (m_pBudget->exceeded)
        m_bFailed = true;
    return m_bFailed;
}

bool CCBReader::hasBytes(unsigned long count)
{
    if (m_bFailed)
        return false;
    // The remaining size is computed by subtraction so that a huge count cannot overflow a sum.
    // With 10 bytes and the position at 8, a count of 2 passes and 3 fails.
    if (m_pBytes == NULL || m_nCurrentByte < 0 || static_cast<unsigned long>(m_nCurrentByte) > m_nSize ||
        count > m_nSize - static_cast<unsigned long>(m_nCurrentByte))
        return fail("data ends early");
    return true;
}

bool CCBReader::getBit()
{
    if (!hasBytes(1))
        return false;
    // Bits come lowest first: the byte 0x05 yields 1, 0, 1 and then five zeros. False is also the
    // answer when the data has ended, so a caller must check the failure flag to tell the two
    // apart.
    bool bit = (m_pBytes[m_nCurrentByte] & (1 << m_nCurrentBit)) != 0;
    if (++m_nCurrentBit >= 8)
    {
        m_nCurrentBit = 0;
        m_nCurrentByte++;
    }
    return bit;
}

void CCBReader::alignBits()
{
    // A position already at the start of a byte must stay there, or a whole unread byte would be
    // skipped.
    if (m_nCurrentBit != 0)
    {
        m_nCurrentBit = 0;
        m_nCurrentByte++;
    }
}

// Reads an Elias gamma code: n zeros, a 1, then n more digits, highest first. The byte 0x14 gives
// the bits 0 0 1 0 1, so n is 2 and the digits 101 make 5. Unsigned that means 5 - 1 = 4; signed
// it means 5 / 2 = 2, positive because 5 is odd.
int CCBReader::readInt(bool pSigned)
{
    int numBits = 0;
    // After a failure getBit keeps returning false, which looks like one more zero, so without the
    // flag check inside the loop damaged data would end in the wrong error. The limit on zeros
    // keeps the shift below within 63.
    while (!getBit())
    {
        if (m_bFailed)
            return 0;
        if (++numBits > kMaxGammaZeros)
        {
            fail("integer code longer than 64 bits");
            return 0;
        }
    }

    // The terminating 1 is the leading digit; the digits below it follow.
    unsigned long long current = 1ull << numBits;
    for (int a = numBits - 1; a >= 0; --a)
    {
        if (getBit())
            current |= 1ull << a;
        if (m_bFailed)
            return 0;
    }
    // Each integer fills whole bytes. The byte, float and string readers use the byte position
    // directly and rely on this.
    alignBits();

    if (pSigned)
    {
        // Zig-zag: odd values are the non-negative ones.
        if (current & 1)
            return static_cast<int>(static_cast<unsigned int>(current / 2));
        // Negating as unsigned avoids signed overflow at the far end of the range. Code 2 gives -1
        // and code 4 gives -2.
        return static_cast<int>(0u - static_cast<unsigned int>(current / 2));
    }
    // The smallest code is 1, which stands for 0. Values of 2^31 and above turn negative in the
    // cast, and readCount and readCachedString reject those.
    return static_cast<int>(static_cast<unsigned int>(current - 1));
}

unsigned char CCBReader::readByte()
{
    if (!hasBytes(1))
        return 0;
    return m_pBytes[m_nCurrentByte++];
}

bool CCBReader::readBool()
{
    return readByte() != 0;
}

float CCBReader::readFloat()
{
    // A type byte comes first, and common values need nothing more. Whole numbers follow as a
    // signed integer code, and any other type byte means four raw bytes.
    unsigned char type = readByte();
    switch (type)
    {
    case kCCBFloat0:
        return 0.0f;
    case kCCBFloat1:
        return 1.0f;
    case kCCBFloatMinus1:
        return -1.0f;
    case kCCBFloat05:
        return 0.5f;
    case kCCBFloatInteger:
        return static_cast<float>(readInt(true));
    default:
    {
        if (!hasBytes(4))
            return 0.0f;
        const unsigned char* p = m_pBytes + m_nCurrentByte;
        // The word is put together lowest byte first, so neither the byte order nor the alignment
        // rules of the machine matter: 00 00 C0 3F makes 0x3FC00000, which is 1.5. The last byte
        // is widened to unsigned because shifting a value of 128 or more by 24 would overflow an
        // int.
        unsigned int word = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned int>(p[3]) << 24);
        float value;
        memcpy(&value, &word, sizeof(value));
        m_nCurrentByte += 4;
        return value;
    }
    }
}

std::string CCBReader::readUTF8()
{
    if (!hasBytes(2))
        return std::string();
    // The length is stored high byte first, unlike floats and the magic word: 01 02 means 258
    // bytes. Two bytes limit a string to 65535.
    unsigned long length = (static_cast<unsigned long>(m_pBytes[m_nCurrentByte]) << 8) | m_pBytes[m_nCurrentByte + 1];
    m_nCurrentByte += 2;
    if (!hasBytes(length))
        return std::string();
    const char* text = reinterpret_cast<const char*>(m_pBytes + m_nCurrentByte);
    // A zero byte ends the text early; the position still moves past all of it.
    const void* zero = memchr(text, 0, length);
    std::string result(text, zero != NULL ? static_cast<const char*>(zero) - text : length);
    m_nCurrentByte += static_cast<int>(length);
    return result;
}

std::string CCBReader::readCachedString()
{
    // Names are stored once, in the table at the head of the file, and records refer to them by
    // index. An empty result can be a real entry or a failure; the flag tells which.
    int index = readInt(false);
    if (m_bFailed)
        return std::string();
    if (index < 0 || static_cast<size_t>(index) >= m_stringCache.size())
    {
        fail("string cache index out of range");
        return std::string();
    }
    return m_stringCache[index];
}

int CCBReader::readCount()
{
    int count = readInt(false);
    // A stored count of 2^31 or more comes out of readInt as a negative number.
    if (count < 0)
    {
        fail("negative count");
        return 0;
    }
    return count;
}

bool CCBReader::readHeader()
{
    // Having no data is reported by the return value alone: nothing is logged and the failure flag
    // stays clear.
    if (m_pBytes == NULL || m_nSize == 0)
        return false;
    if (!hasBytes(4))
        return false;
    const unsigned char* p = m_pBytes + m_nCurrentByte;
    unsigned int magic = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned int>(p[3]) << 24);
    m_nCurrentByte += 4;
    if (magic != kCCBMagic)
        return fail("not a scene file");

    int version = readInt(false);
    if (m_bFailed)
        return false;
    // The version must match exactly; older and newer files are both refused. The failure flag is
    // not set here, so the caller has to go by the return value.
    if (version != kCCBVersion)
    {
        CCLog("WARNING! Incompatible ccbi file version (file: %d reader: %d)", version, kCCBVersion);
        return false;
    }

    // This must be known before the sequences and nodes are read: script-controlled files record
    // their callback keyframes, and their node records carry one more string.
    m_bJSControlled = readBool();
    if (m_pAnimationManager != NULL)
        m_pAnimationManager->setJSControlled(m_bJSControlled);
    return !m_bFailed;
}

bool CCBReader::readStringCache()
{
    int count = readCount();
    // Each entry takes at least its two length bytes, so a count the data cannot hold
    // fails at its first missing entry; nothing is reserved from the count.
    for (int i = 0; i < count && !m_bFailed; ++i)
    {
        // The place in the vector is the index that records use, so even an empty entry has to be
        // stored.
        std::string entry = readUTF8();
        if (!m_bFailed)
            m_stringCache.push_back(entry);
    }
    return !m_bFailed;
}

// Reads a count, then a time and a payload for each keyframe, with the payload left to the
// callback. NULL means either a channel without keyframes or a failure, so callers test the flag
// as well.
CCBSequenceProperty* CCBReader::readChannel(const std::function<CCArray*()>& readValue)
{
    int count = readCount();
    if (count == 0 || m_bFailed)
        return NULL;

    CCBSequenceProperty* channel = new CCBSequenceProperty();
    channel->autorelease();
    for (int i = 0; i < count && !m_bFailed; ++i)
    {
        float time = readFloat();
        CCArray* value = readValue();
        if (m_bFailed)
            return NULL;

        CCBKeyframe* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setValue(value);
        channel->getKeyframes()->addObject(keyframe);
    }
    return m_bFailed ? NULL : channel;
}

bool CCBReader::readCallbackKeyframesForSeq(CCBSequence* seq)
{
    CCBSequenceProperty* channel = readChannel([this]() -> CCArray* {
        std::string name = readCachedString();
        int targetType = readInt(false);
        // Checked before anything is recorded, so a damaged keyframe leaves no entry in the
        // manager's callback list.
        if (m_bFailed)
            return NULL;
        // For type 1 and name "onDone" the list gets "1:onDone", the same form of key under which
        // setCallFunc expects the matching action.
        if (m_bJSControlled && m_pAnimationManager != NULL)
            m_pAnimationManager->getKeyframeCallbacks()->addObject(
                CCString::createWithFormat("%d:%s", targetType, name.c_str()));
        CCArray* value = CCArray::create();
        value->addObject(CCString::create(name));
        value->addObject(CCString::createWithFormat("%d", targetType));
        return value;
    });
    if (channel != NULL)
        seq->setCallbackChannel(channel);
    return !m_bFailed;
}

bool CCBReader::readSoundKeyframesForSeq(CCBSequence* seq)
{
    CCBSequenceProperty* channel = readChannel([this]() -> CCArray* {
        std::string soundFile = readCachedString();
        float pitch = readFloat();
        float pan = readFloat();
        float gain = readFloat();
        if (m_bFailed)
            return NULL;
        // The payload is positional: file, pitch, pan, gain. The numbers are stored as text, so
        // 0.5 becomes "0.500000".
        CCArray* value = CCArray::create();
        value->addObject(CCString::create(soundFile));
        value->addObject(CCString::createWithFormat("%f", pitch));
        value->addObject(CCString::createWithFormat("%f", pan));
        value->addObject(CCString::createWithFormat("%f", gain));
        return value;
    });
    if (channel != NULL)
        seq->setSoundChannel(channel);
    return !m_bFailed;
}

bool CCBReader::readSequences()
{
    // The sequences are appended to the manager's own array, not put in place of what it holds.
    CCArray* sequences = m_pAnimationManager->getSequences();
    int count = readCount();
    for (int i = 0; i < count && !m_bFailed; ++i)
    {
        CCBSequence* seq = new CCBSequence();
        seq->autorelease();
        seq->setDuration(readFloat());
        seq->setName(readCachedString().c_str());
        seq->setSequenceId(readInt(false));
        // Read as signed, unlike the sequence's own id, so a negative id can be stored.
        seq->setChainedSequenceId(readInt(true));
        if (!readCallbackKeyframesForSeq(seq) || !readSoundKeyframesForSeq(seq))
            return false;
        sequences->addObject(seq);
    }
    // Signed because -1 means that nothing plays by itself.
    int autoPlayId = readInt(true);
    if (m_bFailed)
        return false;
    m_pAnimationManager->setAutoPlaySequenceId(autoPlayId);
    return true;
}

static CCArray* pairOfFloats(float x, float y)
{
    CCArray* value = CCArray::create();
    value->addObject(CCBValue::create(x));
    value->addObject(CCBValue::create(y));
    return value;
}

CCSpriteFrame* CCBReader::loadSpriteFrame(const std::string& sheet, const std::string& spriteFile)
{
    // No file name means no frame. This is not a failure, and the keyframe is kept with a NULL
    // value.
    if (spriteFile.empty())
        return NULL;
    if (sheet.empty())
    {
        std::string path = m_rootPath + spriteFile;
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
        if (texture == NULL)
            return NULL;
        CCSize size = texture->getContentSize();
        // An image outside any sheet becomes a frame that covers its whole texture.
        return CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height));
    }
    std::string sheetPath = m_rootPath + sheet;
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // A sheet is handed to the frame cache once per reader. Nested readers start with a copy of
    // this set and so skip the sheets that are already loaded.
    if (m_loadedSpriteSheets.find(sheetPath) == m_loadedSpriteSheets.end())
    {
        frames->addSpriteFramesWithFile(sheetPath.c_str());
        m_loadedSpriteSheets.insert(sheetPath);
    }
    // The lookup goes by frame name alone, in a cache shared by the whole program; the sheet name
    // only decides what gets loaded first.
    return frames->spriteFrameByName(spriteFile.c_str());
}

CCBKeyframe* CCBReader::readKeyframe(int type)
{
    CCBKeyframe* keyframe = new CCBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(readFloat());

    int easingType = readInt(false);
    float easingOpt = 0.0f;
    // Only the easing types in this range store an option. Reading one for another type, or
    // leaving it out here, would shift everything read after it.
    if (easingType >= kCCBKeyframeEasingCubicIn && easingType <= kCCBKeyframeEasingElasticInOut)
        easingOpt = readFloat();
    keyframe->setEasingType(easingType);
    keyframe->setEasingOpt(easingOpt);

    CCObject* value = NULL;
    switch (type)
    {
    case kCCBPropTypePosition:
    case kCCBPropTypeScaleLock:
    case kCCBPropTypeFloatXY:
    {
        // The two reads need separate statements: C++ does not fix the order in which function
        // arguments are evaluated, so x and y could be swapped if both reads stood in the call.
        float x = readFloat();
        float y = readFloat();
        value = pairOfFloats(x, y);
        break;
    }
    case kCCBPropTypeDegrees:
        value = CCBValue::create(readFloat());
        break;
    case kCCBPropTypeCheck:
        value = CCBValue::create(readBool());
        break;
    case kCCBPropTypeByte:
        value = CCBValue::create(readByte());
        break;
    case kCCBPropTypeColor3:
    {
        ccColor3B color;
        color.r = readByte();
        color.g = readByte();
        color.b = readByte();
        value = ccColor3BWapper::create(color);
        break;
    }
    case kCCBPropTypeSpriteFrame:
    {
        std::string sheet = readCachedString();
        std::string spriteFile = readCachedString();
        if (!m_bFailed)
            value = loadSpriteFrame(sheet, spriteFile);
        break;
    }
    // A type not listed here has no known payload, so no bytes are consumed and the keyframe keeps
    // a NULL value.
    default:
        break;
    }

    // The flag is tested once for all the reads above. The unfinished keyframe is autoreleased and
    // needs no clean-up.
    if (m_bFailed)
        return NULL;
    keyframe->setValue(value);
    return keyframe;
}

// ---- Reading files ----

CCData* CCBReader::readFileData(const std::string& path)
{
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (bytes == NULL)
        return NULL;
    // The result carries one reference that the caller must release, as both callers do once the
    // data is set or read.
    CCData* data = new CCData(bytes, size);
    delete[] bytes;
    return data;
}

CCNode* CCBReader::readNodeGraphFromFile(const char* pCCBFileName)
{
    return readNodeGraphFromFile(pCCBFileName, NULL);
}

CCNode* CCBReader::readNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner)
{
    return readNodeGraphFromFile(pCCBFileName, pOwner, CCDirector::sharedDirector()->getWinSize());
}

CCNode* CCBReader::readNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner, const CCSize& parentSize)
{
    if (pCCBFileName == NULL || pCCBFileName[0] == '\0')
        return NULL;
    std::string name = pCCBFileName;
    // "menu" becomes "menu.ccbi", while a name that already has the ending is left as it is.
    if (!endsWith(name, ".ccbi"))
        name += ".ccbi";

    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
    CCData* data = readFileData(path);
    if (data == NULL)
        return NULL;
    // The resolved path goes on the chain, because readNestedFile compares resolved paths to
    // notice a file that includes itself.
    m_fileChain.push_back(path);
    CCNode* node = readNodeGraphFromData(data, pOwner, parentSize);
    data->release();
    return node;
}

CCNode* CCBReader::readNodeGraphFromData(CCData* pData, CCObject* pOwner, const CCSize& parentSize)
{
    // A manager belongs to one file's tree; a reader used again starts with a fresh one.
    if (m_pAnimationManager->getRootNode() != NULL)
    {
        m_pAnimationManager->release();
        m_pAnimationManager = new CCBAnimationManager();
    }
    setData(pData);
    // Only a reader that uses its own budget starts it afresh; one that shares an outer reader's
    // budget must keep that count running.
    if (m_pBudget == &m_budget)
        m_budget = ReadBudget();
    setRetained(m_pOwner, pOwner);
    m_pAnimationManager->setRootContainerSize(parentSize);
    m_pAnimationManager->setOwner(pOwner);

    // Maps the address of each file's root, as an integer key, to that file's manager. This file
    // and its nested files all add to it.
    CCDictionary* animationManagers = CCDictionary::create();
    CCNode* node = readFileWithCleanUp(true, animationManagers);
    if (node == NULL)
    {
        // Nested files that were read whole may already play; their trees are dropped, so
        // their timelines stop too (the nodes live until this read's pool drains).
        CCDictElement* element = NULL;
        CCDICT_FOREACH(animationManagers, element)
        {
            reinterpret_cast<CCNode*>(element->getIntKey())->cleanup();
        }
        return NULL;
    }

    // A script-controlled file is not started here, even if it names a sequence to play.
    if (m_pAnimationManager->getAutoPlaySequenceId() != -1 && !m_bJSControlled)
        m_pAnimationManager->runAnimationsForSequenceIdTweenDuration(m_pAnimationManager->getAutoPlaySequenceId(), 0);

    if (m_bJSControlled)
    {
        // The lists are made anew, so a reader used twice does not report the roots of its earlier
        // tree.
        CC_SAFE_RELEASE(m_pNodesWithAnimationManagers);
        CC_SAFE_RELEASE(m_pAnimationManagersForNodes);
        m_pNodesWithAnimationManagers = newArray();
        m_pAnimationManagersForNodes = newArray();
    }

    // Insertion order is the order the files finished: nested ones first, this one last.
    CCDictElement* element = NULL;
    CCDICT_FOREACH(animationManagers, element)
    {
        CCNode* root = reinterpret_cast<CCNode*>(element->getIntKey());
        CCBAnimationManager* manager = static_cast<CCBAnimationManager*>(element->getObject());
        // This has to wait until the tree is complete and cleanUpNodeGraph has run, as that clears
        // the user object of each node, roots included.
        root->setUserObject(manager);
        if (m_bJSControlled)
        {
            // The two lists stay parallel: the manager at an index belongs to the node at the same
            // index.
            m_pNodesWithAnimationManagers->addObject(root);
            m_pAnimationManagersForNodes->addObject(manager);
        }
    }
    return node;
}

CCScene* CCBReader::createScene(CCNode* pNode)
{
    // A failed read still yields a scene, just an empty one, so callers cannot detect the failure
    // by testing for NULL.
    CCScene* scene = CCScene::create();
    if (pNode != NULL)
        scene->addChild(pNode);
    return scene;
}

CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* pCCBFileName)
{
    return createScene(readNodeGraphFromFile(pCCBFileName));
}

CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner)
{
    return createScene(readNodeGraphFromFile(pCCBFileName, pOwner));
}

CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner,
                                                     const CCSize& parentSize)
{
    return createScene(readNodeGraphFromFile(pCCBFileName, pOwner, parentSize));
}

CCNode* CCBReader::readFileWithCleanUp(bool bCleanUp, CCDictionary* am)
{
    // The order is that of the file, and each part needs the one before it: sequences and nodes
    // name their strings by index into the cache.
    if (!readHeader() || !readStringCache() || !readSequences())
        return NULL;
    // Must be set before the nodes are read, because a nested file met on the way passes this
    // dictionary on to its own reader.
    m_pAnimationManagers = am;

    CCNode* root = readNodeGraph(NULL);
    if (root == NULL || m_bFailed)
        return NULL;
    // Registered only once the file has been read whole, so a damaged file adds no entry of its
    // own. Nested files finish earlier and therefore come first.
    m_pAnimationManagers->setObject(m_pAnimationManager, reinterpret_cast<intptr_t>(root));
    if (bCleanUp)
        cleanUpNodeGraph(root);
    return root;
}

// Walks down into the trees of nested files too, since their roots are part of the tree by then.
// That is why nested reads leave this step to the outermost one.
void CCBReader::cleanUpNodeGraph(CCNode* pNode)
{
    pNode->setUserObject(NULL);
    CCObject* child = NULL;
    CCARRAY_FOREACH(pNode->getChildren(), child)
    {
        cleanUpNodeGraph(static_cast<CCNode*>(child));
    }
}

// Returns NULL for a file that is missing, damaged, nested too deep or already open, without
// marking the outer file as failed, so its reading can go on with an empty placeholder.
CCNode* CCBReader::readNestedFile(const std::string& ccbFileName, CCNode* pParent)
{
    // A reference to "menu.ccb" under the root path "ui/" opens "ui/menu.ccbi".
    std::string name = deletePathExtension(m_rootPath + ccbFileName) + ".ccbi";
    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
    for (const std::string& open : m_fileChain)
        if (open == path)
        {
            CCLog("CCBReader: %s includes itself; its placeholder stays empty", name.c_str());
            return NULL;
        }
    if (m_fileChain.size() >= static_cast<size_t>(kMaxNestingDepth))
    {
        CCLog("CCBReader: %s nests deeper than %d files; its placeholder stays empty", name.c_str(), kMaxNestingDepth);
        return NULL;
    }
    CCData* data = readFileData(path);
    if (data == NULL)
        return NULL;

    CCBReader* reader = new CCBReader(this);
    reader->autorelease();
    // The chain belongs to the nested reader alone, so nothing has to be removed when it is done,
    // and the same file may appear again beside this one.
    reader->m_fileChain.push_back(path);
    // A placeholder at the root of its own file has no parent: its container is the root's.
    reader->m_pAnimationManager->setRootContainerSize(pParent != NULL ? pParent->getContentSize()
                                                                      : m_pAnimationManager->getRootContainerSize());
    reader->setData(data);
    data->release();
    setRetained(reader->m_pOwner, m_pOwner);
    reader->m_pAnimationManager->setOwner(m_pOwner);

    // Passing false postpones the clearing of user objects, and the shared dictionary lets the
    // outermost read attach this file's manager.
    CCNode* node = reader->readFileWithCleanUp(false, m_pAnimationManagers);
    if (node == NULL)
        return NULL;
    CCBAnimationManager* manager = reader->m_pAnimationManager;
    if (manager->getAutoPlaySequenceId() != -1)
        manager->runAnimationsForSequenceIdTweenDuration(manager->getAutoPlaySequenceId(), 0);

    // The lists move up only when both files are script-controlled and there is no owner object,
    // so the outermost reader ends up with the entries of the whole tree.
    if (reader->m_bJSControlled && m_bJSControlled && m_pOwner == NULL)
    {
        // The three callback lists stay parallel, so the events come along too.
        m_OwnerCallbackNames.insert(m_OwnerCallbackNames.end(), reader->m_OwnerCallbackNames.begin(),
                                    reader->m_OwnerCallbackNames.end());
        m_pOwnerCallbackNodes->addObjectsFromArray(reader->m_pOwnerCallbackNodes);
        m_pOwnerCallbackControlEvents->addObjectsFromArray(reader->m_pOwnerCallbackControlEvents);
        m_OwnerOutletNames.insert(m_OwnerOutletNames.end(), reader->m_OwnerOutletNames.begin(),
                                  reader->m_OwnerOutletNames.end());
        m_pOwnerOutletNodes->addObjectsFromArray(reader->m_pOwnerOutletNodes);
    }
    return node;
}

// Reads the node's timelines: for each sequence id a set of named properties, each with its type
// and keyframes. The type must be read before the keyframes because it decides how their values
// are laid out.
bool CCBReader::readSequenceBlocks(CCNode* node)
{
    CCDictionary* seqs = CCDictionary::create();
    int seqCount = readCount();
    for (int i = 0; i < seqCount && !m_bFailed; ++i)
    {
        int seqId = readInt(false);
        CCDictionary* seqNodeProps = CCDictionary::create();
        int propCount = readCount();
        for (int j = 0; j < propCount && !m_bFailed; ++j)
        {
            CCBSequenceProperty* seqProp = new CCBSequenceProperty();
            seqProp->autorelease();
            std::string name = readCachedString();
            seqProp->setName(name.c_str());
            seqProp->setType(readInt(false));
            int numKeyframes = readCount();
            for (int k = 0; k < numKeyframes && !m_bFailed; ++k)
            {
                CCBKeyframe* keyframe = readKeyframe(seqProp->getType());
                if (keyframe != NULL)
                    seqProp->getKeyframes()->addObject(keyframe);
            }
            if (m_bFailed)
                return false;
            // A dictionary key cannot be empty; a nameless property animates nothing.
            if (name.empty())
                continue;
            seqNodeProps->setObject(seqProp, name);
            // Collects names over all sequences of this node; readNodeGraph empties the set before
            // and after, so one node's names never reach the next.
            m_animatedProps.insert(name);
        }
        if (!m_bFailed)
            seqs->setObject(seqNodeProps, seqId);
    }
    if (m_bFailed)
        return false;
    // A node without any sequence is not handed to the manager.
    if (seqs->count() > 0)
        m_pAnimationManager->addNode(node, seqs);
    return true;
}

void CCBReader::assignOutlet(int memberVarAssignmentType, const std::string& memberVarAssignmentName, CCNode* node)
{
    // Script-controlled files assign nothing here. They record name and node side by side, to be
    // matched by index later.
    if (m_bJSControlled)
    {
        if (memberVarAssignmentType == kCCBTargetTypeDocumentRoot)
        {
            m_pAnimationManager->addDocumentOutletName(memberVarAssignmentName);
            m_pAnimationManager->addDocumentOutletNode(node);
        }
        else
        {
            addOwnerOutletName(memberVarAssignmentName);
            addOwnerOutletNode(node);
        }
        return;
    }

    // Stays NULL for an unknown target type or a missing owner, and the outlet is then passed over
    // without an error.
    CCObject* target = NULL;
    if (memberVarAssignmentType == kCCBTargetTypeDocumentRoot)
        target = m_pAnimationManager->getRootNode();
    else if (memberVarAssignmentType == kCCBTargetTypeOwner)
        target = m_pOwner;
    if (target == NULL)
        return;

    bool assigned = false;
    CCBMemberVariableAssigner* targetAssigner = dynamic_cast<CCBMemberVariableAssigner*>(target);
    if (targetAssigner != NULL)
        assigned = targetAssigner->onAssignCCBMemberVariable(target, memberVarAssignmentName.c_str(), node);
    if (!assigned && m_pCCBMemberVariableAssigner != NULL)
        m_pCCBMemberVariableAssigner->onAssignCCBMemberVariable(target, memberVarAssignmentName.c_str(), node);
}

void CCBReader::assignCustomProperties(CCNode* node, CCNodeLoader* loader)
{
    CCDictionary* customProperties = loader->getCustomProperties();
    if (customProperties == NULL || customProperties->count() == 0 || m_bJSControlled)
        return;
    // The node itself must be able to take custom properties. If it is not an assigner, the
    // reader's fallback is not asked either.
    CCBMemberVariableAssigner* nodeAssigner = dynamic_cast<CCBMemberVariableAssigner*>(node);
    if (nodeAssigner == NULL)
        return;
    CCDictElement* element = NULL;
    CCDICT_FOREACH(customProperties, element)
    {
        CCBValue* value = static_cast<CCBValue*>(element->getObject());
        bool assigned = nodeAssigner->onAssignCCBCustomProperty(node, element->getStrKey(), value);
        if (!assigned && m_pCCBMemberVariableAssigner != NULL)
            m_pCCBMemberVariableAssigner->onAssignCCBCustomProperty(node, element->getStrKey(), value);
    }
}

namespace {

// One level deeper for as long as a node record is being read.
class DepthStep
{
public:
    explicit DepthStep(int& depth) : m_depth(depth) { ++m_depth; }
    // Running in the destructor, this undoes the step on every way out of readNodeGraph, including
    // the many early returns.
    ~DepthStep() { --m_depth; }
    // A copy would lower the shared depth a second time when destroyed.
    DepthStep(const DepthStep&) = delete;
    DepthStep& operator=(const DepthStep&) = delete;

private:
    int& m_depth;
};

} // namespace

// Reads one node record and, by recursion, its children. The record holds class name, script name
// if script-controlled, outlet type and name, timelines, properties, and a child count followed by
// the children. NULL always means that reading has failed, so the caller drops its own node as
// well.
CCNode* CCBReader::readNodeGraph(CCNode* pParent)
{
    if (stopped())
        return NULL;
    // Counts before testing, so exactly kMaxNodesPerRead nodes are allowed. Going over marks the
    // shared budget and so ends the whole read, nested files and outer ones alike.
    if (++m_pBudget->nodes > kMaxNodesPerRead)
    {
        m_pBudget->exceeded = true;
        m_bFailed = true;
        CCLog("CCBReader: %s builds more than %u nodes with its nested files (at %s); nothing is read",
              m_fileChain.empty() ? "(scene data)" : m_fileChain.front().c_str(), kMaxNodesPerRead,
              fileName().c_str());
        return NULL;
    }
    // Depth runs on through nested files, as the placeholder's step is still open while its file
    // is read. Unlike the node limit this fails only the current file; if that one is nested, its
    // placeholder stays empty.
    if (m_pBudget->depth >= kMaxNodeDepth)
    {
        char why[64];
        snprintf(why, sizeof(why), "nodes nested deeper than %d", kMaxNodeDepth);
        fail(why);
        return NULL;
    }
    DepthStep level(m_pBudget->depth);

    std::string className = readCachedString();
    std::string jsControlledName;
    // The extra string is present only in script-controlled files. Reading it elsewhere would take
    // the bytes of the outlet type.
    if (m_bJSControlled)
        jsControlledName = readCachedString();
    int memberVarAssignmentType = readInt(false);
    std::string memberVarAssignmentName;
    if (memberVarAssignmentType != kCCBTargetTypeNone)
        memberVarAssignmentName = readCachedString();
    if (m_bFailed)
        return NULL;

    CCNodeLoader* loader =
        m_pCCNodeLoaderLibrary != NULL ? m_pCCNodeLoaderLibrary->getCCNodeLoader(className.c_str()) : NULL;
    if (loader == NULL)
    {
        CCLog("no corresponding node loader for %s", className.c_str());
        // The record's length is unknown, so nothing after it can be read.
        fail("unknown node class");
        return NULL;
    }

    CCNode* node = loader->loadCCNode(pParent, this);
    if (node == NULL)
    {
        fail("node not created");
        return NULL;
    }
    // The first node read is the root. It is set before the timelines are recorded because the
    // manager must not hold a reference to its root, and before outlets are assigned because they
    // may target it.
    if (m_pAnimationManager->getRootNode() == NULL)
    {
        m_pAnimationManager->setRootNode(node);
        if (m_bJSControlled)
            m_pAnimationManager->setDocumentControllerName(jsControlledName);
    }

    m_animatedProps.clear();
    if (!readSequenceBlocks(node))
        return NULL;

    loader->parseProperties(node, pParent, this);
    // Tests the budget and not just the flag, because parsing the properties may have read a
    // nested file that used it up.
    if (stopped())
        return NULL;

    bool isCCBFileNode = false;
    CCBFile* ccbFileNode = dynamic_cast<CCBFile*>(node);
    // From here on the nested root stands in for the placeholder, taking its position, rotation,
    // scale and tag. A placeholder whose file could not be read stays in the tree as an ordinary
    // node.
    if (ccbFileNode != NULL && ccbFileNode->getCCBFileNode() != NULL)
    {
        CCNode* embedded = ccbFileNode->getCCBFileNode();
        embedded->setPosition(ccbFileNode->getPosition());
        embedded->setRotation(ccbFileNode->getRotation());
        embedded->setScaleX(ccbFileNode->getScaleX());
        embedded->setScaleY(ccbFileNode->getScaleY());
        embedded->setTag(ccbFileNode->getTag());
        embedded->setVisible(true);
        // The outer file's timelines were recorded for the placeholder, which will not be in the
        // tree; without the move they would animate a node nobody sees.
        m_pAnimationManager->moveAnimationsFromNode(ccbFileNode, embedded);
        if (m_pAnimationManager->getRootNode() == ccbFileNode)
            m_pAnimationManager->setRootNode(embedded);
        // The placeholder lets go of the nested root; keep it alive until a parent takes it.
        embedded->retain();
        embedded->autorelease();
        ccbFileNode->setCCBFileNode(NULL);
        node = embedded;
        isCCBFileNode = true;
    }

    // Done after the swap, so the outlet receives the nested root and not the placeholder.
    if (memberVarAssignmentType != kCCBTargetTypeNone)
        assignOutlet(memberVarAssignmentType, memberVarAssignmentName, node);
    assignCustomProperties(node, loader);
    // The children are read by this same reader and must not find their parent's animated names in
    // the set.
    m_animatedProps.clear();

    int numChildren = readCount();
    for (int i = 0; i < numChildren && !m_bFailed; ++i)
    {
        CCNode* child = readNodeGraph(node);
        if (child == NULL || stopped())
            return NULL;
        // Children are added in file order. Those listed under a placeholder go to the nested root
        // that replaced it.
        node->addChild(child);
    }
    if (m_bFailed)
        return NULL;

    // The nested reader already announced its root with the loader that built it, so it is not
    // announced twice. As this comes after the children, a node hears of its completion when its
    // subtree is in place.
    if (!isCCBFileNode)
    {
        // A node that listens for itself takes precedence; the reader's listener is told only
        // about the others.
        CCNodeLoaderListener* listener = dynamic_cast<CCNodeLoaderListener*>(node);
        if (listener != NULL)
            listener->onNodeLoaded(node, loader);
        else if (m_pCCNodeLoaderListener != NULL)
            m_pCCNodeLoaderListener->onNodeLoaded(node, loader);
    }
    return node;
}

// ---- Lists for script-controlled files ----

void CCBReader::addOwnerOutletName(std::string name)
{
    m_OwnerOutletNames.push_back(name);
}

void CCBReader::addOwnerOutletNode(CCNode* node)
{
    if (node != NULL)
        m_pOwnerOutletNodes->addObject(node);
}

void CCBReader::addOwnerCallbackName(std::string name)
{
    m_OwnerCallbackNames.push_back(name);
}

void CCBReader::addOwnerCallbackNode(CCNode* node)
{
    m_pOwnerCallbackNodes->addObject(node);
}

void CCBReader::addOwnerCallbackControlEvents(unsigned int type)
{
    // Stored as a signed number with the same bits, so a reader of the list must cast it back to
    // unsigned.
    m_pOwnerCallbackControlEvents->addObject(CCInteger::create(static_cast<int>(type)));
}

void CCBReader::addDocumentCallbackName(std::string name)
{
    // Document-level entries are kept by the manager, not the reader, so they remain available
    // after the reader is gone.
    m_pAnimationManager->addDocumentCallbackName(name);
}

void CCBReader::addDocumentCallbackNode(CCNode* node)
{
    m_pAnimationManager->addDocumentCallbackNode(node);
}

void CCBReader::addDocumentCallbackControlEvents(unsigned int eventType)
{
    m_pAnimationManager->addDocumentCallbackControlEvents(eventType);
}

static CCArray* stringCopies(const std::vector<std::string>& names)
{
    // Builds a new autoreleased array on each call, so changes a caller makes to it do not reach
    // the reader's own list.
    CCArray* array = CCArray::createWithCapacity(static_cast<unsigned int>(names.size()));
    for (const std::string& name : names)
        array->addObject(CCString::create(name));
    return array;
}

CCArray* CCBReader::getOwnerOutletNames()
{
    return stringCopies(m_OwnerOutletNames);
}

CCArray* CCBReader::getOwnerCallbackNames()
{
    return stringCopies(m_OwnerCallbackNames);
}

} // namespace extension
} // namespace fennec
