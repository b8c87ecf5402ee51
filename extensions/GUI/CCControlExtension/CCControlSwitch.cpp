/*
 * Draws a two-state switch and turns touches into state changes and value-changed events. The
 * control keeps the logical state, while its sprite keeps a slider offset that places both images,
 * their labels and the thumb. Each change of that offset goes through setSliderXPosition, which
 * holds it in range and calls needsLayout to redraw the images into a render target; draw then
 * combines that target with the mask in the shader. A touch moves the offset directly, and its
 * release starts a tween that feeds the offset back through updateTweenAction. initWithMaskSprite
 * has to succeed before the other operations, since they use the sprites without checking them.
 */
#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"

#include <cmath>
#include <cstddef>

#include "CCDirector.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"
#include "textures/CCTexture2D.h"
#include "touch_dispatcher/CCTouch.h"
#include "extensions/GUI/CCControlExtension/RetainedField.h"

NS_FN_EXT_BEGIN

using namespace fennec;

// ---------------------------------------------------------------- the switch sprite

CCControlSwitchSprite::CCControlSwitchSprite()
    : m_fSliderXPosition(0.0f), m_fOnPosition(0.0f), m_fOffPosition(0.0f), m_pMaskTexture(NULL),
      m_uTextureLocation(0), m_uMaskLocation(0), m_pOnSprite(NULL), m_pOffSprite(NULL), m_ThumbSprite(NULL),
      m_pOnLabel(NULL), m_pOffLabel(NULL), m_pRenderTarget(NULL)
{
}

// Gives back the references taken by the setters and by initWithMaskSprite. The constructor sets
// every pointer to NULL, so a sprite whose initialisation stopped early is released correctly too.
CCControlSwitchSprite::~CCControlSwitchSprite()
{
    CC_SAFE_RELEASE(m_pOnSprite);
    CC_SAFE_RELEASE(m_pOffSprite);
    CC_SAFE_RELEASE(m_ThumbSprite);
    CC_SAFE_RELEASE(m_pOnLabel);
    CC_SAFE_RELEASE(m_pOffLabel);
    CC_SAFE_RELEASE(m_pMaskTexture);
    CC_SAFE_RELEASE(m_pRenderTarget);
}

bool CCControlSwitchSprite::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                               CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel)
{
    // The quad is built from the mask's texture, so its size and texture coordinates are the
    // mask's. needsLayout later swaps in the render target's texture and keeps this quad.
    if (!CCSprite::initWithTexture(maskSprite->getTexture())) {
        return false;
    }
    m_fOnPosition = 0;
    // The slider offset runs from this negative value up to 0. With an "on" image 100 wide and a
    // thumb 40 wide it is -100 + 20 = -80, which puts the thumb's centre at 100 - 80 = 20 and its
    // left edge at 0.
    m_fOffPosition = -onSprite->getContentSize().width + thumbSprite->getContentSize().width / 2;
    m_fSliderXPosition = m_fOnPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);
    // Of the images only the thumb becomes a child: it is drawn over this sprite by the normal
    // visit and is not cut by the mask. The "on" and "off" images and the labels are drawn by
    // needsLayout into the render target.
    addChild(m_ThumbSprite);
    setMaskTexture(maskSprite->getTexture());

    CCGLProgram* program = new CCGLProgram();
    program->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccExSwitchMask_frag);
    setShaderProgram(program);
    // The program is still used below, so this relies on setShaderProgram having kept a reference
    // of its own.
    program->release();
    CHECK_GL_ERROR_DEBUG();
    // Attribute slots take effect at link time, so they are bound before link(); uniform locations
    // exist only afterwards, so they are asked for after it.
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    CHECK_GL_ERROR_DEBUG();
    program->link();
    CHECK_GL_ERROR_DEBUG();
    program->updateUniforms();
    CHECK_GL_ERROR_DEBUG();
    m_uTextureLocation = glGetUniformLocation(program->getProgram(), "u_texture");
    m_uMaskLocation = glGetUniformLocation(program->getProgram(), "u_mask");
    CHECK_GL_ERROR_DEBUG();

    setContentSize(m_pMaskTexture->getContentSize());
    // The images and the mask are read at the same texture coordinates: the target takes the
    // mask's whole stored size, so that both are padded alike where sizes must be powers of two.
    m_pRenderTarget = CCRenderTexture::create(static_cast<int>(m_pMaskTexture->getPixelsWide()),
                                              static_cast<int>(m_pMaskTexture->getPixelsHigh()));
    CC_SAFE_RETAIN(m_pRenderTarget);
    // Makes the first picture. Until this call the sprite's texture is still the mask itself.
    needsLayout();
    return true;
}

