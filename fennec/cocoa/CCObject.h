// The root of every engine object: reference counting, autorelease bookkeeping,
// the script host's id and the copying protocol.
#ifndef FENNEC_COCOA_CCOBJECT_H
#define FENNEC_COCOA_CCOBJECT_H

#include <atomic>
#include <cstddef>

#include "ccMacros.h"
#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

class CCObject;
class CCDataVisitor;

// Carries the object a subclass already created down a copyWithZone chain.
class CCZone
{
public:
    CCZone(CCObject* pObject = NULL);

public:
    CCObject* m_pCopyObject;
};

class CCCopying
{
public:
    virtual CCObject* copyWithZone(CCZone* pZone);

protected:
    ~CCCopying() {}
};

class CCObject : public CCCopying
{
public:
    // Unique per process and never reused. Objects are also created on worker
    // threads (the ThreadSafe factories), so the counter is atomic.
    unsigned int m_uID;
    // The script host's id for this object; 0 until the object reaches scripts.
    int m_nLuaID;
    // Every pool walk reads and writes these two directly.
    unsigned int m_uReference;
    unsigned int m_uAutoReleaseCount;

public:
    CCObject();
    virtual ~CCObject();

    CCObject(const CCObject&) = delete;
    CCObject& operator=(const CCObject&) = delete;

    void release();
    void retain();
    CCObject* autorelease();
    CCObject* copy();
    bool isSingleReference() const;
    unsigned int retainCount() const;
    virtual bool isEqual(const CCObject* pObject);
    virtual void acceptVisitor(CCDataVisitor& visitor);
    virtual void update(float dt) { CC_UNUSED_PARAM(dt); }

    // The last id handed out; the next object gets this plus one.
    static unsigned int lastObjectId();

private:
    static std::atomic<unsigned int> uObjectCount;
};

NS_FN_END

#endif
