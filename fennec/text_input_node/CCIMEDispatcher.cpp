// Attachment rules and delivery of keyboard text and notifications.
#include "text_input_node/CCIMEDispatcher.h"

#include <algorithm>
#include <list>

// Registers text receivers and routes keyboard events to them. A delegate's constructor enters it
// in the shared dispatcher's list and its destructor takes it out, so the list holds plain
// pointers and owns nothing. Typed text and deletions go to the one attached delegate, while show
// and hide events go through the whole list. Attaching needs a registered delegate and the consent
// of both sides, and the did-callbacks run only after the attachment pointer has changed.
NS_FN_BEGIN

CCIMEDelegate::CCIMEDelegate()
{
    CCIMEDispatcher::sharedDispatcher()->addDelegate(this);
}

CCIMEDelegate::~CCIMEDelegate()
{
    // The derived part is already destroyed here, so removeDelegate works on the address alone and
    // calls no virtual method.
    CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool CCIMEDelegate::attachWithIME()
{
    return CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool CCIMEDelegate::detachWithIME()
{
    return CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

typedef std::list<CCIMEDelegate*> DelegateList;
typedef DelegateList::iterator DelegateIter;

class CCIMEDispatcher::Impl
{
public:
    Impl() : m_DelegateWithIme(NULL) {}

    void init() { m_DelegateWithIme = NULL; }

    DelegateIter findDelegate(CCIMEDelegate* pDelegate)
    {
        return std::find(m_DelegateList.begin(), m_DelegateList.end(), pDelegate);
    }

    // A notification goes to every receiver, newest first. A receiver may detach, attach
    // or go away while it handles it, so the walk goes over a snapshot and skips
    // receivers that left the list meanwhile.
    template <typename Call>
    void notifyAll(Call call)
    {
        // The copy fixes who is asked: a receiver registered during the walk waits for the next
        // event. With C, B, A in the list and C's handler destroying B, the walk skips B and still
        // reaches A.
        const DelegateList snapshot = m_DelegateList;
        for (CCIMEDelegate* pDelegate : snapshot) {
            if (findDelegate(pDelegate) != m_DelegateList.end()) {
                call(pDelegate);
            }
        }
    }

    DelegateList m_DelegateList;
    CCIMEDelegate* m_DelegateWithIme;
};

CCIMEDispatcher::CCIMEDispatcher() : m_pImpl(new CCIMEDispatcher::Impl)
{
    m_pImpl->init();
}

CCIMEDispatcher::~CCIMEDispatcher()
{
    delete m_pImpl;
    m_pImpl = NULL;
}

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher()
{
    // The first delegate's constructor calls this at the latest, so the dispatcher is complete
    // before any delegate is, and static destruction, running in reverse, ends delegates with
    // static storage first.
    static CCIMEDispatcher s_instance;
    return &s_instance;
}

void CCIMEDispatcher::addDelegate(CCIMEDelegate* pDelegate)
{
    if (!pDelegate || !m_pImpl) {
        return;
    }
    // A second entry would hear each event twice, and removeDelegate erases one entry only, so the
    // other would point at a destroyed object.
    if (m_pImpl->findDelegate(pDelegate) != m_pImpl->m_DelegateList.end()) {
        return;
    }
    m_pImpl->m_DelegateList.push_front(pDelegate);
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* pDelegate)
{
    if (!m_pImpl || !pDelegate) {
        return false;
    }
    // removeDelegate leaves the attachment alone for a pointer that is not listed, so an unlisted
    // receiver must not become the attached one.
    if (m_pImpl->findDelegate(pDelegate) == m_pImpl->m_DelegateList.end()) {
        return false;
    }
    CCIMEDelegate* pOld = m_pImpl->m_DelegateWithIme;
    if (pOld) {
        // Both must agree before anything changes.
        if (!pOld->canDetachWithIME() || !pDelegate->canAttachWithIME()) {
            return false;
        }
        // Nobody is attached when the old receiver's didDetachWithIME starts, so text dispatched
        // at that moment is dropped.
        m_pImpl->m_DelegateWithIme = NULL;
        pOld->didDetachWithIME();
        m_pImpl->m_DelegateWithIme = pDelegate;
        pDelegate->didAttachWithIME();
        return true;
    }
    if (!pDelegate->canAttachWithIME()) {
        return false;
    }
    m_pImpl->m_DelegateWithIme = pDelegate;
    pDelegate->didAttachWithIME();
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* pDelegate)
{
    if (!m_pImpl || !pDelegate || m_pImpl->m_DelegateWithIme != pDelegate) {
        return false;
    }
    if (!pDelegate->canDetachWithIME()) {
        return false;
    }
    m_pImpl->m_DelegateWithIme = NULL;
    pDelegate->didDetachWithIME();
    return true;
}

void CCIMEDispatcher::removeDelegate(CCIMEDelegate* pDelegate)
{
    if (!pDelegate || !m_pImpl) {
        return;
    }
    DelegateIter it = m_pImpl->findDelegate(pDelegate);
    if (it == m_pImpl->m_DelegateList.end()) {
        return;
    }
    if (m_pImpl->m_DelegateWithIme == pDelegate) {
        m_pImpl->m_DelegateWithIme = NULL;
    }
    m_pImpl->m_DelegateList.erase(it);
}

CCIMEDelegate* CCIMEDispatcher::getAttachedDelegate() const
{
    return m_pImpl ? m_pImpl->m_DelegateWithIme : NULL;
}

void CCIMEDispatcher::dispatchInsertText(const char* pText, int nLen)
{
    if (!m_pImpl || !pText || nLen <= 0 || !m_pImpl->m_DelegateWithIme) {
        return;
    }
    m_pImpl->m_DelegateWithIme->insertText(pText, nLen);
}

void CCIMEDispatcher::dispatchDeleteBackward()
{
    if (!m_pImpl || !m_pImpl->m_DelegateWithIme) {
        return;
    }
    m_pImpl->m_DelegateWithIme->deleteBackward();
}

const char* CCIMEDispatcher::getContentText()
{
    if (!m_pImpl || !m_pImpl->m_DelegateWithIme) {
        return "";
    }
    // The base delegate returns 0 here, which becomes an empty string, so the caller never gets
    // NULL.
    const char* pText = m_pImpl->m_DelegateWithIme->getContentText();
    return pText ? pText : "";
}

void CCIMEDispatcher::dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info)
{
    if (m_pImpl) {
        // The receivers share one info object by reference, so a change made by one is seen by
        // those after it.
        m_pImpl->notifyAll([&info](CCIMEDelegate* d) { d->keyboardWillShow(info); });
    }
}

void CCIMEDispatcher::dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info)
{
    if (m_pImpl) {
        m_pImpl->notifyAll([&info](CCIMEDelegate* d) { d->keyboardDidShow(info); });
    }
}

void CCIMEDispatcher::dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info)
{
    if (m_pImpl) {
        m_pImpl->notifyAll([&info](CCIMEDelegate* d) { d->keyboardWillHide(info); });
    }
}

void CCIMEDispatcher::dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info)
{
    if (m_pImpl) {
        m_pImpl->notifyAll([&info](CCIMEDelegate* d) { d->keyboardDidHide(info); });
    }
}

NS_FN_END
