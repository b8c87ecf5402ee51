// The reader of ETC (".pkm") textures. The phone build has no ETC support, and this one keeps
// its behaviour: games that ship ".pkm" files get the same refusal everywhere.
#ifndef FENNEC_TEXTURES_CCTEXTUREETC_H
#define FENNEC_TEXTURES_CCTEXTUREETC_H

#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

NS_FN_BEGIN

class CCTextureETC : public CCObject
{
public:
    CCTextureETC();
    virtual ~CCTextureETC();

    // Loads nothing: the reader releases itself and answers false.
    bool initWithFile(const char* file);

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }

private:
    GLuint m_uName;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
};

NS_FN_END

#endif
