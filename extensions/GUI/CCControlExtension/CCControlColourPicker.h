// A colour chooser built from a hue ring and a saturation/brightness square drawn from one
// sprite sheet; it keeps the colour as HSV and shows it as its own node colour.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROLCOLOURPICKER_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROLCOLOURPICKER_H

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlHuePicker.h"
#include "extensions/GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"
#include "sprite_nodes/CCSprite.h"

NS_FN_EXT_BEGIN

class CCControlColourPicker : public CCControl
{
public:
    CCControlColourPicker();
    virtual ~CCControlColourPicker();

    static CCControlColourPicker* create();
    virtual bool init() override;

    virtual void setColor(const fennec::ccColor3B& colorValue) override;
    virtual void setEnabled(bool bEnabled) override;
    const HSV& getHSV() const { return m_hsv; }

    virtual CCControlSaturationBrightnessPicker* getcolourPicker() { return m_colourPicker; }
    virtual void setcolourPicker(CCControlSaturationBrightnessPicker* picker);
    virtual CCControlHuePicker* getHuePicker() { return m_huePicker; }
    virtual void setHuePicker(CCControlHuePicker* picker);
    virtual fennec::CCSprite* getBackground() { return m_background; }
    virtual void setBackground(fennec::CCSprite* sprite);

    void hueSliderValueChanged(fennec::CCObject* sender, CCControlEvent controlEvent);
    void colourSliderValueChanged(fennec::CCObject* sender, CCControlEvent controlEvent);

    virtual bool ccTouchBegan(fennec::CCTouch* touch, fennec::CCEvent* pEvent) override;

    // The sheet the picker draws from; a game may ship its own under the same names, which
    // then comes first.
    static const char* const kSpriteSheetPlist;
    static const char* const kSpriteSheetImage;

protected:
    void updateControlPicker();
    void updateHueAndControlPicker();

    HSV m_hsv;
    CCControlSaturationBrightnessPicker* m_colourPicker;
    CCControlHuePicker* m_huePicker;
    fennec::CCSprite* m_background;
};

NS_FN_EXT_END

#endif
