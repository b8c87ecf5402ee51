// A boxed int, one of the values that configuration and scripts exchange.
#ifndef FENNEC_COCOA_CCINTEGER_H
#define FENNEC_COCOA_CCINTEGER_H

#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCInteger : public CCObject
{
public:
    CCInteger(int v) : m_value(v) {}

    int getValue() const { return m_value; }

    static CCInteger* create(int v)
    {
        CCInteger* pRet = new CCInteger(v);
        pRet->autorelease();
        return pRet;
    }

    virtual void acceptVisitor(CCDataVisitor& visitor) { visitor.visit(this); }

private:
    int m_value;
};

NS_FN_END

#endif
