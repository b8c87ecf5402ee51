// Page turn: the page curls over a 3D grid, so the scene on top needs the depth of the grid.
#include "layers_scenes_transitions_nodes/CCTransitionPageTurn.h"

#include "CCDirector.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"

// Runs one page-curl grid action on whichever scene lies on top. Forwards, the outgoing scene is
// on top and curls away; backwards, the incoming scene is on top and uncurls into place. The flag
// stored at initialisation picks the draw order, the action and the scene that runs it, so all
// three must keep reading it the same way.
NS_FN_BEGIN

CCTransitionPageTurn::CCTransitionPageTurn() : m_bBack(false) {}

CCTransitionPageTurn::~CCTransitionPageTurn() {}

CCTransitionPageTurn* CCTransitionPageTurn::create(float t, CCScene* scene, bool backwards)
{
    return detail::createTransition<CCTransitionPageTurn>(t, scene, backwards);
}

bool CCTransitionPageTurn::initWithDuration(float t, CCScene* scene, bool backwards)
{
    m_bBack = backwards;
    return CCTransitionScene::initWithDuration(t, scene);
}

void CCTransitionPageTurn::sceneOrder()
{
    m_bIsInSceneOnTop = m_bBack;
}

CCSize CCTransitionPageTurn::gridSizeForWindow()
{
    const CCSize s = CCDirector::sharedDirector()->getWinSize();
    return s.width > s.height ? CCSizeMake(16, 12) : CCSizeMake(12, 16);
}

CCActionInterval* CCTransitionPageTurn::actionWithSize(const CCSize& vector)
{
    CCActionInterval* turn = CCPageTurn3D::create(m_fDuration, vector);
    // The backward turn is the same curl played from its end to its start, so both directions
    // share one grid size and duration.
    return m_bBack ? CCReverseTime::create(turn) : turn;
}

void CCTransitionPageTurn::onEnter()
{
    CCTransitionScene::onEnter();
    CCActionInterval* effect = actionWithSize(gridSizeForWindow());
    if (!m_bBack) {
        m_pOutScene->runAction(CCSequence::create(effect, detail::finishOf(this), CCStopGrid::create(), NULL));
    } else {
        // Hidden until CCShow, the first step of the sequence: the incoming scene is on top here
        // and would cover the outgoing one flat before the curl begins.
        m_pInScene->setVisible(false);
        m_pInScene->runAction(
            CCSequence::create(CCShow::create(), effect, detail::finishOf(this), CCStopGrid::create(), NULL));
    }
}

NS_FN_END
