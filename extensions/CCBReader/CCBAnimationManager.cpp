#include "CCBAnimationManager.h"

#include <cstring>

#include "CCBRetainedSlot.h"
#include "CCBSequence.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"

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
    for (CCObject* owned : {static_cast<CCObject*>(m_pKeyframeCallbacks), static_cast<CCObject*>(m_pNodeSequences),
                            static_cast<CCObject*>(m_pBaseValues), static_cast<CCObject*>(m_pDocumentOutletNames),
                            static_cast<CCObject*>(m_pDocumentOutletNodes), static_cast<CCObject*>(m_pDocumentCallbackNames),
                            static_cast<CCObject*>(m_pDocumentCallbackNodes),
                            static_cast<CCObject*>(m_pDocumentCallbackControlEvents)})
        if (owned != NULL)
            owned->release();
}

static CCArray* newArray()
{
    CCArray* array = new CCArray();
    array->init();
    return array;
}

bool CCBAnimationManager::init()
{
    if (m_pSequences == NULL)
    {
        m_pSequences = new CCArray();
        m_pSequences->init();
    }
    for (CCArray** array : {&m_pKeyframeCallbacks, &m_pDocumentOutletNames, &m_pDocumentOutletNodes,
                            &m_pDocumentCallbackNames, &m_pDocumentCallbackNodes, &m_pDocumentCallbackControlEvents})
        if (*array == NULL)
            *array = newArray();
    if (m_pNodeSequences == NULL)
        m_pNodeSequences = new CCDictionary();
    if (m_pBaseValues == NULL)
        m_pBaseValues = new CCDictionary();
    return true;
}

CCSize CCBAnimationManager::getContainerSize(CCNode* pNode) const
{
    return pNode != NULL ? pNode->getContentSize() : m_rootContainerSize;
}

void CCBAnimationManager::addNode(CCNode* pNode, CCDictionary* pSeq)
{
    m_pNodeSequences->setObject(pSeq, reinterpret_cast<intptr_t>(pNode));
}

void CCBAnimationManager::setBaseValue(CCObject* pValue, CCNode* pNode, const char* pPropName)
{
    CCDictionary* props = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(reinterpret_cast<intptr_t>(pNode)));
    if (props == NULL)
    {
        props = CCDictionary::create();
        m_pBaseValues->setObject(props, reinterpret_cast<intptr_t>(pNode));
    }
    props->setObject(pValue, pPropName);
}

CCObject* CCBAnimationManager::getBaseValue(CCNode* pNode, const char* pPropName)
{
    CCDictionary* props = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(reinterpret_cast<intptr_t>(pNode)));
    return props != NULL ? props->objectForKey(pPropName) : NULL;
}

void CCBAnimationManager::moveAnimationsFromNode(CCNode* fromNode, CCNode* toNode)
{
    for (CCDictionary* dict : {m_pBaseValues, m_pNodeSequences})
    {
        CCObject* entry = dict->objectForKey(reinterpret_cast<intptr_t>(fromNode));
        if (entry == NULL)
            continue;
        dict->setObject(entry, reinterpret_cast<intptr_t>(toNode));
        dict->removeObjectForKey(reinterpret_cast<intptr_t>(fromNode));
    }
}

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int, float)
{
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* pName)
{
    runAnimationsForSequenceIdTweenDuration(getSequenceId(pName), 0.0f);
}

void CCBAnimationManager::addDocumentOutletName(std::string name)
{
    m_pDocumentOutletNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentOutletNode(CCNode* node)
{
    m_pDocumentOutletNodes->addObject(node);
}

void CCBAnimationManager::addDocumentCallbackName(std::string name)
{
    m_pDocumentCallbackNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentCallbackNode(CCNode* node)
{
    m_pDocumentCallbackNodes->addObject(node);
}

void CCBAnimationManager::addDocumentCallbackControlEvents(unsigned int eventType)
{
    m_pDocumentCallbackControlEvents->addObject(CCInteger::create(static_cast<int>(eventType)));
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
