/*
 * Plays the timelines of a loaded document by turning keyframes into actions. For a sequence id,
 * the nodes with recorded timelines are stopped, put at their first keyframe and given one chain
 * of actions per property, while properties the sequence leaves alone go back to their base
 * values. The root node runs a delay as long as the sequence, then `sequenceCompleted` tells the
 * delegate and starts the chained sequence, if there is one. The tables are keyed by node address,
 * so the manager keeps those nodes alive itself, except the root, which it refers to without a
 * reference. The root has to be set before anything runs.
 */
#include "CCBAnimationManager.h"

#include <cstring>
#include <set>

#include "actions/CCActionEase.h"
#include "actions/CCActionAppearance.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTransform.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"

#include "CCBActions.h"
#include "CCBReader.h"
#include "CCBRelativePositioning.h"
#include "CCBRetainedSlot.h"
#include "CCBSequence.h"
#include "CCBValue.h"

namespace fennec {
namespace extension {

namespace {

// The caller owns the reference returned here: the array is not autoreleased, so it can go
// straight into a member that the destructor releases.
CCArray* newArray()
{
    CCArray* array = new CCArray();
    array->init();
    return array;
}

CCDictionary* newDictionary()
{
    return new CCDictionary();
}

// An integer key does not retain the node. `holdNode` is what keeps the address valid until
// `runAnimationsForSequenceIdTweenDuration` casts it back to a pointer.
intptr_t nodeKey(CCNode* pNode)
{
    return reinterpret_cast<intptr_t>(pNode);
}

// Keyframe values come from files: a value of the wrong kind for its property is refused
// here rather than read as something it is not.
CCBValue* scalarValue(CCObject* pValue)
{
    return dynamic_cast<CCBValue*>(pValue);
}

// The x and y of a pair value ([x, y] or [x, y, type]); false when it is no such pair.
bool pairValue(CCObject* pValue, float& x, float& y)
{
    CCArray* pair = dynamic_cast<CCArray*>(pValue);
    // A third element is accepted but not read here; `baseValueType` takes the type from the base
    // value instead. On failure x and y keep what the caller put in them.
    if (pair == NULL || pair->count() < 2)
        return false;
    CCBValue* vx = scalarValue(pair->objectAtIndex(0));
    CCBValue* vy = scalarValue(pair->objectAtIndex(1));
    if (vx == NULL || vy == NULL)
        return false;
    x = vx->getFloatValue();
    y = vy->getFloatValue();
    return true;
}

// Text i of a channel keyframe's value, "" when it has none.
const char* channelText(CCArray* pValue, unsigned int i)
{
    // The index is tested before the access, so a short or missing value gives "" instead of
    // reading past the end.
    CCString* text = pValue != NULL && i < pValue->count() ? dynamic_cast<CCString*>(pValue->objectAtIndex(i)) : NULL;
    return text != NULL ? text->getCString() : "";
}

float channelFloat(CCArray* pValue, unsigned int i)
{
    // Channel keyframes carry their numbers as text, so they are parsed here rather than read as a
    // CCBValue.
    return CCString(channelText(pValue, i)).floatValue();
}

} // namespace

CCBAnimationManager::CCBAnimationManager()
{
    init();
}

CCBAnimationManager::~CCBAnimationManager()
{
    CC_SAFE_RELEASE(m_pSequences);
    CC_SAFE_RELEASE(m_pNodeSequences);
    CC_SAFE_RELEASE(m_pBaseValues);
    CC_SAFE_RELEASE(m_pDocumentOutletNames);
    CC_SAFE_RELEASE(m_pDocumentCallbackNames);
    // Only entries marked as held took a reference. One that stands for the root did not, and
    // releasing it would take away a reference that belongs to somebody else.
    for (const std::vector<DocumentNode>* list : {&m_documentOutletNodes, &m_documentCallbackNodes})
        for (const DocumentNode& entry : *list)
            if (entry.held)
                entry.node->release();
    CC_SAFE_RELEASE(m_pDocumentCallbackControlEvents);
    CC_SAFE_RELEASE(m_pKeyframeCallbacks);
    CC_SAFE_RELEASE(m_pKeyframeCallFuncs);
    CC_SAFE_RELEASE(m_pRunningSequence);
    m_pRootNode = NULL;
    // A node removed from the document and then run again holds paused actions, which
    // would keep it in the action manager for ever.
    for (CCNode* node : m_heldNodes)
    {
        node->stopAllActions();
        node->release();
    }
    // Going through the setter gives back the reference that is held when the delegate is also a
    // CCObject.
    setDelegate(NULL);
}

bool CCBAnimationManager::init()
{
    // A second init (scripts may call it) keeps what was recorded.
    if (m_pSequences == NULL)
    {
        m_pSequences = newArray();
        m_pNodeSequences = newDictionary();
        m_pBaseValues = newDictionary();
        m_pDocumentOutletNames = newArray();
        m_pDocumentCallbackNames = newArray();
        m_pDocumentCallbackControlEvents = newArray();
        m_pKeyframeCallbacks = newArray();
        m_pKeyframeCallFuncs = newDictionary();
    }
    return true;
}

void CCBAnimationManager::setSequences(CCArray* pSequences)
{
    setRetained(m_pSequences, pSequences);
}

CCBSequence* CCBAnimationManager::getSequence(int nSequenceId) const
{
    // A linear search in which the first match wins; entries that are not sequences are passed
    // over.
    if (m_pSequences == NULL)
        return NULL;
    for (unsigned int i = 0; i < m_pSequences->count(); ++i)
    {
        CCBSequence* seq = dynamic_cast<CCBSequence*>(m_pSequences->objectAtIndex(i));
        if (seq != NULL && seq->getSequenceId() == nSequenceId)
            return seq;
    }
    return NULL;
}

int CCBAnimationManager::getSequenceId(const char* pSequenceName) const
{
    // -1 stands for "no such name". It is also the id that the run method asserts against, so a
    // misspelt name shows up there.
    if (m_pSequences == NULL || pSequenceName == NULL)
        return -1;
    for (unsigned int i = 0; i < m_pSequences->count(); ++i)
    {
        CCBSequence* seq = dynamic_cast<CCBSequence*>(m_pSequences->objectAtIndex(i));
        if (seq != NULL && strcmp(seq->getName(), pSequenceName) == 0)
            return seq->getSequenceId();
    }
    return -1;
}

CCSize CCBAnimationManager::getContainerSize(CCNode* pNode) const
{
    // A node without a parent, such as a root not yet added to a scene, is measured against the
    // container size set for the whole document.
    return pNode != NULL ? pNode->getContentSize() : m_rootContainerSize;
}

void CCBAnimationManager::setDelegate(CCBAnimationManagerDelegate* pDelegate)
{
    // The delegate interface is not a CCObject itself, so the cast finds out whether the object
    // behind it can be reference counted. One that cannot is stored as a plain pointer and has to
    // outlive its use here.
    CCObject* newObject = dynamic_cast<CCObject*>(pDelegate);
    CCObject* oldObject = dynamic_cast<CCObject*>(m_pDelegate);
    // Retaining before releasing lets the same delegate be set again without being destroyed in
    // between.
    CC_SAFE_RETAIN(newObject);
    CC_SAFE_RELEASE(oldObject);
    m_pDelegate = pDelegate;
}

void CCBAnimationManager::holdNode(CCNode* pNode)
{
    // The set makes sure that a node is retained once, however often it is passed in, so the
    // single release in `letGoOfNode` or the destructor balances it.
    if (pNode != m_pRootNode && m_heldNodes.insert(pNode).second)
        pNode->retain();
}

void CCBAnimationManager::letGoOfNode(CCNode* pNode)
{
    if (m_heldNodes.erase(pNode) > 0)
        pNode->release();
}

void CCBAnimationManager::setRootNode(CCNode* pRootNode)
{
    CCNode* previous = m_pRootNode;
    // The new root has to be stored before `holdNode` is called, because that method refuses the
    // current root and would otherwise skip the old one.
    m_pRootNode = pRootNode;
    // The old root becomes an ordinary node. If it has timelines its address stays in the table,
    // so from now on it needs a reference of its own.
    if (previous != NULL && m_pNodeSequences->objectForKey(nodeKey(previous)) != NULL)
        holdNode(previous);
    if (pRootNode != NULL)
        letGoOfNode(pRootNode);
    moveDocumentNodeHolds(previous, pRootNode);
}

void CCBAnimationManager::moveDocumentNodeHolds(CCNode* previousRoot, CCNode* newRoot)
{
    for (std::vector<DocumentNode>* list : {&m_documentOutletNodes, &m_documentCallbackNodes})
        for (DocumentNode& entry : *list)
        {
            const bool shouldHold = entry.node != newRoot;
            // Two kinds of entry change: those of the old root gain a reference and those of the
            // new root give theirs up. The others are already in the right state.
            if (shouldHold == entry.held || (shouldHold && entry.node != previousRoot))
                continue;
            entry.held = shouldHold;
            if (shouldHold)
                entry.node->retain();
            else
                entry.node->release();
        }
}

void CCBAnimationManager::addDocumentNode(std::vector<DocumentNode>& list, CCNode* pNode)
{
    if (pNode == NULL)
        return;
    // The flag is stored with the node because the root may change later; the destructor and
    // `moveDocumentNodeHolds` go by what was really retained, not by who is root at that time.
    const bool held = pNode != m_pRootNode;
    if (held)
        pNode->retain();
    list.push_back({pNode, held});
}

CCArray* CCBAnimationManager::arrayOf(const std::vector<DocumentNode>& list)
{
    // Builds a new autoreleased array on each call, so a caller that changes it does not disturb
    // the list or its holds.
    CCArray* array = CCArray::createWithCapacity(static_cast<unsigned int>(list.size()));
    for (const DocumentNode& entry : list)
        array->addObject(entry.node);
    return array;
}

void CCBAnimationManager::addNode(CCNode* pNode, CCDictionary* pSequences)
{
    if (pNode == NULL || pSequences == NULL)
        return;
    // Recording the same node again replaces its timelines but does not add a second hold.
    holdNode(pNode);
    m_pNodeSequences->setObject(pSequences, nodeKey(pNode));
}

void CCBAnimationManager::setBaseValue(CCObject* pValue, CCNode* pNode, const char* pPropName)
{
    if (pNode == NULL || pPropName == NULL || pValue == NULL)
        return;
    // Base values sit two levels deep: node address, then property name, then value. The inner
    // dictionary is made when the first value of a node arrives.
    CCDictionary* props = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(nodeKey(pNode)));
    if (props == NULL)
    {
        props = CCDictionary::create();
        m_pBaseValues->setObject(props, nodeKey(pNode));
    }
    props->setObject(pValue, pPropName);
}

CCObject* CCBAnimationManager::getBaseValue(CCNode* pNode, const char* pPropName)
{
    if (pPropName == NULL)
        return NULL;
    CCDictionary* props = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(nodeKey(pNode)));
    return props != NULL ? props->objectForKey(std::string(pPropName)) : NULL;
}

