#include "CCBReader.h"

#include <cstring>

#include "CCBAnimationManager.h"
#include "CCBRetainedSlot.h"
#include "CCBSequence.h"
#include "CCBValue.h"
#include "ccMacros.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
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
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string CCBReader::lastPathComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CCBReader::deletePathExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

CCBReader::CCBReader()
{
    m_pAnimationManager = new CCBAnimationManager();
}

CCBReader::~CCBReader()
{
    if (m_pData != NULL)
        m_pData->release();
    if (m_pAnimationManager != NULL)
        m_pAnimationManager->release();
}

void CCBReader::setData(CCData* pData)
{
    setRetained(m_pData, pData);
    m_pBytes = pData != NULL ? pData->getBytes() : NULL;
    m_nSize = pData != NULL ? pData->getSize() : 0;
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
    m_rootPath = pRootPath;
}

bool CCBReader::fail(const char* why)
{
    if (!m_bFailed)
        CCLog("CCBReader: damaged scene file (%s at byte %d)", why, m_nCurrentByte);
    m_bFailed = true;
    return false;
}

bool CCBReader::hasBytes(unsigned long count)
{
    if (m_bFailed)
        return false;
    if (m_pBytes == NULL || m_nCurrentByte < 0 || static_cast<unsigned long>(m_nCurrentByte) > m_nSize ||
        count > m_nSize - static_cast<unsigned long>(m_nCurrentByte))
        return fail("data ends early");
    return true;
}

bool CCBReader::getBit()
{
    if (!hasBytes(1))
        return false;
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
    if (m_nCurrentBit != 0)
    {
        m_nCurrentBit = 0;
        m_nCurrentByte++;
    }
}

int CCBReader::readInt(bool pSigned)
{
    int numBits = 0;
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
    alignBits();

    if (pSigned)
    {
        // Zig-zag: odd values are the non-negative ones.
        if (current & 1)
            return static_cast<int>(static_cast<unsigned int>(current / 2));
        return static_cast<int>(0u - static_cast<unsigned int>(current / 2));
    }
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
    if (count < 0)
    {
        fail("negative count");
        return 0;
    }
    return count;
}

bool CCBReader::readHeader()
{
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
    if (version != kCCBVersion)
    {
        CCLog("WARNING! Incompatible ccbi file version (file: %d reader: %d)", version, kCCBVersion);
        return false;
    }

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
        std::string entry = readUTF8();
        if (!m_bFailed)
            m_stringCache.push_back(entry);
    }
    return !m_bFailed;
}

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
        if (m_bFailed)
            return NULL;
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
    CCArray* sequences = m_pAnimationManager->getSequences();
    int count = readCount();
    for (int i = 0; i < count && !m_bFailed; ++i)
    {
        CCBSequence* seq = new CCBSequence();
        seq->autorelease();
        seq->setDuration(readFloat());
        seq->setName(readCachedString().c_str());
        seq->setSequenceId(readInt(false));
        seq->setChainedSequenceId(readInt(true));
        if (!readCallbackKeyframesForSeq(seq) || !readSoundKeyframesForSeq(seq))
            return false;
        sequences->addObject(seq);
    }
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

CCBKeyframe* CCBReader::readKeyframe(int type)
{
    CCBKeyframe* keyframe = new CCBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(readFloat());

    int easingType = readInt(false);
    float easingOpt = 0.0f;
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
        if (m_bFailed)
            break;
        if (sheet.empty())
        {
            std::string path = m_rootPath + spriteFile;
            CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
            if (texture != NULL)
            {
                CCSize size = texture->getContentSize();
                value = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height));
            }
        }
        else
        {
            std::string sheetPath = m_rootPath + sheet;
            CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
            if (m_loadedSpriteSheets.find(sheetPath) == m_loadedSpriteSheets.end())
            {
                frames->addSpriteFramesWithFile(sheetPath.c_str());
                m_loadedSpriteSheets.insert(sheetPath);
            }
            value = frames->spriteFrameByName(spriteFile.c_str());
        }
        break;
    }
    default:
        break;
    }

    if (m_bFailed)
        return NULL;
    keyframe->setValue(value);
    return keyframe;
}

} // namespace extension
} // namespace fennec
