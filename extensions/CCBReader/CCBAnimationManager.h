// The timelines of one scene file as the reader hands them over: the named sequences,
// the sequence to start after loading, and, for script-controlled files, the callback
// keyframes scripts may bind.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBANIMATIONMANAGER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBANIMATIONMANAGER_H

#include <string>

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace fennec {

class CCNode;

namespace extension {

class CCBSequence;

class CCBAnimationManager : public CCObject
{
public:
    CCBAnimationManager();
    ~CCBAnimationManager() override;
    virtual bool init();

    CCArray* getSequences() const { return m_pSequences; }
    void setSequences(CCArray* pSequences);
    // The sequence with this id, or NULL when the file names none.
    CCBSequence* getSequence(int nSequenceId) const;
    int getSequenceId(const char* pSequenceName) const;

    int getAutoPlaySequenceId() const { return m_nAutoPlaySequenceId; }
    void setAutoPlaySequenceId(int nId) { m_nAutoPlaySequenceId = nId; }
    const CCSize& getRootContainerSize() const { return m_rootContainerSize; }
    void setRootContainerSize(const CCSize& size) { m_rootContainerSize = size; }
    CCArray* getKeyframeCallbacks() const { return m_pKeyframeCallbacks; }
    bool isJSControlled() const { return m_bJSControlled; }
    void setJSControlled(bool controlled) { m_bJSControlled = controlled; }

    CCNode* getRootNode() const { return m_pRootNode; }
    void setRootNode(CCNode* pRootNode) { m_pRootNode = pRootNode; }
    CCObject* getOwner() const { return m_pOwner; }
    void setOwner(CCObject* pOwner) { m_pOwner = pOwner; }
    // The content size of the node, or the root container size for the root's parent (NULL).
    CCSize getContainerSize(CCNode* pNode) const;

    void addNode(CCNode* pNode, CCDictionary* pSeq);
    void setBaseValue(CCObject* pValue, CCNode* pNode, const char* pPropName);
    CCObject* getBaseValue(CCNode* pNode, const char* pPropName);
    void moveAnimationsFromNode(CCNode* fromNode, CCNode* toNode);
    void runAnimationsForSequenceIdTweenDuration(int nSeqId, float fTweenDuration);
    void runAnimationsForSequenceNamed(const char* pName);

    std::string getDocumentControllerName() const { return m_documentControllerName; }
    void setDocumentControllerName(const std::string& name) { m_documentControllerName = name; }
    void addDocumentOutletName(std::string name);
    void addDocumentOutletNode(CCNode* node);
    void addDocumentCallbackName(std::string name);
    void addDocumentCallbackNode(CCNode* node);
    void addDocumentCallbackControlEvents(unsigned int eventType);
    CCArray* getDocumentOutletNames() const { return m_pDocumentOutletNames; }
    CCArray* getDocumentOutletNodes() const { return m_pDocumentOutletNodes; }
    CCArray* getDocumentCallbackNames() const { return m_pDocumentCallbackNames; }
    CCArray* getDocumentCallbackNodes() const { return m_pDocumentCallbackNodes; }
    CCArray* getDocumentCallbackControlEvents() const { return m_pDocumentCallbackControlEvents; }

private:
    CCArray* m_pSequences = NULL;
    int m_nAutoPlaySequenceId = 0;
    CCSize m_rootContainerSize;
    CCArray* m_pKeyframeCallbacks = NULL;
    bool m_bJSControlled = false;
    CCNode* m_pRootNode = NULL;
    CCObject* m_pOwner = NULL;
    CCDictionary* m_pNodeSequences = NULL;
    CCDictionary* m_pBaseValues = NULL;
    CCArray* m_pDocumentOutletNames = NULL;
    CCArray* m_pDocumentOutletNodes = NULL;
    CCArray* m_pDocumentCallbackNames = NULL;
    CCArray* m_pDocumentCallbackNodes = NULL;
    CCArray* m_pDocumentCallbackControlEvents = NULL;
    std::string m_documentControllerName;
};

} // namespace extension
} // namespace fennec

#endif