void CCBAnimationManager::moveAnimationsFromNode(CCNode* pFromNode, CCNode* pToNode)
{
    // Moving a node onto itself must stop here: the hold would already exist, and `letGoOfNode`
    // would then drop it while the table still lists the address.
    if (pFromNode == NULL || pToNode == NULL || pFromNode == pToNode)
        return;
    CCDictionary* const tables[] = {m_pBaseValues, m_pNodeSequences};
    for (CCDictionary* table : tables)
    {
        CCObject* recorded = table->objectForKey(nodeKey(pFromNode));
        if (recorded == NULL)
            continue;
        // This extra reference keeps the record alive between its removal under the old key and
        // its storage under the new one.
        recorded->retain();
        table->removeObjectForKey(nodeKey(pFromNode));
        table->setObject(recorded, nodeKey(pToNode));
        recorded->release();
        // Holds follow the timeline table alone, since its keys are the ones turned back into node
        // pointers. The base value table is just looked up by address.
        if (table == m_pNodeSequences)
        {
            holdNode(pToNode);
            letGoOfNode(pFromNode);
        }
    }
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* pName)
{
    // A tween time of 0 sets the first values at once instead of moving towards them.
    runAnimationsForSequenceNamedTweenDuration(pName, 0);
}

void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* pName, float fTweenDuration)
{
    runAnimationsForSequenceIdTweenDuration(getSequenceId(pName), fTweenDuration);
}

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int nSeqId, float fTweenDuration)
{
    CCAssert(nSeqId != -1, "Sequence id couldn't be found");
    CCAssert(m_pRootNode != NULL, "The timelines need their document root before they run");

    // A chained or auto-play id comes from the file and may name nothing: play nothing
    // rather than time a sequence that is not there.
    CCBSequence* seq = getSequence(nSeqId);
    // This check comes before anything is stopped, so a sequence that is already playing carries
    // on undisturbed.
    if (seq == NULL)
    {
        CCLog("CCBAnimationManager: no sequence has the id %d, nothing is played", nSeqId);
        return;
    }

    // The root also carries the completion delay and the channel actions of the previous run.
    // Stopping them keeps an interrupted sequence from reporting its completion or firing
    // callbacks later.
    m_pRootNode->stopAllActions();

    // Collects, for one node at a time, the properties this sequence has a timeline for, so that
    // the base values leave them alone.
    std::set<std::string> animated;
    CCDictElement* nodeElement = NULL;
    CCDICT_FOREACH(m_pNodeSequences, nodeElement)
    {
        CCNode* node = reinterpret_cast<CCNode*>(nodeElement->getIntKey());
        // Nodes are stopped even if the new sequence does not animate them, or an old chain would
        // go on changing properties that are being reset below.
        node->stopAllActions();

        animated.clear();
        CCDictionary* seqs = static_cast<CCDictionary*>(nodeElement->getObject());
        // NULL when the node has no timelines in this sequence. Its property loop then does
        // nothing and all of its base values are applied.
        CCDictionary* props = dynamic_cast<CCDictionary*>(seqs->objectForKey(static_cast<intptr_t>(nSeqId)));
        CCDictElement* propElement = NULL;
        CCDICT_FOREACH(props, propElement)
        {
            CCBSequenceProperty* seqProp = dynamic_cast<CCBSequenceProperty*>(propElement->getObject());
            if (seqProp == NULL)
                continue;
            animated.insert(seqProp->getName());
            // Sets the starting value, or starts a tween towards it, before the chain is queued.
            // The chain's own delay waits for that tween to finish.
            setFirstFrame(node, seqProp, fTweenDuration);
            runAction(node, seqProp, fTweenDuration);
        }

        CCDictionary* baseValues = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(nodeElement->getIntKey()));
        CCDictElement* baseElement = NULL;
        CCDICT_FOREACH(baseValues, baseElement)
        {
            // Undoes what another sequence may have left behind: if it faded the node and this one
            // has no opacity timeline, the opacity goes back to its base value.
            if (animated.count(baseElement->getStrKey()) == 0 && baseElement->getObject() != NULL)
                setAnimatedProperty(baseElement->getStrKey(), node, baseElement->getObject(), fTweenDuration);
        }
    }

    // The completion has to be queued after the loop. A root with timelines of its own is stopped
    // in there, which would remove this action too. With a duration of 2 and a tween of 0.5 it
    // fires after 2.5 seconds.
    CCFiniteTimeAction* completion = CCSequence::createWithTwoActions(
        CCDelayTime::create(seq->getDuration() + fTweenDuration),
        CCCallFunc::create(this, callfunc_selector(CCBAnimationManager::sequenceCompleted)));
    m_pRootNode->runAction(completion);

    if (seq->getCallbackChannel() != NULL)
    {
        CCAction* callbacks = static_cast<CCAction*>(actionForCallbackChannel(seq->getCallbackChannel()));
        // Channel actions run on the root so that the next run's stop ends them together with the
        // completion.
        if (callbacks != NULL)
            m_pRootNode->runAction(callbacks);
    }
    if (seq->getSoundChannel() != NULL)
    {
        CCAction* sounds = static_cast<CCAction*>(actionForSoundChannel(seq->getSoundChannel()));
        if (sounds != NULL)
            m_pRootNode->runAction(sounds);
    }

    // Holds the sequence until `sequenceCompleted`, even if the sequence list is replaced while it
    // plays.
    setRetained(m_pRunningSequence, seq);
}

