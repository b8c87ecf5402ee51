// One row (or column) of a table view; its sort id is its index in the table.
#ifndef FENNEC_EXTENSIONS_GUI_CCTABLEVIEWCELL_H
#define FENNEC_EXTENSIONS_GUI_CCTABLEVIEWCELL_H

#include "base_nodes/CCNode.h"
#include "extensions/GUI/CCScrollView/CCSorting.h"

NS_FN_EXT_BEGIN

class CCTableViewCell : public fennec::CCNode, public CCSortableObject
{
public:
    CCTableViewCell() : m_uIdx(CC_INVALID_INDEX) {}
    static CCTableViewCell* create();

    unsigned int getIdx() { return m_uIdx; }
    void setIdx(unsigned int uIdx) { m_uIdx = uIdx; }
    // Taken off the table: no index.
    void reset() { m_uIdx = CC_INVALID_INDEX; }

    virtual void setObjectID(unsigned int uIdx) override { m_uIdx = uIdx; }
    virtual unsigned int getObjectID() override { return m_uIdx; }

private:
    unsigned int m_uIdx;
};

NS_FN_EXT_END

#endif
