// One bone of an armature: a node whose tween data (its current pose and colour) becomes, through
// its parent bones, a transform in the armature's space. Bones form a tree of their own next to the
// node tree: a parent bone and child bones in order of addition.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_CCBONE_H
#define FENNEC_EXTENSIONS_CCARMATURE_CCBONE_H

#include <string>

#include "base_nodes/CCNode.h"
#include "extensions/CCArmature/datas/CCDatas.h"

NS_FN_EXT_BEGIN

class CCArmature;
class CCDisplayManager;
class CCTween;

class CCBone : public CCNode
{
public:
    static CCBone* create();
    static CCBone* create(const char* name);

    CCBone();
    virtual ~CCBone();

    virtual bool init();
    virtual bool init(const char* name);

    // A child that has a parent bone already is refused; one still listed after its parent link
    // was cleared gets the link back without a second entry.
    void addChildBone(CCBone* child);
    CCBone* getParentBone();
    void setParentBone(CCBone* parent);
    // With recursion, every descendant of the bone is unlinked as well, depth first.
    void removeChildBone(CCBone* bone, bool recursion);
    void removeFromParent(bool recursion);
    using CCNode::removeFromParent;

    // One frame: the world transform when this bone or an ancestor changed, then the child bones.
    virtual void update(float dt);

    // The colour and opacity the bone's display shows: the node's cascaded values times the tween
    // data's colour, channel by channel over 255.
    ccColor3B displayColor();
    GLubyte displayOpacity();

    // Pushes the displayed colour and opacity into the current display.
    void updateColor();
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);

    // Bones take child bones (addChildBone) and show displays; node children are refused.
    using CCNode::addChild;
    virtual void addChild(CCNode* child, int zOrder, int tag);

    void addDisplay(CCDisplayData* displayData, int index);
    void removeDisplay(int index);
    void changeDisplayByIndex(int index, bool force);

    // Only a change reorders the bone among the armature's children.
    virtual void setZOrder(int zOrder);
    using CCNode::getChildren;
    // The child bones (NULL until the first), not node children.
    virtual CCArray* getChildren();

    virtual void setTransformDirty(bool dirty) { m_bBoneTransformDirty = dirty; }
    virtual bool isTransformDirty() { return m_bBoneTransformDirty; }
    // Bone space to armature space.
    virtual CCAffineTransform nodeToArmatureTransform() { return m_tWorldTransform; }

    virtual CCBoneData* getBoneData() { return m_pBoneData; }
    // Takes the record's name and z order; the armature reorders its children at its next visit.
    virtual void setBoneData(CCBoneData* boneData);
    virtual CCArmature* getArmature() { return m_pArmature; }
    // Also binds the tween to the armature's animation.
    virtual void setArmature(CCArmature* armature);
    virtual CCArmature* getChildArmature() { return m_pChildArmature; }
    virtual void setChildArmature(CCArmature* armature);
    virtual CCDisplayManager* getDisplayManager() { return m_pDisplayManager; }
    virtual void setDisplayManager(CCDisplayManager* manager);
    virtual CCTween* getTween() { return m_pTween; }
    virtual bool getIgnoreMovementBoneData() { return m_bIgnoreMovementBoneData; }
    virtual void setIgnoreMovementBoneData(const bool& ignore) { m_bIgnoreMovementBoneData = ignore; }
    virtual CCFrameData* getTweenData() { return m_pTweenData; }
    virtual std::string getName() { return m_strName; }
    virtual void setName(const std::string& name) { m_strName = name; }

protected:
    CCBoneData* m_pBoneData;
    CCArmature* m_pArmature;
    CCArmature* m_pChildArmature;
    CCDisplayManager* m_pDisplayManager;
    CCTween* m_pTween;
    bool m_bIgnoreMovementBoneData;
    CCFrameData* m_pTweenData;
    std::string m_strName;
    CCArray* m_pChildBones;
    CCBone* m_pParentBone;
    bool m_bBoneTransformDirty;
    CCAffineTransform m_tWorldTransform;

private:
    CCBone(const CCBone&) = delete;
    CCBone& operator=(const CCBone&) = delete;
};

NS_FN_EXT_END

#endif
