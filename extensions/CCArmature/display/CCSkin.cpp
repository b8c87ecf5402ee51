// Skins: the placement inside the bone and the quad written in armature space.
#include "extensions/CCArmature/display/CCSkin.h"

#include "extensions/CCArmature/CCArmature.h"
#include "extensions/GUI/CCControlExtension/RetainedField.h"
#include "textures/CCTextureAtlas.h"

// Places a sprite inside a bone and writes its four corners into a texture atlas. setSkinData
// turns the record into a local transform, updateTransform joins that with the bone's, and draw
// applies the result to the corners. draw uses whatever transform updateTransform last left, so
// the update has to come first in a frame.
NS_FN_EXT_BEGIN

CCSkin* CCSkin::create()
{
    CCSkin* skin = new CCSkin();
    if (!skin->init()) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

CCSkin* CCSkin::createWithSpriteFrameName(const char* pszSpriteFrameName)
{
    CCSkin* skin = new CCSkin();
    if (!skin->initWithSpriteFrameName(pszSpriteFrameName)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

CCSkin::CCSkin()
: m_pBone(nullptr)
, m_tSkinTransform(CCAffineTransformMake(1, 0, 0, 1, 0, 0))
, m_pHeldAtlas(nullptr)
{
}

CCSkin::~CCSkin()
{
    CC_SAFE_RELEASE(m_pHeldAtlas);
}

void CCSkin::setTextureAtlas(CCTextureAtlas* atlas)
{
    replaceRetained(m_pHeldAtlas, atlas);
    CCSprite::setTextureAtlas(atlas);
}

void CCSkin::setSkinData(const CCBaseData& data)
{
    m_sSkinData.copy(&data);
    setScaleX(data.scaleX);
    setScaleY(data.scaleY);
    // The record's angle is in radians and setRotation takes degrees, so 0.5 becomes about 28.65.
    setRotation(data.skewX * 57.29578f);
    setPosition(ccp(data.x, data.y));
    // The local transform is saved now because updateTransform later overwrites m_sTransform with
    // the joined one.
    m_tSkinTransform = nodeToParentTransform();
}

void CCSkin::updateTransform()
{
    const CCAffineTransform bone =
        m_pBone != nullptr ? m_pBone->nodeToArmatureTransform() : CCAffineTransformMake(1, 0, 0, 1, 0, 0);
    // The skin's node transform is its place in the armature, so hit tests and boxes use it too.
    m_sTransform = CCAffineTransformConcat(m_tSkinTransform, bone);
    // Left dirty, the transform would be rebuilt from position, scale and rotation, and the bone's
    // part would be lost.
    m_bTransformDirty = false;
}

void CCSkin::draw()
{
    if (m_bVisible) {
        const float x1 = m_obOffsetPosition.x;
        const float y1 = m_obOffsetPosition.y;
        const float x2 = x1 + m_obRect.size.width;
        const float y2 = y1 + m_obRect.size.height;
        CCAffineTransform t = m_sTransform;
        // A batched armature draws without its own transform on the matrix stack.
        if (m_pBone != nullptr && m_pBone->getArmature() != nullptr) {
            CCArmature* top = m_pBone->getArmature()->topArmature();
            if (top->getBatchNode() != nullptr)
                t = CCAffineTransformConcat(t, top->nodeToParentTransform());
        }
        // Each corner is multiplied by the matrix. With a = d = 2, b = c = 0, tx = 10 and ty = 5,
        // corner (3, 4) lands on (16, 13).
        m_sQuad.bl.vertices = vertex3(x1 * t.a + y1 * t.c + t.tx, x1 * t.b + y1 * t.d + t.ty, m_fVertexZ);
        m_sQuad.br.vertices = vertex3(x2 * t.a + y1 * t.c + t.tx, x2 * t.b + y1 * t.d + t.ty, m_fVertexZ);
        m_sQuad.tr.vertices = vertex3(x2 * t.a + y2 * t.c + t.tx, x2 * t.b + y2 * t.d + t.ty, m_fVertexZ);
        m_sQuad.tl.vertices = vertex3(x1 * t.a + y2 * t.c + t.tx, x1 * t.b + y2 * t.d + t.ty, m_fVertexZ);
    } else {
        // Four equal corners cover no area, so a hidden skin still takes a quad but shows nothing.
        m_sQuad.bl.vertices = m_sQuad.br.vertices = m_sQuad.tr.vertices = m_sQuad.tl.vertices = vertex3(0, 0, 0);
    }
    // The index is one past the last quad: with five quads in slots 0 to 4, this one goes into
    // slot 5. The atlas needs spare capacity for it.
    if (m_pobTextureAtlas != nullptr)
        m_pobTextureAtlas->updateQuad(&m_sQuad, m_pobTextureAtlas->getTotalQuads());
}

NS_FN_EXT_END
