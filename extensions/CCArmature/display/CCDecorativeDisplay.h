// One display a bone can show: the node that shows it and the record it was made from.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCDECORATIVEDISPLAY_H
#define FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCDECORATIVEDISPLAY_H

#include "base_nodes/CCNode.h"
#include "extensions/CCArmature/datas/CCDatas.h"
#include "extensions/CCArmature/external_tool/sigslot.h"

NS_FN_EXT_BEGIN

class CCDecorativeDisplay : public CCObject, public sigslot::has_slots<>
{
public:
    static CCDecorativeDisplay* create();

    CCDecorativeDisplay();
    virtual ~CCDecorativeDisplay();

    virtual bool init();

    virtual CCNode* getDisplay() { return m_pDisplay; }
    // Holds the new node and lets the old one go.
    virtual void setDisplay(CCNode* display);
    virtual CCDisplayData* getDisplayData() { return m_pDisplayData; }
    virtual void setDisplayData(CCDisplayData* displayData);

protected:
    CCNode* m_pDisplay;
    CCDisplayData* m_pDisplayData;

private:
    CCDecorativeDisplay(const CCDecorativeDisplay&) = delete;
    CCDecorativeDisplay& operator=(const CCDecorativeDisplay&) = delete;
};

NS_FN_EXT_END

#endif
