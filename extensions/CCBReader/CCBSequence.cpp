/*
 * Keeps a private copy of a block of bytes, and the ownership chain of a timeline: a sequence
 * holds its channels, a channel its keyframe array, a keyframe its value, each link retained when
 * set and released in the destructor.
 */
#include "CCBSequence.h"

#include <cstring>

#include "CCBRetainedSlot.h"

namespace fennec {

// The caller keeps ownership of pBytes; m_nSize leaves out the spare byte.
CCData::CCData(const unsigned char* pBytes, unsigned long nSize) : m_nSize(nSize)
{
    // One byte more than asked so that an empty file still owns a buffer.
    m_pBytes = new unsigned char[nSize + 1];
    if (nSize > 0 && pBytes != NULL)
        memcpy(m_pBytes, pBytes, nSize);
}

CCData::~CCData()
{
    delete[] m_pBytes;
}

namespace extension {

CCBKeyframe::~CCBKeyframe()
{
    if (m_pValue != NULL)
        m_pValue->release();
}

void CCBKeyframe::setValue(CCObject* pValue)
{
    setRetained(m_pValue, pValue);
}

CCBSequenceProperty::CCBSequenceProperty()
{
    init();
}

CCBSequenceProperty::~CCBSequenceProperty()
{
    if (m_pKeyframes != NULL)
        m_pKeyframes->release();
}

bool CCBSequenceProperty::init()
{
    // The constructor already ran this, so a repeated call keeps the existing array and its
    // keyframes.
    if (m_pKeyframes == NULL)
    {
        m_pKeyframes = new CCArray();
        m_pKeyframes->init();
    }
    return true;
}

CCBSequence::~CCBSequence()
{
    if (m_pCallbackChannel != NULL)
        m_pCallbackChannel->release();
    if (m_pSoundChannel != NULL)
        m_pSoundChannel->release();
}

void CCBSequence::setCallbackChannel(CCBSequenceProperty* pChannel)
{
    setRetained(m_pCallbackChannel, pChannel);
}

void CCBSequence::setSoundChannel(CCBSequenceProperty* pChannel)
{
    setRetained(m_pSoundChannel, pChannel);
}

} // namespace extension
} // namespace fennec
