// The case-insensitive string hash behind class type ids.
#include "platform/TypeInfo.h"

#include <cstddef>

NS_FN_BEGIN

unsigned int getHashCodeByString(const char* key)
{
    unsigned int hash = 0;
    if (key == NULL)
        return hash;
    // ASCII upper-casing, so the hash does not depend on the process locale.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p != '\0'; ++p) {
        unsigned int byte = *p;
        if (byte >= 'a' && byte <= 'z')
            byte -= 'a' - 'A';
        hash = (hash * 16777619u) ^ byte;
    }
    return hash;
}

NS_FN_END
