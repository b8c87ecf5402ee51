// What an owner of a scene file implements to receive its outlets, callbacks and
// custom properties, and to hear when a node is complete. The reader asks the target
// named in the file first and its own fallback object second.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBOWNERPROTOCOLS_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBOWNERPROTOCOLS_H

#include "actions/CCActionInstant.h"
#include "extensions/GUI/CCControlExtension/CCInvocation.h"
#include "menu_nodes/CCMenuItem.h"

namespace fennec {

class CCNode;
class CCObject;

namespace extension {

class CCBValue;
class CCNodeLoader;

class CCBSelectorResolver
{
public:
    virtual ~CCBSelectorResolver() {}
    virtual SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject* pTarget, const char* pSelectorName) = 0;
    // Resolves the callback keyframes of timelines; owners without any answer none.
    virtual SEL_CallFuncN onResolveCCBCCCallFuncSelector(CCObject*, const char*) { return NULL; }
    virtual SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject* pTarget, const char* pSelectorName) = 0;
};

class CCBMemberVariableAssigner
{
public:
    virtual ~CCBMemberVariableAssigner() {}
    // True when the outlet was taken.
    virtual bool onAssignCCBMemberVariable(CCObject* pTarget, const char* pMemberVariableName, CCNode* pNode) = 0;
    virtual bool onAssignCCBCustomProperty(CCObject*, const char*, CCBValue*) { return false; }
};

class CCBScriptOwnerProtocol
{
public:
    virtual ~CCBScriptOwnerProtocol() {}
    virtual CCBSelectorResolver* createNew() = 0;
};

class CCNodeLoaderListener
{
public:
    virtual ~CCNodeLoaderListener() {}
    virtual void onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader) = 0;
};

} // namespace extension
} // namespace fennec

#endif
