// A clipped window onto a larger container node: one finger drags the container, two zoom
// it; a released drag glides and springs back inside its limits. Nested views narrow the
// scissor rectangle of their parents and put it back after drawing.
#ifndef FENNEC_EXTENSIONS_GUI_CCSCROLLVIEW_H
#define FENNEC_EXTENSIONS_GUI_CCSCROLLVIEW_H

#include <map>

#include "actions/CCActionTween.h"
#include "cocoa/CCArray.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

NS_FN_EXT_BEGIN

typedef enum {
    kCCScrollViewDirectionNone = -1,
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical,
    kCCScrollViewDirectionBoth
} CCScrollViewDirection;

enum {
    kScrollViewScroll = 0,
    kScrollViewZoom,
};

class CCScrollView;

class CCScrollViewDelegate
{
public:
    virtual ~CCScrollViewDelegate() {}
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;
};

class CCScrollView : public fennec::CCLayer, public fennec::CCActionTweenDelegate
{
public:
    CCScrollView();
    virtual ~CCScrollView();

    virtual bool init() override;
    static CCScrollView* create(fennec::CCSize size, fennec::CCNode* container = NULL);
    static CCScrollView* create();
    bool initWithViewSize(fennec::CCSize size, fennec::CCNode* container = NULL);

    void setContentOffset(fennec::CCPoint offset, bool animated = false);
    fennec::CCPoint getContentOffset();
    void setContentOffsetInDuration(fennec::CCPoint offset, float dt);

    void setZoomScale(float s);
    void setZoomScale(float s, bool animated);
    float getZoomScale();
    // The zoom limits, both 1 after initialisation.
    void setMinScale(float s) { m_fMinScale = s; }
    void setMaxScale(float s) { m_fMaxScale = s; }
    void setZoomScaleInDuration(float s, float dt);

    fennec::CCPoint minContainerOffset();
    fennec::CCPoint maxContainerOffset();
    bool isNodeVisible(fennec::CCNode* node);
    void pause(fennec::CCObject* sender);
    void resume(fennec::CCObject* sender);

    bool isDragging() { return m_bDragging; }
    bool isTouchMoved() { return m_bTouchMoved; }
    bool isBounceable() { return m_bBounceable; }
    void setBounceable(bool bBounceable) { m_bBounceable = bBounceable; }

    fennec::CCSize getViewSize() { return m_tViewSize; }
    void setViewSize(fennec::CCSize size);

    fennec::CCNode* getContainer();
    void setContainer(fennec::CCNode* pContainer);

    CCScrollViewDirection getDirection() { return m_eDirection; }
    virtual void setDirection(CCScrollViewDirection eDirection) { m_eDirection = eDirection; }

    CCScrollViewDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCScrollViewDelegate* pDelegate) { m_pDelegate = pDelegate; }

    virtual bool ccTouchBegan(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;

    virtual void setContentSize(const fennec::CCSize& size) override;
    virtual const fennec::CCSize& getContentSize() const override;

    void updateInset();

    bool isClippingToBounds() { return m_bClippingToBounds; }
    void setClippingToBounds(bool bClippingToBounds) { m_bClippingToBounds = bClippingToBounds; }

    virtual void visit() override;
    virtual void addChild(fennec::CCNode* child, int zOrder, int tag) override;
    virtual void addChild(fennec::CCNode* child, int zOrder) override;
    virtual void addChild(fennec::CCNode* child) override;
    virtual void setTouchEnabled(bool e) override;
    virtual void registerWithTouchDispatcher() override;

    virtual void updateTweenAction(float value, const char* key) override;

    // Script handler ids per event number; the view owns them and releases them through
    // the script engine when they are dropped.
    void registerScriptHandler(int nFunID, int nScriptEventType);
    void unregisterScriptHandler(int nScriptEventType);
    int getScriptHandler(int nScriptEventType);

protected:
    // A view made with new and never initialised has no container: it draws nothing, ignores
    // touches, and the operations that need the container refuse it by name.
    bool isInitialised() const { return m_pContainer != NULL; }
    void checkInitialised(const char* function) const;
    void relocateContainer(bool animated);
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(fennec::CCNode* node);
    void beforeDraw();
    void afterDraw();
    fennec::CCRect getViewRect();
    void releaseHandler(int nFunID);

    CCScrollViewDelegate* m_pDelegate;
    CCScrollViewDirection m_eDirection;
    bool m_bDragging;
    // Retained as well as a child: a script that empties the view (removeAllChildren) leaves
    // the view a container to scroll, not a freed one.
    fennec::CCNode* m_pContainer;
    bool m_bTouchMoved;
    fennec::CCPoint m_fMaxInset;
    fennec::CCPoint m_fMinInset;
    fennec::CCPoint m_tScrollDistance;
    fennec::CCPoint m_tTouchPoint;
    float m_fTouchLength;
    fennec::CCArray* m_pTouches;
    fennec::CCSize m_tViewSize;
    float m_fMinScale;
    float m_fMaxScale;
    fennec::CCRect m_tParentScissorRect;
    bool m_bScissorRestored;
    bool m_bBounceable;
    bool m_bClippingToBounds;
    std::map<int, int> m_mapScriptHandler;
};

NS_FN_EXT_END

#endif
