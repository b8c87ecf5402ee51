// Autorelease pools: a pool takes over one reference per autorelease and gives
// them all back when the frame loop drains it.
#ifndef FENNEC_COCOA_CCAUTORELEASEPOOL_H
#define FENNEC_COCOA_CCAUTORELEASEPOOL_H

#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCArray;

class CCAutoreleasePool : public CCObject
{
    // One entry, and one reference, per autorelease not yet drained.
    CCArray* m_pManagedObjectArray;

public:
    CCAutoreleasePool();
    ~CCAutoreleasePool();

    void addObject(CCObject* pObject);
    // Takes a dying object's entries out without releasing them.
    void removeObject(CCObject* pObject);
    void clear();

    // Entries waiting for the next drain.
    unsigned int count() const;
};

class CCPoolManager
{
    // Bottom pool first; the stack holds the only reference to each pool.
    CCArray* m_pReleasePoolStack;
    CCAutoreleasePool* m_pCurReleasePool;

public:
    CCPoolManager();
    ~CCPoolManager();

    void finalize();
    void push();
    void pop();

    void removeObject(CCObject* pObject);
    void addObject(CCObject* pObject);

    CCAutoreleasePool* getCurReleasePool();
    unsigned int poolCount() const;

    static CCPoolManager* sharedPoolManager();
    static void purgePoolManager();
};

NS_FN_END

#endif
