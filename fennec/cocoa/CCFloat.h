// A boxed float, one of the values that configuration and scripts exchange.
#ifndef FENNEC_COCOA_CCFLOAT_H
#define FENNEC_COCOA_CCFLOAT_H

#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCFloat : public CCObject
{
public:
    CCFloat(float v) : m_value(v) {}

    float getValue() const { return m_value; }

    static CCFloat* create(float v)
    {
        CCFloat* pRet = new CCFloat(v);
        pRet->autorelease();
        return pRet;
    }

    virtual void acceptVisitor(CCDataVisitor& visitor) { visitor.visit(this); }

private:
    float m_value;
};

NS_FN_END

#endif
