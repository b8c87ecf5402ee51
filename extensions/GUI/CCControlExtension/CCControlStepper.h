// A minus/plus pair that lowers or raises a value by a step, once on release and repeatedly
// while held; the value stays in its range or wraps from one end to the other.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROLSTEPPER_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROLSTEPPER_H

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSprite.h"

NS_FN_EXT_BEGIN

typedef enum
{
    kCCControlStepperPartMinus,
    kCCControlStepperPartPlus,
    // No side is pressed: the finger is outside, or the value is already at the end on the touched
    // side. Ticks then change nothing.
    kCCControlStepperPartNone,
} CCControlStepperPart;

class CCControlStepper : public CCControl
{
public:
    CCControlStepper();
    virtual ~CCControlStepper();

    // Returns an autoreleased stepper with a range of 0 to 100, a value of 0 and a step of 1, or
    // NULL when init fails. Neither sprite may be NULL.
    static CCControlStepper* create(fennec::CCSprite* minusSprite, fennec::CCSprite* plusSprite);
    bool initWithMinusSpriteAndPlusSprite(fennec::CCSprite* minusSprite, fennec::CCSprite* plusSprite);

    // Sets the value again as well, which sends the value-changed event.
    virtual void setWraps(bool wraps);
    // Must be below the current maximum; other values are refused and leave the range as it was.
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() { return m_dValue; }
    virtual void setStepValue(double stepValue);
    // Limits or wraps the value like setValue, but sends the event only if send is true.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() { return m_bContinuous; }
    virtual fennec::CCSprite* getMinusSprite() { return m_pMinusSprite; }
    virtual void setMinusSprite(fennec::CCSprite* sprite);
    virtual fennec::CCSprite* getPlusSprite() { return m_pPlusSprite; }
    virtual void setPlusSprite(fennec::CCSprite* sprite);
    virtual fennec::CCLabelTTF* getMinusLabel() { return m_pMinusLabel; }
    virtual void setMinusLabel(fennec::CCLabelTTF* label);
    virtual fennec::CCLabelTTF* getPlusLabel() { return m_pPlusLabel; }
    virtual void setPlusLabel(fennec::CCLabelTTF* label);

    // The repeat timer's tick.
    virtual void update(float dt) override;

    virtual bool ccTouchBegan(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;

protected:
    // Chooses the pressed part from a location in the stepper's own coordinates and tints the two
    // sprites to match.
    void updateLayoutUsingTouchLocation(fennec::CCPoint location);
    void startAutorepeat();
    void stopAutorepeat();

    fennec::CCSprite* m_pMinusSprite;
    fennec::CCSprite* m_pPlusSprite;
    fennec::CCLabelTTF* m_pMinusLabel;
    fennec::CCLabelTTF* m_pPlusLabel;
    double m_dValue;
    // When false, the steps of a hold are not reported; the event then comes with a release
    // inside.
    bool m_bContinuous;
    // Whether a touch starts the repeat timer; without it only the release steps.
    bool m_bAutorepeat;
    bool m_bWraps;
    double m_dMinimumValue;
    double m_dMaximumValue;
    double m_dStepValue;
    // Whether the finger was inside at the last touch event, so that ccTouchMoved can tell a
    // return from a plain move.
    bool m_bTouchInsideFlag;
    CCControlStepperPart m_eTouchedPart;
    // Number of the current tick, starting from -1 for each new hold; it decides when the repeat
    // speeds up.
    int m_nAutorepeatCount;
};

NS_FN_EXT_END

#endif
