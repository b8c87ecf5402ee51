// The node that shows a skeletal armature: builds its bones from the registered data, plays its
// movements and draws the bones' displays itself, one draw per run of skins on the same atlas.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_CCARMATURE_H
#define FENNEC_EXTENSIONS_CCARMATURE_CCARMATURE_H

#include <string>

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "extensions/CCArmature/CCBone.h"
#include "extensions/CCArmature/animation/CCArmatureAnimation.h"
#include "extensions/CCArmature/external_tool/sigslot.h"

NS_FN_BEGIN
class CCTextureAtlas;
NS_FN_END

NS_FN_EXT_BEGIN

class CCBatchNode;

class CCArmature : public CCNode, public CCBlendProtocol, public sigslot::has_slots<sigslot::multi_threaded_local>
{
public:
    static CCArmature* create();
    // No name (or an empty one) makes an empty armature registered as "new_armature".
    static CCArmature* create(const char* name);
    static CCArmature* create(const char* name, CCBone* parentBone);

    CCArmature();
    virtual ~CCArmature();

    virtual bool init();
    virtual bool init(const char* name);
    virtual bool init(const char* name, CCBone* parentBone);

    // A parent name no bone has makes a top bone, or on a child armature a child of its bone.
    virtual void addBone(CCBone* bone, const char* parentName);
    virtual CCBone* getBone(const char* name) const;
    virtual void changeBoneParent(CCBone* bone, const char* parentName);
    virtual void removeBone(CCBone* bone, bool recursion);
    CCDictionary* getBoneDic() { return m_pBoneDic; }

    // The topmost bone whose sprite display holds the point, in the armature's space.
    CCBone* getBoneAtPoint(float x, float y);

    virtual void update(float dt);
    virtual void draw();
    virtual void visit();
    virtual CCRect boundingBox();
    virtual CCAffineTransform nodeToParentTransform();
    // Content size, offset point and anchor follow the bounding box.
    virtual void updateOffsetPoint();

    void connectMovementEventSignal(int handler);
    void disconnectMovementEventSignal();
    void onMovementEvent(CCArmature* armature, MovementEventType type, const char* movementID);
    int getMovementEventHandler() { return m_nMovementEventHandler; }

    virtual void setBlendFunc(ccBlendFunc blendFunc) { m_sBlendFunc = blendFunc; }
    virtual ccBlendFunc getBlendFunc() { return m_sBlendFunc; }

    virtual CCArmatureAnimation* getAnimation() { return m_pAnimation; }
    virtual void setAnimation(CCArmatureAnimation* animation);
    virtual CCArmatureData* getCCArmatureData() { return m_pArmatureData; }
    // Held: the data manager may be purged while the armature is still shown.
    virtual void setCCArmatureData(CCArmatureData* data);
    virtual CCBatchNode* getBatchNode() { return m_pBatchNode; }
    virtual void setBatchNode(CCBatchNode* batchNode) { m_pBatchNode = batchNode; }
    virtual std::string getName() { return m_strName; }
    virtual void setName(const std::string& name) { m_strName = name; }
    virtual CCTextureAtlas* getTextureAtlas() { return m_pAtlas; }
    // Held, like the skins' atlases: the sprite-sheet loader that made it may be purged.
    virtual void setTextureAtlas(CCTextureAtlas* atlas);
    virtual CCBone* getParentBone() { return m_pParentBone; }
    virtual void setParentBone(CCBone* parentBone) { m_pParentBone = parentBone; }
    const CCPoint& getOffsetPoint() { return m_pOffsetPoint; }
    // The top-level armature that draws this one (itself when it is not a child armature).
    CCArmature* topArmature();

protected:
    CCBone* createBone(const char* boneName);
    // Draws what the atlas collected and empties it.
    void flushAtlas();
    void setupGLState();

    CCArmatureAnimation* m_pAnimation;
    CCArmatureData* m_pArmatureData;
    CCBatchNode* m_pBatchNode;
    std::string m_strName;
    CCTextureAtlas* m_pAtlas;
    CCBone* m_pParentBone;
    CCDictionary* m_pBoneDic;
    CCArray* m_pTopBoneList;
    ccBlendFunc m_sBlendFunc;
    CCPoint m_pOffsetPoint;
    int m_nMovementEventHandler;

private:
    CCArmature(const CCArmature&) = delete;
    CCArmature& operator=(const CCArmature&) = delete;
};

NS_FN_EXT_END

#endif
