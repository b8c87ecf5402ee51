// The ETC reader of a platform without ETC textures.
#include "textures/CCTextureETC.h"

NS_FN_BEGIN

CCTextureETC::CCTextureETC()
    : m_uName(0)
    , m_uWidth(0)
    , m_uHeight(0)
{
}

CCTextureETC::~CCTextureETC()
{
}

bool CCTextureETC::initWithFile(const char* file)
{
    (void)file;
    release();
    return false;
}

NS_FN_END
