// A bone's display: its node and its record, both held.
#include "extensions/CCArmature/display/CCDecorativeDisplay.h"

// Swaps a display's node or record while keeping the reference counts balanced; the destructor
// gives up whatever is still held.
NS_FN_EXT_BEGIN

namespace {

template <class Held>
void replaceHeld(Held*& field, Held* value)
{
    if (field == value)
        return;
    // Retaining comes before releasing, since the old object may own the last reference to the new
    // one. Null is accepted on both sides, so passing null just empties the field.
    CC_SAFE_RETAIN(value);
    CC_SAFE_RELEASE(field);
    field = value;
}

} // namespace

CCDecorativeDisplay* CCDecorativeDisplay::create()
{
    CCDecorativeDisplay* display = new CCDecorativeDisplay();
    if (!display->init()) {
        delete display;
        return nullptr;
    }
    display->autorelease();
    return display;
}

CCDecorativeDisplay::CCDecorativeDisplay()
: m_pDisplay(nullptr)
, m_pDisplayData(nullptr)
{
}

CCDecorativeDisplay::~CCDecorativeDisplay()
{
    CC_SAFE_RELEASE(m_pDisplayData);
    CC_SAFE_RELEASE(m_pDisplay);
}

bool CCDecorativeDisplay::init()
{
    return true;
}

void CCDecorativeDisplay::setDisplay(CCNode* display)
{
    replaceHeld(m_pDisplay, display);
}

void CCDecorativeDisplay::setDisplayData(CCDisplayData* displayData)
{
    replaceHeld(m_pDisplayData, displayData);
}

NS_FN_EXT_END