const char* CCBAnimationManager::getRunningSequenceName() const
{
    // NULL before the first run and again once a sequence has completed, including while the
    // delegate is being told about it.
    return m_pRunningSequence != NULL ? m_pRunningSequence->getName() : NULL;
}

void CCBAnimationManager::addDocumentOutletName(std::string name)
{
    m_pDocumentOutletNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentOutletNode(CCNode* pNode)
{
    addDocumentNode(m_documentOutletNodes, pNode);
}

void CCBAnimationManager::addDocumentCallbackName(std::string name)
{
    m_pDocumentCallbackNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentCallbackNode(CCNode* pNode)
{
    addDocumentNode(m_documentCallbackNodes, pNode);
}

void CCBAnimationManager::addDocumentCallbackControlEvents(unsigned int eventType)
{
    m_pDocumentCallbackControlEvents->addObject(CCInteger::create(static_cast<int>(eventType)));
}

void CCBAnimationManager::setCallFunc(CCCallFunc* pCallFunc, const std::string& key)
{
    // NULL unregisters the key. Keys have the form `callbackKeyframeAction` builds, target type,
    // colon and selector name, as in "1:onStep".
    if (pCallFunc == NULL)
        m_pKeyframeCallFuncs->removeObjectForKey(key);
    else
        m_pKeyframeCallFuncs->setObject(pCallFunc, key);
}

int CCBAnimationManager::baseValueType(CCNode* pNode, const char* pPropName)
{
    CCArray* base = dynamic_cast<CCArray*>(getBaseValue(pNode, pPropName));
    // The type is taken from the third element of the base value: [10, 20, 1] gives 1, while [10,
    // 20] or no base value gives 0. Keyframes therefore share the type of their property's base
    // value.
    CCBValue* type = base != NULL && base->count() > 2 ? scalarValue(base->objectAtIndex(2)) : NULL;
    return type != NULL ? type->getIntValue() : 0;
}

void CCBAnimationManager::setAnimatedProperty(const char* pPropName, CCNode* pNode, CCObject* pValue,
                                              float fTweenDuration)
{
    if (pPropName == NULL || pNode == NULL)
        return;

    // The tween is built as a segment that ends in a made-up keyframe. With no keyframe before it,
    // `getAction` counts from 0, so its duration is exactly the tween time. "visible" and
    // "displayFrame" cannot blend and switch when that time is over.
    if (fTweenDuration > 0)
    {
        CCBKeyframe* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setValue(pValue);
        keyframe->setTime(fTweenDuration);
        keyframe->setEasingType(kCCBKeyframeEasingLinear);
        CCActionInterval* tween = getAction(NULL, keyframe, pPropName, pNode);
        if (tween != NULL)
            pNode->runAction(tween);
        return;
    }

    const std::string name = pPropName;
    float x = 0;
    float y = 0;
    // NULL for pairs, colors and frames. The branches test the name and the kind of value
    // together, so a scalar property with the wrong kind of value falls through to the log at the
    // end.
    CCBValue* scalar = scalarValue(pValue);
    if (name == "position" && pairValue(pValue, x, y))
    {
        // Stored positions may be relative, so they are resolved against the parent's current
        // size, using the type from the base value.
        pNode->setPosition(getAbsolutePosition(ccp(x, y), baseValueType(pNode, pPropName),
                                               getContainerSize(pNode->getParent()), pPropName));
    }
    else if (name == "scale" && pairValue(pValue, x, y))
    {
        setRelativeScale(pNode, x, y, baseValueType(pNode, pPropName), pPropName);
    }
    else if (name == "skew" && pairValue(pValue, x, y))
    {
        pNode->setSkewX(x);
        pNode->setSkewY(y);
    }
    else if (name == "rotation" && scalar != NULL)
    {
        pNode->setRotation(scalar->getFloatValue());
    }
    else if (name == "rotationX" && scalar != NULL)
    {
        pNode->setRotationX(scalar->getFloatValue());
    }
    else if (name == "rotationY" && scalar != NULL)
    {
        pNode->setRotationY(scalar->getFloatValue());
    }
    else if (name == "opacity" && scalar != NULL)
    {
        pNode->setOpacity(scalar->getByteValue());
    }
    else if (name == "displayFrame")
    {
        CCSprite* sprite = dynamic_cast<CCSprite*>(pNode);
        // A missing frame or a node that is no sprite is passed over silently here, without the
        // log the other mismatches get.
        CCSpriteFrame* frame = dynamic_cast<CCSpriteFrame*>(pValue);
        if (sprite != NULL && frame != NULL)
            sprite->setDisplayFrame(frame);
    }
    else if (name == "color" && dynamic_cast<ccColor3BWapper*>(pValue) != NULL)
    {
        pNode->setColor(static_cast<ccColor3BWapper*>(pValue)->getColor());
    }
    else if (name == "visible" && scalar != NULL)
    {
        pNode->setVisible(scalar->getBoolValue());
    }
    else
    {
        CCLog("unsupported property name is %s", pPropName);
    }
}

void CCBAnimationManager::setFirstFrame(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration)
{
    CCArray* keyframes = pSeqProp->getKeyframes();
    if (keyframes->count() > 0)
    {
        // The first value applies from the start, whatever its time: with a first keyframe at 1
        // second, the node already shows that value during the second before it.
        CCBKeyframe* first = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
        setAnimatedProperty(pSeqProp->getName(), pNode, first->getValue(), fTweenDuration);
        return;
    }

    CCObject* baseValue = getBaseValue(pNode, pSeqProp->getName());
    if (baseValue == NULL)
    {
        // A damaged file can animate a property it gives no value at all.
        CCLog("No baseValue found for property %s; it is left as it is", pSeqProp->getName());
        return;
    }
    setAnimatedProperty(pSeqProp->getName(), pNode, baseValue, fTweenDuration);
}

CCActionInterval* CCBAnimationManager::getEaseAction(CCActionInterval* pAction, int nEasingType, float fEasingOpt)
{
    // The switches of "visible" and "displayFrame" are a delay then an instant: an ease
    // would only bend the delay.
    if (pAction == NULL || dynamic_cast<CCSequence*>(pAction) != NULL)
        return pAction;

    switch (nEasingType)
    {
    case kCCBKeyframeEasingInstant:
        // The inner action still takes up its full duration, so the segments after it keep their
        // times even though the value jumps at once.
        return CCBEaseInstant::create(pAction);
    case kCCBKeyframeEasingLinear:
        return pAction;
    case kCCBKeyframeEasingCubicIn:
        // The option is the rate of the power curve here and the period of the swing in the
        // elastic cases. Bounce and back take no option, so theirs is dropped.
        return CCEaseIn::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingCubicOut:
        return CCEaseOut::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingCubicInOut:
        return CCEaseInOut::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingElasticIn:
        return CCEaseElasticIn::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingElasticOut:
        return CCEaseElasticOut::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingElasticInOut:
        return CCEaseElasticInOut::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingBounceIn:
        return CCEaseBounceIn::create(pAction);
    case kCCBKeyframeEasingBounceOut:
        return CCEaseBounceOut::create(pAction);
    case kCCBKeyframeEasingBounceInOut:
        return CCEaseBounceInOut::create(pAction);
    case kCCBKeyframeEasingBackIn:
        return CCEaseBackIn::create(pAction);
    case kCCBKeyframeEasingBackOut:
        return CCEaseBackOut::create(pAction);
    case kCCBKeyframeEasingBackInOut:
        return CCEaseBackInOut::create(pAction);
    default:
        CCLog("CCBReader: Unkown easing type %d", nEasingType);
        // An easing type not listed falls back to linear, so the keyframe still takes effect.
        return pAction;
    }
}

CCActionInterval* CCBAnimationManager::getAction(CCBKeyframe* pKeyframe0, CCBKeyframe* pKeyframe1,
                                                 const char* pPropName, CCNode* pNode)
{
    if (pKeyframe1 == NULL || pPropName == NULL || pNode == NULL)
        return NULL;
    // A segment lasts from one keyframe to the next: times 0.5 and 2 give 1.5 seconds. Without a
    // first keyframe it counts from 0.
    const float duration = pKeyframe1->getTime() - (pKeyframe0 != NULL ? pKeyframe0->getTime() : 0.0f);
    const std::string name = pPropName;
    CCObject* value = pKeyframe1->getValue();
    CCBValue* scalar = scalarValue(value);
    float x = 0;
    float y = 0;

    if (name == "rotation" && scalar != NULL)
        return CCBRotateTo::create(duration, scalar->getFloatValue());
    if (name == "rotationX" && scalar != NULL)
        return CCBRotateXTo::create(duration, scalar->getFloatValue());
    if (name == "rotationY" && scalar != NULL)
        return CCBRotateYTo::create(duration, scalar->getFloatValue());
    if (name == "opacity" && scalar != NULL)
        return CCFadeTo::create(duration, scalar->getByteValue());
    if (name == "color" && dynamic_cast<ccColor3BWapper*>(value) != NULL)
    {
        const ccColor3B& c = static_cast<ccColor3BWapper*>(value)->getColor();
        return CCTintTo::create(duration, c.r, c.g, c.b);
    }
    if (name == "visible" && scalar != NULL)
    {
        CCFiniteTimeAction* change = scalar->getBoolValue() ? static_cast<CCFiniteTimeAction*>(CCShow::create())
                                                            : static_cast<CCFiniteTimeAction*>(CCHide::create());
        // The delay fills the segment and the switch comes at its end, at the time of the second
        // keyframe. The whole still lasts `duration`, which keeps the chain in step.
        return CCSequence::createWithTwoActions(CCDelayTime::create(duration), change);
    }
    if (name == "displayFrame")
    {
        // A value that is no sprite frame becomes NULL, which the action accepts and ignores; the
        // delay is still needed for the timing.
        return CCSequence::createWithTwoActions(CCDelayTime::create(duration),
                                                CCBSetSpriteFrame::create(dynamic_cast<CCSpriteFrame*>(value)));
    }
    if (name == "position" && pairValue(value, x, y))
    {
        // The target is worked out when the run starts. If the parent is resized while the action
        // plays, the destination does not follow.
        CCPoint target = getAbsolutePosition(ccp(x, y), baseValueType(pNode, pPropName),
                                             getContainerSize(pNode->getParent()), pPropName);
        return CCMoveTo::create(duration, target);
    }
    if (name == "scale" && pairValue(value, x, y))
    {
        // For this type the stored scale is multiplied by the resolution scale: 2 at a resolution
        // scale of 1.5 tweens to 3. Other types use the stored numbers as they are.
        if (baseValueType(pNode, pPropName) == kCCBScaleTypeMultiplyResolution)
        {
            const float resolutionScale = CCBReader::getResolutionScale();
            x *= resolutionScale;
            y *= resolutionScale;
        }
        return CCScaleTo::create(duration, x, y);
    }
    if (name == "skew" && pairValue(value, x, y))
        return CCSkewTo::create(duration, x, y);

    CCLog("CCBReader: Failed to create animation for property: %s", pPropName);
    return NULL;
}

void CCBAnimationManager::runAction(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration)
{
    CCArray* keyframes = pSeqProp->getKeyframes();
    const unsigned int count = keyframes->count();
    // A single keyframe is a constant, and `setFirstFrame` has already applied it.
    if (count < 2)
        return;

    CCArray* actions = CCArray::createWithCapacity(count);
    CCBKeyframe* first = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
    // Waits out both the tween to the first value and the time before the first keyframe: a tween
    // of 0.5 and a first keyframe at 1 give 1.5 seconds.
    const float delay = first->getTime() + fTweenDuration;
    if (delay > 0)
        actions->addObject(CCDelayTime::create(delay));

    // Makes one action per neighbouring pair: keyframes at 1, 2 and 4 give a segment of 1 second
    // and one of 2.
    for (unsigned int i = 0; i + 1 < count; ++i)
    {
        CCBKeyframe* k0 = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i));
        CCBKeyframe* k1 = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i + 1));
        CCActionInterval* action = getAction(k0, k1, pSeqProp->getName(), pNode);
        // The easing belongs to the keyframe a segment starts from, so the one stored with the
        // last keyframe is not used.
        if (action != NULL)
            actions->addObject(getEaseAction(action, k0->getEasingType(), k0->getEasingOpt()));
    }

    // Each property gets a sequence of its own, and those of one node run side by side.
    if (actions->count() > 0)
        pNode->runAction(CCSequence::create(actions));
}

