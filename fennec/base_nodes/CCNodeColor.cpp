// Node colour and opacity: the real values as set and the displayed values that cascading
// parents pass down their subtree.
#include "base_nodes/CCNode.h"

NS_FN_BEGIN

void CCNode::setOpacity(GLubyte opacity)
{
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (!m_bCascadeOpacityEnabled) {
        return;
    }
    GLubyte parentOpacity = 255;
    if (m_pParent && m_pParent->isCascadeOpacityEnabled()) {
        parentOpacity = m_pParent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void CCNode::updateDisplayedOpacity(GLubyte parentOpacity)
{
    m_cDisplayedOpacity = static_cast<GLubyte>((int(parentOpacity) * int(m_cRealOpacity)) / 255.0);
    if (!m_bCascadeOpacityEnabled || m_pChildren == NULL) {
        return;
    }
    CCObject* child = NULL;
    CCARRAY_FOREACH(m_pChildren, child)
    {
        static_cast<CCNode*>(child)->updateDisplayedOpacity(m_cDisplayedOpacity);
    }
}

void CCNode::setColor(const ccColor3B& color)
{
    m_tDisplayedColor = m_tRealColor = color;
    if (!m_bCascadeColorEnabled) {
        return;
    }
    ccColor3B parentColor = ccWHITE;
    if (m_pParent && m_pParent->isCascadeColorEnabled()) {
        parentColor = m_pParent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void CCNode::updateDisplayedColor(const ccColor3B& parentColor)
{
    m_tDisplayedColor.r = static_cast<GLubyte>(parentColor.r * m_tRealColor.r / 255.0f);
    m_tDisplayedColor.g = static_cast<GLubyte>(parentColor.g * m_tRealColor.g / 255.0f);
    m_tDisplayedColor.b = static_cast<GLubyte>(parentColor.b * m_tRealColor.b / 255.0f);
    if (!m_bCascadeColorEnabled || m_pChildren == NULL) {
        return;
    }
    CCObject* child = NULL;
    CCARRAY_FOREACH(m_pChildren, child)
    {
        static_cast<CCNode*>(child)->updateDisplayedColor(m_tDisplayedColor);
    }
}

void CCNode::setOpacityModifyRGB(bool value)
{
    m_bOpacityModifyRGB = value;
    if (m_pChildren == NULL) {
        return;
    }
    CCObject* child = NULL;
    CCARRAY_FOREACH(m_pChildren, child)
    {
        static_cast<CCNode*>(child)->setOpacityModifyRGB(value);
    }
}

NS_FN_END
