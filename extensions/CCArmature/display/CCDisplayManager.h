// A bone's displays: the ordered list, the one shown and its node, and the point test.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCDISPLAYMANAGER_H
#define FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCDISPLAYMANAGER_H

#include "extensions/CCArmature/display/CCDecorativeDisplay.h"

NS_FN_EXT_BEGIN

class CCBone;

class CCDisplayManager : public CCObject
{
public:
    static CCDisplayManager* create(CCBone* bone);

    CCDisplayManager();
    virtual ~CCDisplayManager();

    bool init(CCBone* bone);
    void initDisplayList(CCBoneData* boneData);

    // An index outside the list appends.
    void addDisplay(CCDisplayData* displayData, int index);
    void removeDisplay(int index);
    // -1 hides; force holds the display against key frames until a call without it.
    void changeDisplayByIndex(int index, bool force);
    // A key frame's index: one outside the list (damaged file data) keeps the display shown.
    void changeDisplayByKeyFrame(int index);

    void setCurrentDecorativeDisplay(CCDecorativeDisplay* decoDisplay);
    CCDecorativeDisplay* getCurrentDecorativeDisplay() { return m_pCurrentDecoDisplay; }
    CCNode* getDisplayRenderNode() { return m_pDisplayRenderNode; }
    int getCurrentDisplayIndex() { return m_iDisplayIndex; }
    CCArray* getDecorativeDisplayList() { return m_pDecoDisplayList; }
    CCDecorativeDisplay* getDecorativeDisplayByIndex(int index);

    virtual void setVisible(bool visible);
    virtual bool isVisible() { return m_bVisible; }
    // In the armature's space; only sprite displays contain points.
    virtual bool containPoint(CCPoint& point);
    virtual bool containPoint(float x, float y);
    CCRect getBoundingBox();

    virtual bool getForceChangeDisplay() { return m_bForceChangeDisplay; }
    virtual void setForceChangeDisplay(const bool& force) { m_bForceChangeDisplay = force; }

protected:
    CCArray* m_pDecoDisplayList;
    CCNode* m_pDisplayRenderNode;
    CCDecorativeDisplay* m_pCurrentDecoDisplay;
    int m_iDisplayIndex;
    bool m_bForceChangeDisplay;
    bool m_bVisible;
    CCBone* m_pBone;
    bool m_bBadKeyFrameLogged;

private:
    CCDisplayManager(const CCDisplayManager&) = delete;
    CCDisplayManager& operator=(const CCDisplayManager&) = delete;
};

NS_FN_EXT_END

#endif
