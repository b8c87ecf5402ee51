// The timelines of one scene file as the reader hands them over: the named sequences,
// the sequence to start after loading, and, for script-controlled files, the callback
// keyframes scripts may bind.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBANIMATIONMANAGER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBANIMATIONMANAGER_H

#include "cocoa/CCArray.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace fennec {
namespace extension {

class CCBSequence;

class CCBAnimationManager : public CCObject
{
public:
    CCBAnimationManager();
    ~CCBAnimationManager() override;
    virtual bool init();

    CCArray* getSequences() const { return m_pSequences; }
    void setSequences(CCArray* pSequences);
    // The sequence with this id, or NULL when the file names none.
    CCBSequence* getSequence(int nSequenceId) const;
    int getSequenceId(const char* pSequenceName) const;

    int getAutoPlaySequenceId() const { return m_nAutoPlaySequenceId; }
    void setAutoPlaySequenceId(int nId) { m_nAutoPlaySequenceId = nId; }
    const CCSize& getRootContainerSize() const { return m_rootContainerSize; }
    void setRootContainerSize(const CCSize& size) { m_rootContainerSize = size; }
    CCArray* getKeyframeCallbacks() const { return m_pKeyframeCallbacks; }
    bool isJSControlled() const { return m_bJSControlled; }
    void setJSControlled(bool controlled) { m_bJSControlled = controlled; }

private:
    CCArray* m_pSequences = NULL;
    int m_nAutoPlaySequenceId = 0;
    CCSize m_rootContainerSize;
    CCArray* m_pKeyframeCallbacks = NULL;
    bool m_bJSControlled = false;
};

} // namespace extension
} // namespace fennec

#endif
