// Operations scripts apply to whole node trees: an outline for a system-font label drawn
// into a render texture, GL programs compiled from script sources and cached by key, label
// and particle adjustments down a tree, copies of nodes made setting by setting, and moving a
// node to another parent without moving it on screen.
#ifndef FENNEC_EXTERNAL_LUAPROXY_UI_UIUTIL_H
#define FENNEC_EXTERNAL_LUAPROXY_UI_UIUTIL_H

#include "base_nodes/CCNode.h"

NS_FN_BEGIN

class CCGLProgram;
class CCLabelBMFont;
class CCLabelTTF;
class CCParticleSystem;
class CCRenderTexture;
class CCSprite;
class LuaEventHandler;

namespace extension {
class CCControlButton;
class CCScale9Sprite;
}

class UIUtil
{
public:
    // The label's outline: the label drawn 24 times round a circle of the size's radius in
    // the colour, additively. NULL without a label, a texture or a size above 0.
    static CCRenderTexture* createStroke(CCLabelTTF* label, float size, const ccColor3B& color);
    // The program cached under the key, else one built from the sources and cached; NULL when
    // they do not compile or link. The sources of a cached key are ignored.
    static CCGLProgram* shaderForKey(const char* key, const char* vertexSource, const char* fragmentSource);
    static void setShaderWithChildren(CCNode* node, CCGLProgram* program);
    // Renders labels at scale times their resolution while keeping their size on screen.
    static void fixLabel(CCNode* node, float scale, bool recursive, const char* fontName);
    static void fixParticle(CCNode* node, float duration, float life, bool recursive);
    // The handler's menu action receives each particle system.
    static void fixParticleWithHandler(CCNode* node, LuaEventHandler* handler, bool recursive);

    // A node of the same kind with the same settings (labels without their text, nine-slice
    // sprites without their image); children too when recursive, except under a button.
    static CCNode* copyNode(CCNode* node, bool recursive = true);
    static void duplicate(CCNode* target, CCNode* source);
    static void duplicate(CCLabelTTF* target, CCLabelTTF* source);
    static void duplicate(CCLabelBMFont* target, CCLabelBMFont* source);
    static void duplicate(CCSprite* target, CCSprite* source);
    static void duplicate(extension::CCScale9Sprite* target, extension::CCScale9Sprite* source);
    static void duplicate(extension::CCControlButton* target, extension::CCControlButton* source);
    static void duplicate(CCParticleSystem* target, CCParticleSystem* source);
    // The form the kind name picks ("CCSprite", "CCLabelTTF", ...; any other name the node
    // form); nothing is copied when either node is not of that kind.
    static void duplicate(CCNode* target, CCNode* source, const char* kindName);

    // Moves the node under the new parent where it was on screen; a tag of 0 becomes -1.
    static CCNode* changeParent(CCNode* node, CCNode* newParent, int zOrder = 0, int tag = -1);
    // The node's position in the other node's space; (0, 0) when either is missing or the
    // node has no parent to place it.
    static CCPoint positionRelative(CCNode* node, CCNode* other);
};

NS_FN_END

#endif