// Called by the tween at every step. The key is logged but not examined, so a tween with any key
// moves the slider.
void CCControlSwitchSprite::updateTweenAction(float value, const char* key)
{
    CCLog("key = %s, value = %f", key, value);
    setSliderXPosition(value);
}

void CCControlSwitchSprite::setMaskTexture(CCTexture2D* texture)
{
    replaceRetained(m_pMaskTexture, texture);
}

// Like the other setters here, this swaps the held reference and nothing more. Positions and the
// drawn picture change at the next needsLayout, and the off position keeps the value worked out in
// initWithMaskSprite.
void CCControlSwitchSprite::setOnSprite(CCSprite* sprite)
{
    replaceRetained(m_pOnSprite, sprite);
}

void CCControlSwitchSprite::setOffSprite(CCSprite* sprite)
{
    replaceRetained(m_pOffSprite, sprite);
}

void CCControlSwitchSprite::setThumbSprite(CCSprite* sprite)
{
    replaceRetained(m_ThumbSprite, sprite);
}

void CCControlSwitchSprite::setOnLabel(CCLabelTTF* label)
{
    replaceRetained(m_pOnLabel, label);
}

void CCControlSwitchSprite::setOffLabel(CCLabelTTF* label)
{
    replaceRetained(m_pOffLabel, label);
}

// Replaces the normal sprite drawing because the shader needs two textures: the rendered images on
// unit 0 and the mask on unit 1.
void CCControlSwitchSprite::draw()
{
    CCAssert(getShaderProgram(), "No shader program set for this node");
    ccGLEnable(m_eGLServerState);
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBindTexture2DN(0, getTexture() ? getTexture()->getName() : 0);
    // A uniform the shader lacks is reported as -1; the cast back to a signed value restores that
    // -1, which glUniform1i ignores.
    glUniform1i(static_cast<GLint>(m_uTextureLocation), 0);
    ccGLBindTexture2DN(1, m_pMaskTexture ? m_pMaskTexture->getName() : 0);
    glUniform1i(static_cast<GLint>(m_uMaskLocation), 1);

    // The vertices are read straight from this sprite's quad in memory. The stride is the size of
    // one corner, and each attribute starts at its field's offset within that corner.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(&m_sQuad);
    const GLsizei stride = sizeof(m_sQuad.bl);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset + offsetof(ccV3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset + offsetof(ccV3F_C4B_T2F, texCoords)));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offset + offsetof(ccV3F_C4B_T2F, colors)));
    // The quad's four corners lie in memory in strip order, so two triangles cover it without an
    // index list.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Binding the mask may leave unit 1 active; unit 0 is selected again for later code that binds
    // a texture without naming a unit.
    glActiveTexture(GL_TEXTURE0);
    CHECK_GL_ERROR_DEBUG();
    g_uNumberOfDraws++;
}

