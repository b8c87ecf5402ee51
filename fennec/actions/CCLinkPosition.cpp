// The link-position action.
#include "actions/CCLinkPosition.h"

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"

// Copies the followed node's position to the target on each step and is done once that node stops
// running. The action holds a reference to the followed node, so step and isDone can still read it
// after it has left its parent.
NS_FN_BEGIN

CCLinkPosition::CCLinkPosition()
: m_pobFollowedNode(NULL)
{
}

CCLinkPosition::~CCLinkPosition()
{
    CC_SAFE_RELEASE(m_pobFollowedNode);
}

CCLinkPosition* CCLinkPosition::create(CCNode* pFollowedNode)
{
    CCAssert(pFollowedNode != __null, "CCLinkPosition::create: the followed node must not be nil");
    CCLinkPosition* pRet = new CCLinkPosition();
    pRet->autorelease();
    return pRet->initWithTarget(pFollowedNode) ? pRet : NULL;
}

bool CCLinkPosition::initWithTarget(CCNode* pFollowedNode)
{
    CCAssert(pFollowedNode != __null, "");
    pFollowedNode->retain();
    // Released after the retain, so that passing the node already held can't free it.
    CC_SAFE_RELEASE(m_pobFollowedNode);
    m_pobFollowedNode = pFollowedNode;
    return true;
}

CCObject* CCLinkPosition::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCLinkPosition> copy(pZone);
    CCAction::copyWithZone(copy.zone());
    copy->initWithTarget(m_pobFollowedNode);
    return copy.get();
}

void CCLinkPosition::step(float dt)
{
    CC_UNUSED_PARAM(dt);
    // Positions are relative to the parent: the two nodes coincide on screen when their parents
    // share a coordinate space.
    m_pTarget->setPosition(m_pobFollowedNode->getPosition());
}

bool CCLinkPosition::isDone()
{
    return !m_pobFollowedNode->isRunning();
}

void CCLinkPosition::stop()
{
    m_pTarget = NULL;
    CCAction::stop();
}

NS_FN_END
