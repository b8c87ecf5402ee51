// Helpers for the deep copies of the containers (CCArray, CCDictionary).
#pragma once

#include "cocoa/CCObject.h"

NS_FN_BEGIN

namespace detail {

// Clears a copying flag however the copy ends, also when a misuse check unwinds it.
class CopyingScope
{
public:
    explicit CopyingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CopyingScope() { m_flag = false; }
    CopyingScope(const CopyingScope&) = delete;
    CopyingScope& operator=(const CopyingScope&) = delete;

private:
    bool& m_flag;
};

// Lets a std::unique_ptr hold a half-built copy, so a copy that unwinds does not leak it.
struct ReleaseObject {
    void operator()(CCObject* object) const { object->release(); }
};

} // namespace detail

NS_FN_END
