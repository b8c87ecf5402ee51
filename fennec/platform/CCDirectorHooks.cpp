// Storage of the calls up to the director.
#include "platform/CCDirectorHooks.h"

NS_FN_BEGIN

CCDirectorHooks& ccDirectorHooks()
{
    static CCDirectorHooks hooks;
    return hooks;
}

NS_FN_END
