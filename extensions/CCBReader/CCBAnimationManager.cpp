#include "CCBAnimationManager.h"

#include <cstring>

#include "CCBRetainedSlot.h"
#include "CCBSequence.h"

namespace fennec {
namespace extension {

CCBAnimationManager::CCBAnimationManager()
{
    init();
}

CCBAnimationManager::~CCBAnimationManager()
{
    if (m_pSequences != NULL)
        m_pSequences->release();
    if (m_pKeyframeCallbacks != NULL)
        m_pKeyframeCallbacks->release();
}

bool CCBAnimationManager::init()
{
    if (m_pSequences == NULL)
    {
        m_pSequences = new CCArray();
        m_pSequences->init();
    }
    if (m_pKeyframeCallbacks == NULL)
    {
        m_pKeyframeCallbacks = new CCArray();
        m_pKeyframeCallbacks->init();
    }
    return true;
}

void CCBAnimationManager::setSequences(CCArray* pSequences)
{
    setRetained(m_pSequences, pSequences);
}

CCBSequence* CCBAnimationManager::getSequence(int nSequenceId) const
{
    if (m_pSequences == NULL)
        return NULL;
    for (unsigned int i = 0; i < m_pSequences->count(); ++i)
    {
        CCBSequence* seq = static_cast<CCBSequence*>(m_pSequences->objectAtIndex(i));
        if (seq->getSequenceId() == nSequenceId)
            return seq;
    }
    return NULL;
}

int CCBAnimationManager::getSequenceId(const char* pSequenceName) const
{
    if (m_pSequences == NULL || pSequenceName == NULL)
        return -1;
    for (unsigned int i = 0; i < m_pSequences->count(); ++i)
    {
        CCBSequence* seq = static_cast<CCBSequence*>(m_pSequences->objectAtIndex(i));
        if (strcmp(seq->getName(), pSequenceName) == 0)
            return seq->getSequenceId();
    }
    return -1;
}

} // namespace extension
} // namespace fennec