// Places everything from the slider offset and redraws the images into the target. It issues GL
// calls, so it needs the GL context, and the two images, the thumb and the mask must be set;
// labels may be NULL.
void CCControlSwitchSprite::needsLayout()
{
    const float x = m_fSliderXPosition;
    const float onWidth = m_pOnSprite->getContentSize().width;
    const float onHeight = m_pOnSprite->getContentSize().height;
    const float offWidth = m_pOffSprite->getContentSize().width;
    const float offHeight = m_pOffSprite->getContentSize().height;
    const float thumbWidth = m_ThumbSprite->getContentSize().width;

    // The "on" image starts at x and the "off" image at onWidth + x, so they touch, and the thumb
    // is centred on their seam. With both images 100 wide and x = -30, the seam and the thumb's
    // centre are at 70.
    m_pOnSprite->setPosition(ccp(onWidth / 2 + x, onHeight / 2));
    m_pOffSprite->setPosition(ccp(onWidth + offWidth / 2 + x, offHeight / 2));
    m_ThumbSprite->setPosition(ccp(onWidth + x, m_pMaskTexture->getContentSize().height / 2));
    // Labels take their place from the images' new positions, so the images come first. Each
    // shifts a sixth of the thumb's width away from the seam, where the thumb covers its image:
    // with a thumb 60 wide, images 100 wide and x = 0, the centres are 40 and 160.
    if (m_pOnLabel) {
        m_pOnLabel->setPosition(ccp(m_pOnSprite->getPosition().x - thumbWidth / 6, onHeight / 2));
    }
    if (m_pOffLabel) {
        m_pOffLabel->setPosition(ccp(m_pOffSprite->getPosition().x + thumbWidth / 6, offHeight / 2));
    }
    if (!m_pRenderTarget) {
        return;
    }
    // The target is reused, so it is cleared: the images leave no trail as they slide.
    m_pRenderTarget->beginWithClear(0, 0, 0, 0);
    // These nodes are not children of this sprite, so they are visited by hand; labels come after
    // the images to lie on top.
    m_pOnSprite->visit();
    m_pOffSprite->visit();
    if (m_pOnLabel) {
        m_pOnLabel->visit();
    }
    if (m_pOffLabel) {
        m_pOffLabel->visit();
    }
    m_pRenderTarget->end();

    // A render target's picture is stored upside down, hence the vertical flip.
    setTexture(m_pRenderTarget->getSprite()->getTexture());
    setFlipY(true);
}

// Holds the offset between the off and on positions, then lays out and redraws at once. With
// limits -80 and 0, a drag to -95 gives -80 and one to 12 gives 0.
void CCControlSwitchSprite::setSliderXPosition(float sliderXPosition)
{
    // Not a number has no side: it counts as the on position.
    if (std::isnan(sliderXPosition) || sliderXPosition >= m_fOnPosition) {
        sliderXPosition = m_fOnPosition;
    } else if (sliderXPosition <= m_fOffPosition) {
        sliderXPosition = m_fOffPosition;
    }
    m_fSliderXPosition = sliderXPosition;
    needsLayout();
}

// ---------------------------------------------------------------- the switch

CCControlSwitch::CCControlSwitch()
    : m_pSwitchSprite(NULL), m_fInitialTouchXPosition(0.0f), m_bMoved(false), m_bOn(false)
{
}

// Drops the reference that came from new in initWithMaskSprite; the one taken by addChild belongs
// to the parent-child link.
CCControlSwitch::~CCControlSwitch()
{
    CC_SAFE_RELEASE(m_pSwitchSprite);
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite)
{
    return create(maskSprite, onSprite, offSprite, thumbSprite, NULL, NULL);
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel)
{
    CCControlSwitch* control = new CCControlSwitch();
    // Autoreleased before initialisation, so a failed control is freed by the pool when NULL is
    // returned.
    control->autorelease();
    return control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel) ? control
                                                                                                         : NULL;
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel)
{
    if (!CCControl::init()) {
        return false;
    }
    CCAssert(maskSprite, "Mask must not be nil.");
    CCAssert(onSprite, "onSprite must not be nil.");
    CCAssert(offSprite, "offSprite must not be nil.");
    CCAssert(thumbSprite, "thumbSprite must not be nil.");

    setTouchEnabled(true);
    // Matches the sprite, which starts at its on position. The field is set directly, so no
    // value-changed event is sent during initialisation.
    m_bOn = true;

    m_pSwitchSprite = new CCControlSwitchSprite();
    if (!m_pSwitchSprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        return false;
    }
    // Puts the sprite's lower-left corner at the control's origin, so touch positions in the
    // control's space can be compared with the sprite's width.
    m_pSwitchSprite->setPosition(
        ccp(m_pSwitchSprite->getContentSize().width / 2, m_pSwitchSprite->getContentSize().height / 2));
    addChild(m_pSwitchSprite);

    // With the anchor honoured and set to the middle, positioning the control places the centre of
    // the switch.
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(ccp(0.5f, 0.5f));
    setContentSize(m_pSwitchSprite->getContentSize());
    return true;
}

