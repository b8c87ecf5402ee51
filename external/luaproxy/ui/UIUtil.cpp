// Tree-wide node utilities for scripts.
#include "external/luaproxy/ui/UIUtil.h"

#include <cmath>
#include <cstring>

#include "cocoa/CCArray.h"
#include "cocoa/CCString.h"
#include "ccMacros.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "external/luaproxy/LuaEventHandler.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCRenderTexture.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCGL.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"

// Adjusts, copies and moves nodes and whole subtrees, and makes label outlines and cached shader
// programs. The fix and shader calls share one walk that applies a small function from the top
// node down. Copying picks a fresh node by the source's runtime type and fills it through the
// duplicate overload for that type, which leaves the common properties to the CCNode overload. New
// nodes come back autoreleased, so a caller keeps one by retaining it or adding it to a parent.
// Nothing is stored between calls except shader programs, which stay in the shared cache.
NS_FN_BEGIN

using extension::CCControlButton;
using extension::CCScale9Sprite;

namespace {

// Applies the adjustment to the node and, when recursive, to every node below it.
template <class Adjust>
void applyDown(CCNode* node, bool recursive, const Adjust& adjust)
{
    if (node == NULL)
        return;
    // The node is adjusted before its children are read, so children that the adjustment adds are
    // visited as well.
    adjust(node);
    if (!recursive)
        return;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        applyDown(static_cast<CCNode*>(children->objectAtIndex(i)), true, adjust);
}

template <class T>
bool bothAre(CCNode* target, CCNode* source)
{
    // False as well when either pointer is NULL. The callers rely on this check to make their
    // static_cast downcasts valid.
    return dynamic_cast<T*>(target) && dynamic_cast<T*>(source);
}

} // namespace

// Builds an outline by drawing the label itself 24 times, every 15 degrees around a circle of
// radius size, into a texture with size added on each side: a 100 x 40 label with size 2 gets 104
// x 44. NULL when the label has no texture yet or size is not positive. The result is not added to
// any parent.
CCRenderTexture* UIUtil::createStroke(CCLabelTTF* label, float size, const ccColor3B& color)
{
    if (label == NULL || size <= 0 || label->getTexture() == NULL)
        return NULL;
    const CCSize textureSize = label->getTexture()->getContentSize();
    const float width = textureSize.width + 2 * size;
    const float height = textureSize.height + 2 * size;
    CCRenderTexture* texture = CCRenderTexture::create(static_cast<int>(width), static_cast<int>(height));
    if (texture == NULL)
        return NULL;

    // The label is only borrowed as a brush: what the drawing changes is saved here and restored
    // after end().
    const CCPoint position = label->getPosition();
    const ccColor3B labelColor = label->getColor();
    const ccBlendFunc blend = label->getBlendFunc();
    label->setColor(color);
    label->setBlendFunc({GL_SRC_ALPHA, GL_ONE});

    const CCPoint centre = ccp(width / 2 + size, height / 2 + size);
    // Between begin and end, visit draws into the texture instead of the screen. Angle 0 puts the
    // label size above the centre, 90 puts it size to the right.
    texture->begin();
    for (int angle = 0; angle < 360; angle += 15) {
        const double theta = angle * 0.017453292;
        label->setPosition(ccp(static_cast<float>(centre.x + std::sin(theta) * size),
                               static_cast<float>(centre.y + std::cos(theta) * size)));
        label->visit();
    }
    texture->end();

    label->setPosition(position);
    label->setColor(labelColor);
    label->setBlendFunc(blend);
    texture->setPosition(ccp(position.x - size, position.y - size));
    return texture;
}

