// The hue ring of the colour picker: a dragger moved around a ring drawn in a target node.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROLHUEPICKER_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROLHUEPICKER_H

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "sprite_nodes/CCSprite.h"

// Declares a control that handles touches itself but draws through two sprites placed in another
// node. The hue is held both in degrees and as a fraction of a turn, and either setter updates
// both and moves the dragger. initWithTargetAndPos must succeed before a hue is set, because the
// setters read the background's box and move the slider without testing for NULL.
NS_FN_EXT_BEGIN

class CCControlHuePicker : public CCControl
{
public:
    CCControlHuePicker();
    virtual ~CCControlHuePicker();

    static CCControlHuePicker* create(fennec::CCNode* target, fennec::CCPoint pos);
    virtual bool initWithTargetAndPos(fennec::CCNode* target, fennec::CCPoint pos);

    virtual float getHue() { return m_hue; }
    virtual void setHue(float value);
    virtual float getHuePercentage() { return m_huePercentage; }
    virtual void setHuePercentage(float value);
    virtual fennec::CCSprite* getBackground() { return m_background; }
    virtual void setBackground(fennec::CCSprite* sprite);
    virtual fennec::CCSprite* getSlider() { return m_slider; }
    virtual void setSlider(fennec::CCSprite* sprite);
    virtual fennec::CCPoint getStartPos() { return m_startPos; }
    virtual void setEnabled(bool enabled) override;

    virtual bool ccTouchBegan(fennec::CCTouch* touch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;

protected:
    void updateSliderPosition(fennec::CCPoint location);
    // Returns whether the point lies on the ring, and if so has already applied it and sent the
    // event.
    bool checkSliderPosition(fennec::CCPoint location);

    float m_hue;
    float m_huePercentage;
    fennec::CCSprite* m_background;
    fennec::CCSprite* m_slider;
    // Bottom-left corner of the ring image, in the target's coordinates.
    fennec::CCPoint m_startPos;
};

NS_FN_EXT_END

#endif