CCObject* CCBAnimationManager::actionForChannel(CCBSequenceProperty* pChannel,
                                                CCObject* (CCBAnimationManager::*keyframeAction)(CCArray*))
{
    if (pChannel == NULL)
        return NULL;
    CCArray* keyframes = pChannel->getKeyframes();
    // Room for a delay and an action per keyframe.
    CCArray* actions = CCArray::createWithCapacity(keyframes->count() * 2);
    float lastTime = 0.0f;
    for (unsigned int i = 0; i < keyframes->count(); ++i)
    {
        CCBKeyframe* keyframe = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i));
        // Keyframe times are absolute, while actions in a sequence follow one another, so the
        // differences are what counts. Times 0.5, 0.5 and 2 give a delay of 0.5, no delay and a
        // delay of 1.5.
        const float gap = keyframe->getTime() - lastTime;
        lastTime = keyframe->getTime();
        if (gap > 0)
            actions->addObject(CCDelayTime::create(gap));
        // A keyframe that yields no action still leaves its delay in the list, so the ones after
        // it fire on time. A value that is no array arrives as NULL and reads as empty texts.
        CCObject* action = (this->*keyframeAction)(dynamic_cast<CCArray*>(keyframe->getValue()));
        if (action != NULL)
            actions->addObject(action);
    }
    return actions->count() > 0 ? CCSequence::create(actions) : NULL;
}

