// A boxed bool, one of the values that configuration and scripts exchange.
#ifndef FENNEC_COCOA_CCBOOL_H
#define FENNEC_COCOA_CCBOOL_H

#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCBool : public CCObject
{
public:
    CCBool(bool v) : m_value(v) {}

    bool getValue() const { return m_value; }

    static CCBool* create(bool v)
    {
        CCBool* pRet = new CCBool(v);
        pRet->autorelease();
        return pRet;
    }

    virtual void acceptVisitor(CCDataVisitor& visitor) { visitor.visit(this); }

private:
    bool m_value;
};

NS_FN_END

#endif
