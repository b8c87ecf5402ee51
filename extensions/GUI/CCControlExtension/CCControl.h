// The common base of the touch controls: the enabled, selected and highlighted state, the
// control events sent to native targets (invocations) and to script handlers, and the
// touch helpers every control uses.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROL_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROL_H

#include <map>

#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "extensions/GUI/CCControlExtension/CCInvocation.h"
#include "extensions/GUI/CCControlExtension/CCControlUtils.h"

NS_FN_EXT_BEGIN

enum
{
    // Each event is one bit, so several can be joined with | in one registration or send. A new
    // event needs the next free bit and a higher kControlEventTotalNumber, or the loops would skip
    // it.
    CCControlEventTouchDown = 1 << 0,
    CCControlEventTouchDragInside = 1 << 1,
    CCControlEventTouchDragOutside = 1 << 2,
    CCControlEventTouchDragEnter = 1 << 3,
    CCControlEventTouchDragExit = 1 << 4,
    CCControlEventTouchUpInside = 1 << 5,
    CCControlEventTouchUpOutside = 1 << 6,
    CCControlEventTouchCancel = 1 << 7,
    CCControlEventValueChanged = 1 << 8,
};

typedef unsigned int CCControlState;

enum
{
    // CCControlButton uses these values as table keys and compares them with ==. A joined value
    // such as Highlighted | Selected, 2 + 8 = 10, is therefore a key of its own and does not stand
    // for both states.
    CCControlStateNormal = 1 << 0,
    CCControlStateHighlighted = 1 << 1,
    CCControlStateDisabled = 1 << 2,
    CCControlStateSelected = 1 << 3,
};

// The nine event bits are the whole set.
const int kControlEventTotalNumber = 9;

// Subclasses redraw in needsLayout and report touches through sendActionsForControlEvents. The
// control owns its dispatch table.
class CCControl : public fennec::CCNode
{
public:
    static CCControl* create();
    CCControl();
    virtual ~CCControl();

    virtual bool init() override;
    virtual void onEnter() override;
    virtual void onExit() override;

    virtual CCControlState getState() const { return m_eState; }
    virtual void setEnabled(bool bEnabled);
    virtual bool isEnabled();
    virtual void setSelected(bool bSelected);
    virtual bool isSelected();
    virtual void setHighlighted(bool bHighlighted);
    virtual bool isHighlighted();
    bool hasVisibleParents();
    virtual void needsLayout();

    virtual void sendActionsForControlEvents(CCControlEvent controlEvents);
    // Takes a mask and makes one registration per event bit set in it.
    virtual void addTargetWithActionForControlEvents(fennec::CCObject* target, SEL_CCControlHandler action,
                                                     CCControlEvent controlEvents);
    // Takes a mask as well; a NULL target or action works as a wildcard.
    virtual void removeTargetWithActionForControlEvents(fennec::CCObject* target, SEL_CCControlHandler action,
                                                        CCControlEvent controlEvents);
    virtual fennec::CCPoint getTouchLocation(fennec::CCTouch* touch);
    virtual bool isTouchInside(fennec::CCTouch* touch);

    // Script handlers, stored under the exact event value given; the ids are not retained.
    void addHandleOfControlEvent(int nFunID, CCControlEvent controlEvent);
    void removeHandleOfControlEvent(CCControlEvent controlEvent);

protected:
    CCInvocation* invocationWithTargetAndActionForControlEvent(fennec::CCObject* target, SEL_CCControlHandler action,
                                                               CCControlEvent controlEvent);
    // The returned list is the live one held by the table, so changes to it change the
    // registrations.
    fennec::CCArray* dispatchListforControlEvent(CCControlEvent controlEvent);
    void addTargetWithActionForControlEvent(fennec::CCObject* target, SEL_CCControlHandler action,
                                            CCControlEvent controlEvent);
    void removeTargetWithActionForControlEvent(fennec::CCObject* target, SEL_CCControlHandler action,
                                               CCControlEvent controlEvent);
    int getHandleOfControlEvent(CCControlEvent controlEvent);

    // Holds one state value at a time and is stored apart from the three flags below, so setting a
    // flag does not by itself change it.
    CCControlState m_eState;
    bool m_bEnabled;
    bool m_bSelected;
    bool m_bHighlighted;
    // Event bit to CCArray of CCInvocation; NULL until init.
    fennec::CCDictionary* m_pDispatchTable;
    // Event value to script handler id, at most one for each event.
    std::map<int, int> m_mapHandleOfControlEvent;
};

NS_FN_EXT_END

#endif
