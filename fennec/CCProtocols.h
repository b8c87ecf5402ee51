// The small interfaces that nodes of different families share: drawing with a blend
// function, drawing one texture, and showing a text.
#ifndef FENNEC_CCPROTOCOLS_H
#define FENNEC_CCPROTOCOLS_H

#include "ccTypes.h"

NS_FN_BEGIN

class CCTexture2D;

class CCBlendProtocol
{
public:
    virtual ~CCBlendProtocol() {}
    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc getBlendFunc(void) = 0;
};

class CCTextureProtocol : public CCBlendProtocol
{
public:
    virtual CCTexture2D* getTexture(void) = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;
};

class CCLabelProtocol
{
public:
    virtual ~CCLabelProtocol() {}
    virtual void setString(const char* label) = 0;
    virtual const char* getString(void) = 0;
};

NS_FN_END

#endif