CCObject* CCBAnimationManager::callbackKeyframeAction(CCArray* pValue)
{
    const std::string selectorName = channelText(pValue, 0);
    const int targetType = CCString(channelText(pValue, 1)).intValue();

    // Under script control the callbacks come from those registered with `setCallFunc`; the
    // resolver of the target is not asked, and an unregistered one is skipped.
    if (m_bJSControlled)
    {
        char key[32];
        snprintf(key, sizeof key, "%d:", targetType);
        CCCallFunc* registered =
            dynamic_cast<CCCallFunc*>(m_pKeyframeCallFuncs->objectForKey(std::string(key) + selectorName));
        // A copy is queued because several keyframes, or a later run, may use the same registered
        // action, and a running action carries its own target. The autorelease balances the
        // reference that `copy` returns.
        return registered != NULL ? registered->copy()->autorelease() : NULL;
    }

    // Type 1 calls the root and type 2 the owner. Any other type, or a target that is not set,
    // gives no action.
    CCObject* target = NULL;
    if (targetType == 1)
        target = m_pRootNode;
    else if (targetType == 2)
        target = m_pOwner;
    if (target == NULL)
        return NULL;

    if (selectorName.empty())
    {
        CCLog("Unexpected empty selector.");
        return NULL;
    }
    CCBSelectorResolver* resolver = dynamic_cast<CCBSelectorResolver*>(target);
    // The name is resolved when the run starts, not when the keyframe is reached, so a handler the
    // target offers later is picked up by the next run.
    SEL_CallFuncN handler = resolver != NULL
                                ? resolver->onResolveCCBCCCallFuncSelector(target, selectorName.c_str())
                                : NULL;
    if (handler == NULL)
    {
        CCLog("Skipping selector '%s' since no CCBSelectorResolver is present.", selectorName.c_str());
        return NULL;
    }
    return CCCallFuncN::create(target, handler);
}

