// Class type hashes from run-time type names.
#ifndef FENNEC_PLATFORM_TYPEINFO_H
#define FENNEC_PLATFORM_TYPEINFO_H

#include <typeinfo>

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// Case-insensitive 32-bit hash: h = h * 16777619 XOR the upper-cased byte.
unsigned int getHashCodeByString(const char* key);

class TypeInfo
{
public:
    virtual int getClassTypeInfo() = 0;

protected:
    ~TypeInfo() {}
};

// The hash of T's run-time type name, computed once (thread-safe) and kept.
// Implementers answer getClassTypeInfo with ccClassTypeHash<TheirClass>().
template <class T>
int ccClassTypeHash()
{
    static const int hash = static_cast<int>(getHashCodeByString(typeid(T).name()));
    return hash;
}

NS_FN_END

#endif
