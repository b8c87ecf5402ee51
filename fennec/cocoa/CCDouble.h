// A boxed double, one of the values that configuration and scripts exchange.
#ifndef FENNEC_COCOA_CCDOUBLE_H
#define FENNEC_COCOA_CCDOUBLE_H

#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCDouble : public CCObject
{
public:
    CCDouble(double v) : m_value(v) {}

    double getValue() const { return m_value; }

    static CCDouble* create(double v)
    {
        CCDouble* pRet = new CCDouble(v);
        pRet->autorelease();
        return pRet;
    }

    virtual void acceptVisitor(CCDataVisitor& visitor) { visitor.visit(this); }

private:
    double m_value;
};

NS_FN_END

#endif
