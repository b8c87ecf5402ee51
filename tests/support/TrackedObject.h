// A CCObject that writes its tag into a log when it dies, and a copyable variant,
// so tests can see when and in which order objects are destroyed.
#ifndef FENNEC_TESTS_SUPPORT_TRACKEDOBJECT_H
#define FENNEC_TESTS_SUPPORT_TRACKEDOBJECT_H

#include <vector>

#include "cocoa/CCObject.h"

namespace fennec_test {

class TrackedObject : public fennec::CCObject
{
public:
    TrackedObject(int tag, std::vector<int>* deaths = nullptr) : m_tag(tag), m_deaths(deaths) {}
    ~TrackedObject() override
    {
        if (m_deaths)
            m_deaths->push_back(m_tag);
    }

    int tag() const { return m_tag; }

protected:
    int m_tag;
    std::vector<int>* m_deaths;
};

// Copies carry the same tag and share (do not copy) what they point to.
class CopyableObject : public TrackedObject
{
public:
    CopyableObject(int tag, fennec::CCObject* shared = nullptr, std::vector<int>* deaths = nullptr)
        : TrackedObject(tag, deaths), m_shared(shared)
    {
    }

    fennec::CCObject* copyWithZone(fennec::CCZone* pZone) override
    {
        CC_UNUSED_PARAM(pZone);
        return new CopyableObject(m_tag, m_shared, m_deaths);
    }

    bool isEqual(const fennec::CCObject* pObject) override
    {
        const CopyableObject* other = dynamic_cast<const CopyableObject*>(pObject);
        return other && other->m_tag == m_tag;
    }

    fennec::CCObject* shared() const { return m_shared; }

private:
    fennec::CCObject* m_shared;
};

} // namespace fennec_test

#endif
