// A bone's sprite display: placed inside its bone, it writes its quad in armature space into the
// atlas it shares with every skin cut from the same image, and the armature draws that atlas.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCSKIN_H
#define FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCSKIN_H

#include "extensions/CCArmature/datas/CCDatas.h"
#include "sprite_nodes/CCSprite.h"

NS_FN_EXT_BEGIN

class CCBone;

class CCSkin : public CCSprite
{
public:
    static CCSkin* create();
    static CCSkin* createWithSpriteFrameName(const char* pszSpriteFrameName);

    CCSkin();
    virtual ~CCSkin();

    // The shared atlas, held by the skin: the sprite-sheet loader that made it may be purged
    // while the skin is still drawn.
    void setTextureAtlas(CCTextureAtlas* atlas);

    // Skin space to armature space, through the bone's world transform.
    virtual void updateTransform();
    // Appends the quad to the shared atlas; drawing is the armature's.
    virtual void draw();

    virtual const CCBaseData& getSkinData() { return m_sSkinData; }
    virtual void setSkinData(const CCBaseData& data);
    virtual CCBone* getBone() { return m_pBone; }
    virtual void setBone(CCBone* bone) { m_pBone = bone; }

protected:
    CCBaseData m_sSkinData;
    CCBone* m_pBone;
    CCAffineTransform m_tSkinTransform;
    CCTextureAtlas* m_pHeldAtlas;
};

NS_FN_EXT_END

#endif
