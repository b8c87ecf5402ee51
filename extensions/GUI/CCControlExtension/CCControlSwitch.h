// An on/off switch: an "on" and an "off" image side by side slide behind a thumb and are cut
// to the shape of a mask; a tap toggles, a drag moves the images and the release decides.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROLSWITCH_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROLSWITCH_H

#include "actions/CCActionTween.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"

NS_FN_EXT_BEGIN

// Draws the two images, cut to the mask, in one call with two textures.
class CCControlSwitchSprite : public fennec::CCSprite, public fennec::CCActionTweenDelegate
{
public:
    CCControlSwitchSprite();
    virtual ~CCControlSwitchSprite();

    // The two labels may be NULL; the four sprites may not. They are retained here, except the
    // mask sprite, of which only the texture is kept.
    bool initWithMaskSprite(fennec::CCSprite* maskSprite, fennec::CCSprite* onSprite, fennec::CCSprite* offSprite,
                            fennec::CCSprite* thumbSprite, fennec::CCLabelTTF* onLabel, fennec::CCLabelTTF* offLabel);

    virtual void updateTweenAction(float value, const char* key) override;
    virtual float getOnPosition() { return m_fOnPosition; }
    // Moves the limit only. The current offset is not brought within the new range until the next
    // setSliderXPosition.
    virtual void setOnPosition(float value) { m_fOnPosition = value; }
    virtual float getOffPosition() { return m_fOffPosition; }
    virtual void setOffPosition(float value) { m_fOffPosition = value; }
    virtual fennec::CCTexture2D* getMaskTexture() { return m_pMaskTexture; }
    virtual void setMaskTexture(fennec::CCTexture2D* texture);
    virtual GLuint getTextureLocation() { return m_uTextureLocation; }
    virtual void setTextureLocation(GLuint value) { m_uTextureLocation = value; }
    virtual GLuint getMaskLocation() { return m_uMaskLocation; }
    virtual void setMaskLocation(GLuint value) { m_uMaskLocation = value; }
    virtual fennec::CCSprite* getOnSprite() { return m_pOnSprite; }
    virtual void setOnSprite(fennec::CCSprite* sprite);
    virtual fennec::CCSprite* getOffSprite() { return m_pOffSprite; }
    virtual void setOffSprite(fennec::CCSprite* sprite);
    virtual fennec::CCSprite* getThumbSprite() { return m_ThumbSprite; }
    virtual void setThumbSprite(fennec::CCSprite* sprite);
    virtual fennec::CCLabelTTF* getOnLabel() { return m_pOnLabel; }
    virtual void setOnLabel(fennec::CCLabelTTF* label);
    virtual fennec::CCLabelTTF* getOffLabel() { return m_pOffLabel; }
    virtual void setOffLabel(fennec::CCLabelTTF* label);

    virtual void draw() override;

    // The offset that was last applied, already held in range; during a tween it is an
    // intermediate value.
    float getSliderXPosition() { return m_fSliderXPosition; }
    void setSliderXPosition(float sliderXPosition);
    // Has to be called after an image, a label or the mask is replaced, because the setters do not
    // redraw.
    void needsLayout();

protected:
    // Horizontal shift of both images: 0 shows the "on" side after initialisation, and negative
    // values slide towards "off".
    float m_fSliderXPosition;
    float m_fOnPosition;
    float m_fOffPosition;
    // Retained. Its content size sets this sprite's size, and its pixel size sets that of the
    // render target, both once during initialisation.
    fennec::CCTexture2D* m_pMaskTexture;
    // Location of the shader's u_texture uniform, looked up after linking. It belongs to the
    // program made in initWithMaskSprite, so another program needs new locations.
    GLuint m_uTextureLocation;
    GLuint m_uMaskLocation;
    // Retained but not added as children: this reference is what keeps them alive between redraws.
    fennec::CCSprite* m_pOnSprite;
    fennec::CCSprite* m_pOffSprite;
    fennec::CCSprite* m_ThumbSprite;
    // Optional: NULL when the switch was created without labels.
    fennec::CCLabelTTF* m_pOnLabel;
    fennec::CCLabelTTF* m_pOffLabel;
    // The images are drawn into this mask-sized target at every slider move; made once.
    fennec::CCRenderTexture* m_pRenderTarget;
};

// Owns the on/off state and translates touches for its CCControlSwitchSprite, which owns the
// slider offset. State and offset agree at rest, but differ while a drag or a tween is under way.
class CCControlSwitch : public CCControl
{
public:
    CCControlSwitch();
    virtual ~CCControlSwitch();

    static CCControlSwitch* create(fennec::CCSprite* maskSprite, fennec::CCSprite* onSprite,
                                   fennec::CCSprite* offSprite, fennec::CCSprite* thumbSprite);
    static CCControlSwitch* create(fennec::CCSprite* maskSprite, fennec::CCSprite* onSprite,
                                   fennec::CCSprite* offSprite, fennec::CCSprite* thumbSprite,
                                   fennec::CCLabelTTF* onLabel, fennec::CCLabelTTF* offLabel);
    // Returns false if the base control or the switch sprite cannot be initialised; the control is
    // not usable then.
    bool initWithMaskSprite(fennec::CCSprite* maskSprite, fennec::CCSprite* onSprite, fennec::CCSprite* offSprite,
                            fennec::CCSprite* thumbSprite, fennec::CCLabelTTF* onLabel, fennec::CCLabelTTF* offLabel);

    // Jumps to the new side without a tween; the value-changed event is still sent.
    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() { return m_bOn; }
    // Tells whether the latest touch has moved. It is reset when the next touch is accepted, not
    // when the touch ends.
    bool hasMoved() { return m_bMoved; }
    virtual void setEnabled(bool enabled) override;
    CCControlSwitchSprite* getSwitchSprite() { return m_pSwitchSprite; }

    // Gives the touch position in this control's own space, with x counted from its left edge.
    fennec::CCPoint locationFromTouch(fennec::CCTouch* touch);

    virtual bool ccTouchBegan(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;

protected:
    // Ends both lifted and cancelled touches, so a cancelled touch can change the state too.
    void finishTouch(fennec::CCTouch* pTouch);

    // Holds its own reference besides the one the child list has; NULL until initWithMaskSprite.
    CCControlSwitchSprite* m_pSwitchSprite;
    // Finger x minus slider offset at the start of the touch; subtracted from each later finger x
    // to get the new offset.
    float m_fInitialTouchXPosition;
    bool m_bMoved;
    // The logical state. A drag leaves it alone until the release.
    bool m_bOn;
};

NS_FN_EXT_END

#endif