CCObject* CCBAnimationManager::soundKeyframeAction(CCArray* pValue)
{
    // The value is read as file, pitch, pan and gain, in that order.
    return CCBSoundEffect::actionWithSoundFile(channelText(pValue, 0), channelFloat(pValue, 1),
                                               channelFloat(pValue, 2), channelFloat(pValue, 3));
}

CCObject* CCBAnimationManager::actionForCallbackChannel(CCBSequenceProperty* pChannel)
{
    return actionForChannel(pChannel, &CCBAnimationManager::callbackKeyframeAction);
}

CCObject* CCBAnimationManager::actionForSoundChannel(CCBSequenceProperty* pChannel)
{
    return actionForChannel(pChannel, &CCBAnimationManager::soundKeyframeAction);
}

void CCBAnimationManager::sequenceCompleted()
{
    // Nothing is running, so there is no completion to report and no chain to follow.
    if (m_pRunningSequence == NULL)
        return;
    // The delegate may run another sequence or drop the last reference to this one.
    const std::string name = m_pRunningSequence->getName();
    const int chainedId = m_pRunningSequence->getChainedSequenceId();
    // The slot has to be empty before the delegate is called. Clearing it afterwards would drop
    // the sequence the delegate may just have started.
    CC_SAFE_RELEASE_NULL(m_pRunningSequence);

    if (m_lastCompletedSequenceName != name)
        m_lastCompletedSequenceName = name;

    // The delegate's call may drop the last reference to the manager (a script letting
    // go of its document); the chained run must still find it alive.
    retain();
    if (m_pDelegate != NULL)
        m_pDelegate->completedAnimationSequenceNamed(name.c_str());
    // -1 means no chained sequence. The chained run comes after the delegate's call and stops the
    // nodes again, so it replaces a sequence the delegate started, provided the id is found.
    if (chainedId != -1)
        runAnimationsForSequenceIdTweenDuration(chainedId, 0);
    // This may destroy the manager, so no member may be touched after it.
    release();
}

} // namespace extension
} // namespace fennec