// The key alone decides: once a program is cached under it, the sources are ignored and may be
// NULL, even if they differ from those it was built from. NULL when the key is empty, when a first
// request lacks a source, or when compiling or linking fails; a failed program is not cached, so
// the next call tries again.
CCGLProgram* UIUtil::shaderForKey(const char* key, const char* vertexSource, const char* fragmentSource)
{
    if (key == NULL || key[0] == '\0')
        return NULL;
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    if (CCGLProgram* cached = cache->programForKey(key))
        return cached;
    if (vertexSource == NULL || fragmentSource == NULL)
        return NULL;
    CCGLProgram* program = new CCGLProgram();
    if (!program->initWithVertexShaderByteArray(vertexSource, fragmentSource)) {
        program->release();
        return NULL;
    }
    // Attribute locations take effect at link time, so they are bound before it; uniform locations
    // exist only afterwards, so updateUniforms follows it.
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    if (!program->link()) {
        program->release();
        return NULL;
    }
    program->updateUniforms();
    CHECK_GL_ERROR_DEBUG();
    // The cache takes its own reference; the autorelease below gives up the one from new, leaving
    // the program alive through the cache.
    cache->addProgram(program, key);
    program->autorelease();
    return program;
}

void UIUtil::setShaderWithChildren(CCNode* node, CCGLProgram* program)
{
    // Applied once to the nodes present now; a child added later keeps its own shader.
    applyDown(node, true, [program](CCNode* n) { n->setShaderProgram(program); });
}

void UIUtil::fixLabel(CCNode* node, float scale, bool recursive, const char* fontName)
{
    // A zero scale would make the label infinitely large on screen.
    if (scale == 0)
        return;
    applyDown(node, recursive, [=](CCNode* n) {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(n);
        if (label == NULL)
            return;
        // Renders the text at another resolution while its size within the parent stays the same.
        // With scale 2, a 20 point label of 100 x 30 becomes 40 points and 200 x 60, drawn at 0.5.
        // The node scale is set outright and replaces an earlier one, but font size and dimensions
        // are multiplied from their current values: a second call with 2 gives 80 points at 0.5,
        // twice the size.
        label->setScale(1 / scale);
        label->setFontSize(label->getFontSize() * scale);
        const CCSize dimensions = label->getDimensions();
        label->setDimensions(CCSizeMake(dimensions.width * scale, dimensions.height * scale));
        if (fontName)
            label->setFontName(fontName);
    });
}

void UIUtil::fixParticle(CCNode* node, float duration, float life, bool recursive)
{
    applyDown(node, recursive, [=](CCNode* n) {
        if (CCParticleSystemQuad* particles = dynamic_cast<CCParticleSystemQuad*>(n)) {
            particles->setDuration(duration);
            particles->setLife(life);
            // With a finite duration the system takes itself out of its parent once its last
            // particle has died, so code that wants it afterwards must hold its own reference.
            particles->setAutoRemoveOnFinish(true);
        }
    });
}

void UIUtil::fixParticleWithHandler(CCNode* node, LuaEventHandler* handler, bool recursive)
{
    if (handler == NULL)
        return;
    // The handler is called during the walk, once for each quad particle system, a parent before
    // its children.
    applyDown(node, recursive, [handler](CCNode* n) {
        if (CCParticleSystemQuad* particles = dynamic_cast<CCParticleSystemQuad*>(n))
            handler->action(particles);
    });
}

// Types without a branch of their own, layers for instance, come back as a plain CCNode with only
// the common properties, and a subclass comes back as the listed class it derives from. NULL for a
// NULL node or when the new node cannot be made.
CCNode* UIUtil::copyNode(CCNode* node, bool recursive)
{
    if (node == NULL)
        return NULL;
    CCNode* copy = NULL;
    // The order of the tests matters where one class derives from another: CCLabelTTF is a
    // CCSprite, so the sprite test placed first would turn labels into plain sprites.
    if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node)) {
        CCLabelTTF* target = CCLabelTTF::create();
        duplicate(target, label);
        copy = target;
    } else if (CCLabelBMFont* font = dynamic_cast<CCLabelBMFont*>(node)) {
        CCLabelBMFont* target = CCLabelBMFont::create();
        duplicate(target, font);
        copy = target;
    } else if (CCParticleSystemQuad* particles = dynamic_cast<CCParticleSystemQuad*>(node)) {
        CCParticleSystemQuad* target = CCParticleSystemQuad::create();
        duplicate(static_cast<CCParticleSystem*>(target), particles);
        copy = target;
    } else if (CCSprite* sprite = dynamic_cast<CCSprite*>(node)) {
        CCSprite* target = CCSprite::create();
        duplicate(target, sprite);
        copy = target;
    } else if (CCScale9Sprite* nine = dynamic_cast<CCScale9Sprite*>(node)) {
        CCScale9Sprite* target = CCScale9Sprite::create();
        duplicate(target, nine);
        copy = target;
    } else if (CCControlButton* button = dynamic_cast<CCControlButton*>(node)) {
        CCControlButton* target = CCControlButton::create();
        duplicate(target, button);
        // A button makes its own label and background: its children are not copied.
        return target;
    } else {
        copy = CCNode::create();
        duplicate(copy, node);
    }
    if (copy == NULL || !recursive)
        return copy;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        // The z order and tag are not among the duplicated properties, so the child is added with
        // those of a fresh node.
        if (CCNode* child = copyNode(static_cast<CCNode*>(children->objectAtIndex(i)), true))
            copy->addChild(child);
    }
    return copy;
}

