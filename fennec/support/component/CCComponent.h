// A named piece of behaviour attached to a node and updated with it every frame.
#ifndef FENNEC_SUPPORT_COMPONENT_CCCOMPONENT_H
#define FENNEC_SUPPORT_COMPONENT_CCCOMPONENT_H

#include <string>

#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCNode;

class CCComponent : public CCObject
{
protected:
    CCComponent();

public:
    virtual ~CCComponent();

    static CCComponent* create();

    // Hooks for derived components; the base does nothing in any of them.
    virtual void update(float delta);
    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    virtual void serialize(void* r);
    virtual bool isEnabled() const;
    virtual void setEnabled(bool b);
    virtual CCNode* getNode();
    virtual void setNode(CCNode* pNode);

    const char* getName() const;
    void setOwner(CCNode* pOwner);
    CCNode* getOwner() const;

protected:
    CCNode* m_pOwner;
    std::string m_strName;
    bool m_bEnabled;
};

NS_FN_END

#endif
