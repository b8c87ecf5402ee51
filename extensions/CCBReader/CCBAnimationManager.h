// Plays the named timelines of one scene file. The reader hands over the sequences, per
// animated node the keyframed properties of each sequence and the base values its
// properties return to, and the document-level outlet and callback names; running a
// sequence turns those into actions on the nodes. All timing is carried by actions on
// the nodes and on the document root: the manager has no per-frame work of its own.
//
// The animated nodes are retained, so a node a script removed from the document can still
// be stopped and restarted by the next run. The document root is the exception: it holds
// the manager as its user object, and holding it back would keep both alive for ever.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBANIMATIONMANAGER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBANIMATIONMANAGER_H

#include <set>
#include <string>
#include <vector>

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace fennec {

class CCActionInterval;
class CCCallFunc;
class CCNode;

namespace extension {

class CCBKeyframe;
class CCBSequence;
class CCBSequenceProperty;

class CCBAnimationManagerDelegate
{
public:
    virtual ~CCBAnimationManagerDelegate() {}
    virtual void completedAnimationSequenceNamed(const char* name) = 0;
};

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
    // The id of the first sequence of that name (case-sensitive), -1 when none.
    int getSequenceId(const char* pSequenceName) const;

    int getAutoPlaySequenceId() const { return m_nAutoPlaySequenceId; }
    void setAutoPlaySequenceId(int nId) { m_nAutoPlaySequenceId = nId; }
    CCNode* getRootNode() const { return m_pRootNode; }
    void setRootNode(CCNode* pRootNode);
    const CCSize& getRootContainerSize() const { return m_rootContainerSize; }
    void setRootContainerSize(const CCSize& size) { m_rootContainerSize = size; }
    // The node's content size; the root container size for NULL (the root's parent).
    CCSize getContainerSize(CCNode* pNode) const;
    CCObject* getOwner() const { return m_pOwner; }
    void setOwner(CCObject* pOwner) { m_pOwner = pOwner; }
    bool isJSControlled() const { return m_bJSControlled; }
    void setJSControlled(bool controlled) { m_bJSControlled = controlled; }

    CCBAnimationManagerDelegate* getDelegate() const { return m_pDelegate; }
    // A delegate that is also an engine object is retained while it is the delegate.
    void setDelegate(CCBAnimationManagerDelegate* pDelegate);

    // sequences: sequence id -> (property name -> CCBSequenceProperty).
    void addNode(CCNode* pNode, CCDictionary* pSequences);
    void setBaseValue(CCObject* pValue, CCNode* pNode, const char* pPropName);
    CCObject* getBaseValue(CCNode* pNode, const char* pPropName);
    // A placeholder hands its recorded timelines and base values to the node it stands for.
    void moveAnimationsFromNode(CCNode* pFromNode, CCNode* pToNode);

    void runAnimationsForSequenceNamed(const char* pName);
    void runAnimationsForSequenceNamedTweenDuration(const char* pName, float fTweenDuration);
    // Stops what the animated nodes and the root were doing, then plays the sequence; its
    // completion is reported (tween + duration) seconds later.
    void runAnimationsForSequenceIdTweenDuration(int nSeqId, float fTweenDuration);
    // NULL when no sequence runs.
    const char* getRunningSequenceName() const;
    std::string getLastCompletedSequenceName() const { return m_lastCompletedSequenceName; }

    std::string getDocumentControllerName() const { return m_documentControllerName; }
    void setDocumentControllerName(const std::string& name) { m_documentControllerName = name; }
    void addDocumentOutletName(std::string name);
    void addDocumentOutletNode(CCNode* pNode);
    void addDocumentCallbackName(std::string name);
    void addDocumentCallbackNode(CCNode* pNode);
    void addDocumentCallbackControlEvents(unsigned int eventType);
    CCArray* getDocumentOutletNames() const { return m_pDocumentOutletNames; }
    // A new autoreleased array of the listed nodes, in the order they were added.
    CCArray* getDocumentOutletNodes() const { return arrayOf(m_documentOutletNodes); }
    CCArray* getDocumentCallbackNames() const { return m_pDocumentCallbackNames; }
    CCArray* getDocumentCallbackNodes() const { return arrayOf(m_documentCallbackNodes); }
    CCArray* getDocumentCallbackControlEvents() const { return m_pDocumentCallbackControlEvents; }
    // "%d:%s" (target type, name) of every callback keyframe of a script-controlled file.
    CCArray* getKeyframeCallbacks() const { return m_pKeyframeCallbacks; }

    // The action a callback keyframe of a script-controlled file runs; the key is
    // "%d:%s" of its target type and callback name.
    void setCallFunc(CCCallFunc* pCallFunc, const std::string& key);
    void setCallFuncForLuaCallbackNamed(CCCallFunc* pCallFunc, const std::string& key) { setCallFunc(pCallFunc, key); }

    void setAnimatedProperty(const char* pPropName, CCNode* pNode, CCObject* pValue, float fTweenDuration);
    void setFirstFrame(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration);
    void runAction(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration);
    // The action of one keyframe interval (k0 NULL: from now), NULL for a property the
    // timelines cannot animate or a value of the wrong kind.
    CCActionInterval* getAction(CCBKeyframe* pKeyframe0, CCBKeyframe* pKeyframe1, const char* pPropName,
                                CCNode* pNode);
    CCActionInterval* getEaseAction(CCActionInterval* pAction, int nEasingType, float fEasingOpt);
    CCObject* actionForCallbackChannel(CCBSequenceProperty* pChannel);
    CCObject* actionForSoundChannel(CCBSequenceProperty* pChannel);
    void sequenceCompleted();
    void debug() {}

private:
    // The type element of the node's base value for a position or scale (0 when none).
    int baseValueType(CCNode* pNode, const char* pPropName);
    // Delays for the gaps between keyframes, each keyframe's action after its delay.
    CCObject* actionForChannel(CCBSequenceProperty* pChannel, CCObject* (CCBAnimationManager::*keyframeAction)(CCArray*));
    CCObject* callbackKeyframeAction(CCArray* pValue);
    CCObject* soundKeyframeAction(CCArray* pValue);
    // Keeps an animated node alive while it is recorded (never the root).
    void holdNode(CCNode* pNode);
    void letGoOfNode(CCNode* pNode);

    // A node a document outlet or callback names. The root holds this manager as its user
    // object, so an entry for the root holds no reference: the two would keep each other
    // alive for ever. Every other entry holds one.
    struct DocumentNode
    {
        CCNode* node;
        bool held;
    };
    void addDocumentNode(std::vector<DocumentNode>& list, CCNode* pNode);
    // Entries for the new root let go of it; entries for the old one take hold of it.
    void moveDocumentNodeHolds(CCNode* previousRoot, CCNode* newRoot);
    static CCArray* arrayOf(const std::vector<DocumentNode>& list);

    CCArray* m_pSequences = NULL;
    CCDictionary* m_pNodeSequences = NULL;
    CCDictionary* m_pBaseValues = NULL;
    int m_nAutoPlaySequenceId = 0;
    CCNode* m_pRootNode = NULL;
    CCSize m_rootContainerSize;
    CCBAnimationManagerDelegate* m_pDelegate = NULL;
    CCBSequence* m_pRunningSequence = NULL;
    CCArray* m_pDocumentOutletNames = NULL;
    CCArray* m_pDocumentCallbackNames = NULL;
    std::vector<DocumentNode> m_documentOutletNodes;
    std::vector<DocumentNode> m_documentCallbackNodes;
    CCArray* m_pDocumentCallbackControlEvents = NULL;
    CCArray* m_pKeyframeCallbacks = NULL;
    CCDictionary* m_pKeyframeCallFuncs = NULL;
    std::string m_documentControllerName;
    std::string m_lastCompletedSequenceName;
    bool m_bJSControlled = false;
    CCObject* m_pOwner = NULL;
    std::set<CCNode*> m_heldNodes;
};

} // namespace extension
} // namespace fennec

#endif