// Carries over placement, size and transform only. Parent, children, running actions and scheduled
// callbacks stay with the source. The position is copied as it is, so it means the same place only
// under a parent with the same space.
void UIUtil::duplicate(CCNode* target, CCNode* source)
{
    if (target == NULL || source == NULL)
        return;
    target->setPosition(source->getPosition());
    target->setContentSize(source->getContentSize());
    target->setAnchorPoint(source->getAnchorPoint());
    // The axes are copied one by one because getScale is meant only for nodes whose two scales are
    // equal.
    target->setScaleX(source->getScaleX());
    target->setScaleY(source->getScaleY());
    target->setRotation(source->getRotation());
    target->setVisible(source->isVisible());
    target->setVertexZ(source->getVertexZ());
    target->setSkewX(source->getSkewX());
    target->setSkewY(source->getSkewY());
    target->setOrderOfArrival(source->getOrderOfArrival());
    target->ignoreAnchorPointForPosition(source->isIgnoreAnchorPointForPosition());
    target->setGLServerState(source->getGLServerState());
}

void UIUtil::duplicate(CCLabelTTF* target, CCLabelTTF* source)
{
    if (target == NULL || source == NULL)
        return;
    target->setFontName(source->getFontName());
    target->setFontSize(source->getFontSize());
    target->setOpacity(source->getOpacity());
    target->setDimensions(source->getDimensions());
    target->setHorizontalAlignment(source->getHorizontalAlignment());
    target->setVerticalAlignment(source->getVerticalAlignment());
    // The cast selects the CCNode overload; without it this call would pick this same function
    // again and never end. It comes last so that the source's content size replaces any that the
    // font and dimension setters worked out.
    duplicate(static_cast<CCNode*>(target), source);
}

void UIUtil::duplicate(CCLabelBMFont* target, CCLabelBMFont* source)
{
    if (target == NULL || source == NULL)
        return;
    const char* fontFile = source->getFntFile();
    // A source without a font file leaves the target's font alone rather than asking it to load an
    // empty name.
    if (fontFile && fontFile[0])
        target->setFntFile(fontFile);
    target->setOpacity(source->getOpacity());
    target->setColor(source->getColor());
    target->setBlendFunc(source->getBlendFunc());
    duplicate(static_cast<CCNode*>(target), source);
}

void UIUtil::duplicate(CCSprite* target, CCSprite* source)
{
    if (target == NULL || source == NULL)
        return;
    // The frame goes first: taking on its texture and rectangle can change the blend function and
    // the content size, and both are set from the source further down. A source without a frame
    // leaves the target's image as it is.
    if (CCSpriteFrame* frame = source->displayFrame())
        target->setDisplayFrame(frame);
    target->setOpacity(source->getOpacity());
    target->setColor(source->getColor());
    target->setFlipX(source->isFlipX());
    target->setFlipY(source->isFlipY());
    target->setBlendFunc(source->getBlendFunc());
    duplicate(static_cast<CCNode*>(target), source);
}

void UIUtil::duplicate(CCScale9Sprite* target, CCScale9Sprite* source)
{
    if (target == NULL || source == NULL)
        return;
    target->setPreferredSize(source->getPreferredSize());
    target->setCapInsets(source->getCapInsets());
    target->setOpacity(source->getOpacity());
    target->setColor(source->getColor());
    duplicate(static_cast<CCNode*>(target), source);
}

