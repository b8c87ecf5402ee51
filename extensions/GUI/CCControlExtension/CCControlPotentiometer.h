// A rotary knob: a track, a progress timer filled in proportion to the value and a thumb
// that turns with it; one full turn of a touch around the centre spans the whole range.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROLPOTENTIOMETER_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROLPOTENTIOMETER_H

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "misc_nodes/CCProgressTimer.h"
#include "sprite_nodes/CCSprite.h"

// Declares a control that maps a value between two limits to an angle. The value can be set
// directly or turned by touch, and both ways end in setValue, so targets get the same event for
// either. The touch overrides translate events into the three protected potentiometer methods,
// which do the work with a plain point.
NS_FN_EXT_BEGIN

class CCControlPotentiometer : public CCControl
{
public:
    CCControlPotentiometer();
    virtual ~CCControlPotentiometer();

    static CCControlPotentiometer* create(const char* backgroundFile, const char* progressFile,
                                          const char* thumbFile);
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(fennec::CCSprite* trackSprite,
                                                       fennec::CCProgressTimer* progressTimer,
                                                       fennec::CCSprite* thumbSprite);

    // Needs an initialised knob, as it updates the timer and thumb at once.
    void setValue(float value);
    float getValue() { return m_fValue; }
    // Changing either limit also moves the value and sends an event, and may shift the other limit
    // to keep the range from turning over.
    void setMinimumValue(float minimumValue);
    float getMinimumValue() { return m_fMinimumValue; }
    void setMaximumValue(float maximumValue);
    float getMaximumValue() { return m_fMaximumValue; }
    virtual void setEnabled(bool enabled) override;
    virtual bool isTouchInside(fennec::CCTouch* touch) override;

    virtual fennec::CCSprite* getThumbSprite() { return m_pThumbSprite; }
    // Replaces the reference only; adding the sprite as a child and placing it over the timer are
    // done by the initialiser.
    virtual void setThumbSprite(fennec::CCSprite* sprite);
    virtual fennec::CCProgressTimer* getProgressTimer() { return m_pProgressTimer; }
    virtual void setProgressTimer(fennec::CCProgressTimer* timer);
    virtual fennec::CCPoint getPreviousLocation() { return m_obPreviousLocation; }
    // Changes the point from which the next move measures its angle, and so how far that move
    // turns the knob.
    virtual void setPreviousLocation(fennec::CCPoint point) { m_obPreviousLocation = point; }

    virtual bool ccTouchBegan(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;

    float distanceBetweenPointAndPoint(fennec::CCPoint point1, fennec::CCPoint point2);
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(fennec::CCPoint beginLineA,
                                                                            fennec::CCPoint endLineA,
                                                                            fennec::CCPoint beginLineB,
                                                                            fennec::CCPoint endLineB);

protected:
    void potentiometerBegan(fennec::CCPoint location);
    void potentiometerMoved(fennec::CCPoint location);
    void potentiometerEnded(fennec::CCPoint location);

    fennec::CCSprite* m_pThumbSprite;
    // Its position is the centre of rotation for touches.
    fennec::CCProgressTimer* m_pProgressTimer;
    fennec::CCPoint m_obPreviousLocation;
    // Kept between the two limits by setValue, so do not assign it elsewhere without clamping.
    float m_fValue;
    float m_fMinimumValue;
    float m_fMaximumValue;
};

NS_FN_EXT_END

#endif