void CCControlSwitch::setOn(bool isOn)
{
    setOn(isOn, false);
}

// The state changes at once, even when the picture takes 0.2 seconds to follow, so a listener
// reads the new value from isOn while the slider may still be moving. The event is sent on every
// call, also when the state was already isOn.
void CCControlSwitch::setOn(bool isOn, bool animated)
{
    m_bOn = isOn;
    const float target = m_bOn ? m_pSwitchSprite->getOnPosition() : m_pSwitchSprite->getOffPosition();
    if (animated) {
        // Starts from the present offset, so after a drag the slider glides on from where the
        // finger left it.
        m_pSwitchSprite->runAction(
            CCActionTween::create(0.2f, "sliderXPosition", m_pSwitchSprite->getSliderXPosition(), target));
    } else {
        m_pSwitchSprite->setSliderXPosition(target);
    }
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSwitch::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
    // The sprite is NULL until initWithMaskSprite creates it; the flag alone is stored before
    // then.
    if (m_pSwitchSprite) {
        m_pSwitchSprite->setOpacity(enabled ? 255 : 128);
    }
}

CCPoint CCControlSwitch::locationFromTouch(CCTouch* pTouch)
{
    return convertToNodeSpace(pTouch->getLocation());
}

bool CCControlSwitch::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // Returning false leaves the touch unclaimed, so its later move and end events do not reach
    // this control.
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible()) {
        return false;
    }
    m_bMoved = false;
    const CCPoint location = locationFromTouch(pTouch);
    // Stores the distance between finger and slider offset, not the touch position itself, so that
    // the slider does not jump at the first move. A touch at 90 with offset 0 stores 90; a move to
    // 60 then gives 60 - 90 = -30.
    m_fInitialTouchXPosition = location.x - m_pSwitchSprite->getSliderXPosition();
    m_pSwitchSprite->getThumbSprite()->setColor(ccGRAY);
    m_pSwitchSprite->needsLayout();
    return true;
}

void CCControlSwitch::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    const CCPoint location = locationFromTouch(pTouch);
    m_pSwitchSprite->setSliderXPosition(location.x - m_fInitialTouchXPosition);
    // There is no minimum distance: one move event is enough to make the release count as a drag
    // rather than a tap.
    m_bMoved = true;
}

// Shared end of a touch, whether lifted or cancelled. Either way the thumb's colour returns to
// white and setOn sends a value-changed event.
void CCControlSwitch::finishTouch(CCTouch* pTouch)
{
    const CCPoint location = locationFromTouch(pTouch);
    m_pSwitchSprite->getThumbSprite()->setColor(ccWHITE);
    if (hasMoved()) {
        // After a drag the side of the release decides: on a switch 100 wide, 49 gives off and 50
        // gives on. The negated comparison makes a position that is not a number count as on, as
        // setSliderXPosition does.
        setOn(!(location.x < m_pSwitchSprite->getContentSize().width / 2), true);
    } else {
        setOn(!m_bOn, true);
    }
}

void CCControlSwitch::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    finishTouch(pTouch);
}

void CCControlSwitch::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    finishTouch(pTouch);
}

NS_FN_EXT_END
