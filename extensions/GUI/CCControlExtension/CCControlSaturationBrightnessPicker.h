// The saturation/brightness square of the colour picker: a dragger over three layers (the
// pure hue, a white overlay and a black shadow) drawn in a target node.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROLSATURATIONBRIGHTNESSPICKER_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROLSATURATIONBRIGHTNESSPICKER_H

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "sprite_nodes/CCSprite.h"

NS_FN_EXT_BEGIN

class CCControlSaturationBrightnessPicker : public CCControl
{
public:
    CCControlSaturationBrightnessPicker();
    virtual ~CCControlSaturationBrightnessPicker();

    // Returns an autoreleased picker, or NULL when the base init fails or one of the four sprites
    // is missing. The target must not be NULL, and pos is the lower left corner of the layers
    // within it.
    static CCControlSaturationBrightnessPicker* create(fennec::CCNode* target, fennec::CCPoint pos);
    virtual bool initWithTargetAndPos(fennec::CCNode* target, fennec::CCPoint pos);

    virtual float getSaturation() { return m_saturation; }
    virtual float getBrightness() { return m_brightness; }
    // The sprites live in the target node, which owns them.
    virtual fennec::CCSprite* getBackground() { return m_background; }
    virtual fennec::CCSprite* getOverlay() { return m_overlay; }
    virtual fennec::CCSprite* getShadow() { return m_shadow; }
    virtual fennec::CCSprite* getSlider() { return m_slider; }
    virtual fennec::CCPoint getStartPos() { return m_startPos; }
    // The square's offset from m_startPos and the length of its side, both set by init.
    int getBoxPos() const { return m_boxPos; }
    int getBoxSize() const { return m_boxSize; }

    // Tints the background with the hue alone; the dragger and the stored values stay as they are.
    virtual void updateWithHSV(HSV hsv);
    // Moves the dragger to the given saturation and brightness and ignores the hue. No event is
    // sent.
    virtual void updateDraggerWithHSV(HSV hsv);
    virtual void setEnabled(bool enabled) override;

    virtual bool ccTouchBegan(fennec::CCTouch* touch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;

protected:
    void updateSliderPosition(fennec::CCPoint sliderPosition);
    bool checkSliderPosition(fennec::CCPoint location);

    // Both are derived from the dragger's place in updateSliderPosition and stay 0 until its first
    // call.
    float m_saturation;
    float m_brightness;
    fennec::CCSprite* m_background;
    fennec::CCSprite* m_overlay;
    fennec::CCSprite* m_shadow;
    fennec::CCSprite* m_slider;
    fennec::CCPoint m_startPos;
    int m_boxPos;
    int m_boxSize;
};

NS_FN_EXT_END

#endif