void UIUtil::duplicate(CCControlButton* target, CCControlButton* source)
{
    if (target == NULL || source == NULL)
        return;
    // Here the common properties go first, unlike in the other overloads: the button lays itself
    // out from its titles and preferred size, and that layout has to have the last word on the
    // content size.
    duplicate(static_cast<CCNode*>(target), source);
    const extension::CCControlState states[] = {extension::CCControlStateNormal, extension::CCControlStateHighlighted,
                                                extension::CCControlStateDisabled};
    // A state without a title of its own reads back the normal one, so the copy ends up with an
    // explicit title for it: changing the copy's normal title later does not change what it shows
    // when highlighted.
    for (extension::CCControlState state : states) {
        target->setTitleForState(source->getTitleForState(state), state);
        target->setTitleColorForState(source->getTitleColorForState(state), state);
    }
    target->setEnabled(source->isEnabled());
    target->setSelected(source->isSelected());
    // Each change of highlight starts a zoom action that holds the button until it runs, and
    // a copy may never be shown: only a real change is made.
    if (target->isHighlighted() != source->isHighlighted())
        target->setHighlighted(source->isHighlighted());
    target->setAdjustBackgroundImage(source->doesAdjustBackgroundImage());
    target->setPreferredSize(source->getPreferredSize());
    target->setZoomOnTouchDown(source->getZoomOnTouchDown());
    target->setOpacity(source->getOpacity());
    target->setOpacityModifyRGB(source->isOpacityModifyRGB());
    target->setColor(source->getColor());
}

// Copies the emitter's settings, not the particles in flight: the target emits its own.
void UIUtil::duplicate(CCParticleSystem* target, CCParticleSystem* source)
{
    if (target == NULL || source == NULL)
        return;
    // Set before anything else that depends on it: the radius and gravity properties may be read
    // or written only in their own mode, on the source as well as on the target. The branches
    // below keep to the same rule.
    target->setEmitterMode(source->getEmitterMode());
    target->setBatchNode(source->getBatchNode());
    target->setDuration(source->getDuration());
    target->setSourcePosition(source->getSourcePosition());
    target->setPosVar(source->getPosVar());
    target->setLife(source->getLife());
    target->setLifeVar(source->getLifeVar());
    target->setAngle(source->getAngle());
    target->setAngleVar(source->getAngleVar());
    if (source->getEmitterMode() == kCCParticleModeRadius) {
        target->setStartRadius(source->getStartRadius());
        target->setStartRadiusVar(source->getStartRadiusVar());
        target->setEndRadius(source->getEndRadius());
        target->setEndRadiusVar(source->getEndRadiusVar());
        target->setRotatePerSecond(source->getRotatePerSecond());
        target->setRotatePerSecondVar(source->getRotatePerSecondVar());
    } else if (source->getEmitterMode() == kCCParticleModeGravity) {
        target->setTangentialAccel(source->getTangentialAccel());
        target->setTangentialAccelVar(source->getTangentialAccelVar());
        target->setGravity(source->getGravity());
        target->setSpeed(source->getSpeed());
        target->setSpeedVar(source->getSpeedVar());
        target->setRadialAccel(source->getRadialAccel());
        target->setRadialAccelVar(source->getRadialAccelVar());
    }
    target->setScaleX(source->getScaleX());
    target->setScaleY(source->getScaleY());
    target->setRotation(source->getRotation());
    target->setBlendAdditive(source->isBlendAdditive());
    target->setStartSize(source->getStartSize());
    target->setStartSizeVar(source->getStartSizeVar());
    target->setEndSize(source->getEndSize());
    target->setEndSizeVar(source->getEndSizeVar());
    target->setStartColor(source->getStartColor());
    target->setStartColorVar(source->getStartColorVar());
    target->setEndColor(source->getEndColor());
    target->setEndColorVar(source->getEndColorVar());
    target->setStartSpin(source->getStartSpin());
    target->setStartSpinVar(source->getStartSpinVar());
    target->setEndSpin(source->getEndSpin());
    target->setEndSpinVar(source->getEndSpinVar());
    target->setEmissionRate(source->getEmissionRate());
    target->setTotalParticles(source->getTotalParticles());
    // Texture, blend function and opacity flag go in this order, since setting a texture or a
    // blend function can adjust the values after it. The blend function set here also replaces the
    // one setBlendAdditive chose above.
    target->setTexture(source->getTexture());
    target->setBlendFunc(source->getBlendFunc());
    target->setOpacityModifyRGB(source->getOpacityModifyRGB());
    target->setPositionType(source->getPositionType());
    target->setAutoRemoveOnFinish(source->isAutoRemoveOnFinish());
    duplicate(static_cast<CCNode*>(target), source);
}

