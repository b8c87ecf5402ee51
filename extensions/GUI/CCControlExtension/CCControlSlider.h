// A horizontal slider: a thumb moved along a track, with a progress sprite that fills the
// track up to the thumb. Touches may be held to a narrower allowed range than the values.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROLSLIDER_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROLSLIDER_H

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "sprite_nodes/CCSprite.h"

NS_FN_EXT_BEGIN

class CCControlSlider : public CCControl
{
public:
    CCControlSlider();
    virtual ~CCControlSlider();

    // Loads the three images and hands them to the overload below, which returns an autoreleased
    // slider, or NULL when init fails.
    static CCControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static CCControlSlider* create(fennec::CCSprite* backgroundSprite, fennec::CCSprite* pogressSprite,
                                   fennec::CCSprite* thumbSprite);

    virtual float getValue() { return m_value; }
    // Limits to the minimum and maximum but not to the allowed range, and sends the value-changed
    // event on each call.
    virtual void setValue(float val);
    virtual float getMinimumValue() { return m_minimumValue; }
    // Also resets the allowed minimum, moves the maximum up if the range would be empty, and sets
    // the value again, which sends the event.
    virtual void setMinimumValue(float val);
    virtual float getMaximumValue() { return m_maximumValue; }
    virtual void setMaximumValue(float val);
    virtual float getMinimumAllowedValue() { return m_minimumAllowedValue; }
    // Limits what touches can reach; values set from code are not held to it.
    virtual void setMinimumAllowedValue(float val);
    virtual float getMaximumAllowedValue() { return m_maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float val);
    virtual fennec::CCSprite* getThumbSprite() { return m_thumbSprite; }
    virtual void setThumbSprite(fennec::CCSprite* sprite);
    virtual fennec::CCSprite* getProgressSprite() { return m_progressSprite; }
    virtual void setProgressSprite(fennec::CCSprite* sprite);
    virtual fennec::CCSprite* getBackgroundSprite() { return m_backgroundSprite; }
    virtual void setBackgroundSprite(fennec::CCSprite* sprite);
    virtual bool initWithSprites(fennec::CCSprite* backgroundSprite, fennec::CCSprite* progressSprite,
                                 fennec::CCSprite* thumbSprite);

    virtual void setEnabled(bool enabled) override;
    virtual bool isTouchInside(fennec::CCTouch* touch) override;
    // The touch in the slider's own coordinates, with x held to the background's width.
    fennec::CCPoint locationFromTouch(fennec::CCTouch* touch);
    // Redraws the thumb and the progress sprite from m_value; does nothing until all three sprites
    // are set.
    virtual void needsLayout() override;

    virtual bool ccTouchBegan(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;

protected:
    void sliderBegan(fennec::CCPoint location);
    void sliderMoved(fennec::CCPoint location);
    void sliderEnded(fennec::CCPoint location);
    float valueForLocation(fennec::CCPoint location);

    // Kept within the minimum and maximum by setValue.
    float m_value;
    float m_minimumValue;
    float m_maximumValue;
    // Bounds for values that come from touches. They equal the full range until they are narrowed.
    float m_minimumAllowedValue;
    float m_maximumAllowedValue;
    // Retained by the setters and released in the destructor.
    fennec::CCSprite* m_thumbSprite;
    fennec::CCSprite* m_progressSprite;
    fennec::CCSprite* m_backgroundSprite;
};

NS_FN_EXT_END

#endif
