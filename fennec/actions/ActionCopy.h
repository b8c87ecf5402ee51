// The copy protocol as every action implements it: a subclass's copy creates the object
// and passes it down through the zone, so each level fills its own fields of one object.
#ifndef FENNEC_ACTIONS_ACTIONCOPY_H
#define FENNEC_ACTIONS_ACTIONCOPY_H

#include "cocoa/CCObject.h"

NS_FN_BEGIN

template <class T>
class ActionCopy
{
public:
    // Takes the object a subclass's copy carries in the zone, or makes a new T.
    explicit ActionCopy(CCZone* pZone)
    {
        if (pZone && pZone->m_pCopyObject) {
            m_pCopy = static_cast<T*>(pZone->m_pCopyObject);
            m_pZone = pZone;
        } else {
            m_pCopy = new T();
            m_ownZone.m_pCopyObject = m_pCopy;
            m_pZone = &m_ownZone;
        }
    }

    ActionCopy(const ActionCopy&) = delete;
    ActionCopy& operator=(const ActionCopy&) = delete;

    T* operator->() const { return m_pCopy; }
    T* get() const { return m_pCopy; }
    // The zone to hand to the base class's copy.
    CCZone* zone() const { return m_pZone; }

private:
    T* m_pCopy;
    CCZone* m_pZone;
    CCZone m_ownZone;
};

// A copy of an inner action, autoreleased so that the holder that retains it owns it alone.
template <class T>
T* ccAutoreleasedCopy(T* pAction)
{
    return pAction ? static_cast<T*>(pAction->copy()->autorelease()) : NULL;
}

NS_FN_END

#endif