// Picks the overload by name where both pointers are typed only as CCNode. When a known kind is
// named but either node is not of it, nothing at all is copied, not even the position; an unknown
// or NULL name copies the common properties. A base class name is accepted and copies just that
// part: two CCLabelTTF nodes named as CCSprite get the sprite properties but not the font.
void UIUtil::duplicate(CCNode* target, CCNode* source, const char* kindName)
{
    if (target == NULL || source == NULL)
        return;
    const std::string kind = kindName ? kindName : "";
    if (kind == "CCScale9Sprite") {
        if (bothAre<CCScale9Sprite>(target, source))
            duplicate(static_cast<CCScale9Sprite*>(target), static_cast<CCScale9Sprite*>(source));
    } else if (kind == "CCSprite") {
        if (bothAre<CCSprite>(target, source))
            duplicate(static_cast<CCSprite*>(target), static_cast<CCSprite*>(source));
    } else if (kind == "CCLabelBMFont") {
        if (bothAre<CCLabelBMFont>(target, source))
            duplicate(static_cast<CCLabelBMFont*>(target), static_cast<CCLabelBMFont*>(source));
    } else if (kind == "CCLabelTTF") {
        if (bothAre<CCLabelTTF>(target, source))
            duplicate(static_cast<CCLabelTTF*>(target), static_cast<CCLabelTTF*>(source));
    } else if (kind == "CCParticleSystem" || kind == "CCParticleSystemQuad") {
        // Both names lead here, as the quad class adds no settings of its own to this copy.
        if (bothAre<CCParticleSystem>(target, source))
            duplicate(static_cast<CCParticleSystem*>(target), static_cast<CCParticleSystem*>(source));
    } else if (kind == "CCControlButton") {
        if (bothAre<CCControlButton>(target, source))
            duplicate(static_cast<CCControlButton*>(target), static_cast<CCControlButton*>(source));
    } else {
        // With two CCNode pointers and no name this is the plain overload, not a call back into
        // this one.
        duplicate(target, source);
    }
}

// Moves a node while keeping its origin at the same place on screen. Only the position is
// converted, so a new parent with another scale or rotation still changes how the node looks. A
// node without a parent keeps its position as given, and without a new parent nothing happens.
CCNode* UIUtil::changeParent(CCNode* node, CCNode* newParent, int zOrder, int tag)
{
    if (node == NULL || newParent == NULL)
        return node;
    // The walk starts at newParent itself, so putting a node under itself is caught too.
    for (CCNode* above = newParent; above; above = above->getParent())
        CCAssert(above != node, "UIUtil.changeParent: a node cannot go under itself or its own children");
    // The old parent may hold the only reference, and removal would then free the node before it
    // is added again.
    node->retain();
    if (node->getParent()) {
        // Converted while the old parent is still attached, as the conversion goes through it. The
        // removal that follows is with cleanup, so running actions and scheduled callbacks stop.
        node->setPosition(positionRelative(node, newParent));
        node->removeFromParentAndCleanup(true);
    }
    // A tag of 0 stands for no tag and becomes -1, the engine's value for that; any tag the node
    // had before is replaced.
    newParent->addChild(node, zOrder, tag == 0 ? -1 : tag);
    node->release();
    return node;
}

CCPoint UIUtil::positionRelative(CCNode* node, CCNode* other)
{
    if (node == NULL || other == NULL || node->getParent() == NULL)
        return CCPointZero;
    // Goes through world space. With unscaled, unrotated parents whose origins lie at (100, 50)
    // and (80, 0), a node at (10, 10) is at (110, 60) in the world and (30, 60) for the other
    // node. The zero point returned above for a node without a parent cannot be told from a real
    // result.
    return other->convertToNodeSpace(node->getParent()->convertToWorldSpace(node->getPosition()));
}

NS_FN_END
