// A node's colour and opacity with their cascade through the subtree, and its cascaded
// bounding box (the hit area of node touch).
#include "base_nodes/CCNode.h"

#include <algorithm>

// Keeps a real and a displayed value for both opacity and colour: the caller sets the real one,
// and the displayed one is the real one scaled by the parent's displayed value. A setter takes the
// parent's factor when node and parent both cascade, then the update methods push the product down
// until they meet a node that does not cascade. The bounding box travels the other way: child
// boxes are gathered upward, converted into the parent's space and merged.
NS_FN_BEGIN

namespace {

// Merges edges, not sizes: (0, 0, 10, 10) and (5, 5, 10, 10) span 0 to 15 on both axes, so the
// result is 15 by 15. A rectangle without area would still stretch the result to its position.
CCRect unionOf(const CCRect& a, const CCRect& b)
{
    const float minX = std::min(a.getMinX(), b.getMinX());
    const float minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX());
    const float maxY = std::max(a.getMaxY(), b.getMaxY());
    return CCRectMake(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

GLubyte CCNode::getOpacity()
{
    return _realOpacity;
}

GLubyte CCNode::getDisplayedOpacity()
{
    return _displayedOpacity;
}

void CCNode::setOpacity(GLubyte opacity)
{
    // A node that does not cascade shows the new value unscaled and leaves its children untouched.
    _displayedOpacity = _realOpacity = opacity;
    if (!_cascadeOpacityEnabled) {
        return;
    }
    // 255 is the neutral factor: without a cascading parent the product is the node's own opacity.
    GLubyte parentOpacity = 255;
    if (m_pParent && m_pParent->isCascadeOpacityEnabled()) {
        parentOpacity = m_pParent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

// Starts from _realOpacity each time, so repeated updates do not compound. Parent 128 and own 128
// give 16384 / 255 = 64.25, cut to 64, and 64 is the factor handed to the children.
void CCNode::updateDisplayedOpacity(GLubyte parentOpacity)
{
    // The product is exact in integers; only the division is in double precision.
    const int product = static_cast<int>(parentOpacity) * static_cast<int>(_realOpacity);
    _displayedOpacity = static_cast<GLubyte>(product / 255.0);
    // The flag governs what is passed down, not what comes in: the parent's factor has already
    // been applied here.
    if (!_cascadeOpacityEnabled || !m_pChildren) {
        return;
    }
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_pChildren, obj)
    {
        static_cast<CCNode*>(obj)->updateDisplayedOpacity(_displayedOpacity);
    }
}

bool CCNode::isCascadeOpacityEnabled()
{
    return _cascadeOpacityEnabled;
}

void CCNode::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    // Nothing is recomputed here; displayed values stay as they are until the next setOpacity or
    // updateDisplayedOpacity.
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCNode::getColor()
{
    return _realColor;
}

const ccColor3B& CCNode::getDisplayedColor()
{
    return _displayedColor;
}

void CCNode::setColor(const ccColor3B& color)
{
    _displayedColor = _realColor = color;
    if (!_cascadeColorEnabled) {
        return;
    }
    ccColor3B parentColor = ccWHITE;
    if (m_pParent && m_pParent->isCascadeColorEnabled()) {
        parentColor = m_pParent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

// Channels are scaled separately and the fraction is dropped: parent 128 and own 200 give 25600 /
// 255, about 100.4, stored as 100.
void CCNode::updateDisplayedColor(const ccColor3B& parentColor)
{
    _displayedColor.r = static_cast<GLubyte>(parentColor.r * _realColor.r / 255.0f);
    _displayedColor.g = static_cast<GLubyte>(parentColor.g * _realColor.g / 255.0f);
    _displayedColor.b = static_cast<GLubyte>(parentColor.b * _realColor.b / 255.0f);
    if (!_cascadeColorEnabled || !m_pChildren) {
        return;
    }
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_pChildren, obj)
    {
        static_cast<CCNode*>(obj)->updateDisplayedColor(_displayedColor);
    }
}

bool CCNode::isCascadeColorEnabled()
{
    return _cascadeColorEnabled;
}

void CCNode::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    _cascadeColorEnabled = cascadeColorEnabled;
}

// Unlike opacity and colour, this is handed to the children whatever the cascade flags say.
void CCNode::setOpacityModifyRGB(bool bValue)
{
    _isOpacityModifyRGB = bValue;
    if (!m_pChildren) {
        return;
    }
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_pChildren, obj)
    {
        static_cast<CCNode*>(obj)->setOpacityModifyRGB(bValue);
    }
}

bool CCNode::isOpacityModifyRGB()
{
    return _isOpacityModifyRGB;
}

void CCNode::setCascadeBoundingBox(const CCRect& boundingBox)
{
    // A node without extras already reads as having a zero box, so storing one is skipped; with
    // extras present, a zero box clears an earlier one.
    if (m_pExtras != NULL || !boundingBox.equals(CCRectZero)) {
        extras().cascadeBoundingBox = boundingBox;
    }
}

CCRect CCNode::getCascadeBoundingBox(bool convertToWorld)
{
    CCRect result(0, 0, 0, 0);
    bool first = true;

    if (m_pChildren) {
        CCObject* obj = NULL;
        CCARRAY_FOREACH(m_pChildren, obj)
        {
            // Passing false keeps the child's box in this node's space, which is what
            // nodeToParentTransform expects.
            CCRect box = static_cast<CCNode*>(obj)->getCascadeBoundingBox(false);
            if (box.size.width == 0 || box.size.height == 0) {
                continue;
            }
            box = CCRectApplyAffineTransform(box, nodeToParentTransform());
            result = first ? box : unionOf(result, box);
            first = false;
        }
    }

    // The node's own area: the explicit box, else its texture; the content size does not
    // count, so a plain node is hit only through its descendants.
    bool hasOwnBox = false;
    CCRect own;
    const CCRect box = m_pExtras ? m_pExtras->cascadeBoundingBox : CCRectZero;
    if (box.size.width > 0 && box.size.height > 0) {
        own = CCRectApplyAffineTransform(box, nodeToParentTransform());
        hasOwnBox = true;
    } else {
        const CCSize& textureSize = getTextureSize();
        if (textureSize.width > 0 && textureSize.height > 0) {
            own = CCRectApplyAffineTransform(CCRectMake(0, 0, textureSize.width, textureSize.height),
                                             nodeToParentTransform());
            hasOwnBox = true;
        }
    }
    if (hasOwnBox) {
        result = first ? own : unionOf(result, own);
    }

    // The result is in the parent's space by now, so the parent's world transform is the one to
    // apply, not this node's.
    if (convertToWorld && m_pParent) {
        result = CCRectApplyAffineTransform(result, m_pParent->nodeToWorldTransform());
    }
    return result;
}

NS_FN_END
