// Display nodes: skins, child armatures and particle systems, built from records and kept in
// step with their bones.
#include "extensions/CCArmature/display/CCDisplayFactory.h"

#include "extensions/CCArmature/CCArmature.h"
#include "extensions/CCArmature/CCBone.h"
#include "extensions/CCArmature/display/CCSkin.h"
#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "extensions/CCArmature/utils/CCSpriteFrameCacheHelper.h"
#include "extensions/CCArmature/utils/CCTransformHelp.h"
#include "particle_nodes/CCParticleSystemQuad.h"

// Chooses by a record's kind number how a bone's display is made and moved. The add path stores a
// private copy of the record in the decorative display and then builds the node from it; the
// create path builds from the record already stored there. Both end by handing the node to the
// decorative display, which holds it. The update path later passes the bone's state to that node.
// Shader records and unknown kinds fall through each switch and get no node.
NS_FN_EXT_BEGIN

void CCDisplayFactory::addDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData)
{
    // The number also decides which class the record is cast to further down, without a check, so
    // it must agree with the record's real type. The record must not be null.
    switch (displayData->displayType) {
    case CS_DISPLAY_SPRITE:
        addSpriteDisplay(bone, decoDisplay, displayData);
        break;
    case CS_DISPLAY_ARMATURE:
        addArmatureDisplay(bone, decoDisplay, displayData);
        break;
    case CS_DISPLAY_PARTICLE:
        addParticleDisplay(bone, decoDisplay, displayData);
        break;
    default:
        break;
    }
}

void CCDisplayFactory::createDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay)
{
    CCDisplayData* data = decoDisplay->getDisplayData();
    if (data == nullptr)
        return;
    switch (data->displayType) {
    case CS_DISPLAY_SPRITE:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case CS_DISPLAY_ARMATURE:
        createArmatureDisplay(bone, decoDisplay);
        break;
    case CS_DISPLAY_PARTICLE:
        createParticleDisplay(bone, decoDisplay);
        break;
    default:
        break;
    }
}

void CCDisplayFactory::updateDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, float dt, bool dirty)
{
    // A display may have a record but no node, for instance when its child armature could not be
    // created, and is then skipped.
    if (decoDisplay == nullptr || decoDisplay->getDisplay() == nullptr || decoDisplay->getDisplayData() == nullptr)
        return;
    CCNode* display = decoDisplay->getDisplay();
    switch (decoDisplay->getDisplayData()->displayType) {
    case CS_DISPLAY_SPRITE:
        updateSpriteDisplay(bone, display, dt, dirty);
        break;
    case CS_DISPLAY_ARMATURE:
        updateArmatureDisplay(bone, display, dt, dirty);
        break;
    case CS_DISPLAY_PARTICLE:
        updateParticleDisplay(bone, display, dt, dirty);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- sprites

void CCDisplayFactory::addSpriteDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData)
{
    // The display gets its own copy, so later changes to the caller's record do not reach it. The
    // copy must be stored before the create call, which reads the record back from decoDisplay.
    CCSpriteDisplayData* data = CCSpriteDisplayData::create();
    data->copy(static_cast<CCSpriteDisplayData*>(displayData));
    decoDisplay->setDisplayData(data);
    createSpriteDisplay(bone, decoDisplay);
}

void CCDisplayFactory::createSpriteDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay)
{
    CCSpriteDisplayData* data = static_cast<CCSpriteDisplayData*>(decoDisplay->getDisplayData());
    // The extension is dropped because two lookups need different forms: "arm.psd" becomes "arm"
    // for the texture record and "arm.png" for the sprite frame.
    std::string textureName = data->displayName;
    const size_t dot = textureName.find_last_of('.');
    if (dot != std::string::npos)
        textureName.erase(dot);

    CCSkin* skin = nullptr;
    if (!textureName.empty()) {
        const std::string frameName = textureName + ".png";
        skin = CCSkin::createWithSpriteFrameName(frameName.c_str());
        // A frame no sheet holds leaves the bone a skin that is never drawn.
        if (skin != nullptr)
            skin->setTextureAtlas(
                CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()->getTextureAtlas(frameName.c_str()));
    }
    // Reached with an empty name or an unknown frame; the bone still gets a skin, so the steps
    // below need no null check.
    if (skin == nullptr)
        skin = CCSkin::create();

    if (!textureName.empty()) {
        CCTextureData* textureData =
            CCArmatureDataManager::sharedArmatureDataManager()->getTextureData(textureName.c_str());
        // Without a texture record the skin keeps the anchor it was created with.
        if (textureData != nullptr)
            skin->setAnchorPoint(ccp(textureData->pivotX, textureData->pivotY));
    }

    skin->setBone(bone);
    CCBoneData* boneData = bone->getBoneData();
    if (boneData != nullptr) {
        skin->setSkinData(*boneData);
    } else {
        // With no bone record the skin gets the neutral pose: zero offset and skew, scale 1.
        CCBaseData defaults;
        skin->setSkinData(defaults);
    }
    decoDisplay->setDisplay(skin);
}

void CCDisplayFactory::updateSpriteDisplay(CCBone* bone, CCNode* display, float dt, bool dirty)
{
    (void)bone;
    (void)dt;
    (void)dirty;
    // Runs on each update, whether or not the bone is dirty.
    display->updateTransform();
}

// ---------------------------------------------------------------- child armatures

void CCDisplayFactory::addArmatureDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData)
{
    CCArmatureDisplayData* data = CCArmatureDisplayData::create();
    data->copy(static_cast<CCArmatureDisplayData*>(displayData));
    decoDisplay->setDisplayData(data);
    createArmatureDisplay(bone, decoDisplay);
}

void CCDisplayFactory::createArmatureDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay)
{
    CCArmatureDisplayData* data = static_cast<CCArmatureDisplayData*>(decoDisplay->getDisplayData());
    // Passing the bone ties the new armature to it as its parent bone. On failure setDisplay is
    // not reached, so a fresh decorative display stays without a node.
    CCArmature* armature = CCArmature::create(data->displayName.c_str(), bone);
    if (armature == nullptr)
        return;
    armature->setName(bone->getName() + "_armatureChild");
    decoDisplay->setDisplay(armature);
}

void CCDisplayFactory::updateArmatureDisplay(CCBone* bone, CCNode* display, float dt, bool dirty)
{
    (void)display;
    // The armature is taken from the bone, not from the display argument. While the bone is not
    // dirty it is neither sorted nor advanced.
    CCArmature* armature = bone->getChildArmature();
    if (dirty && armature != nullptr) {
        armature->sortAllChildren();
        armature->update(dt);
    }
}

// ---------------------------------------------------------------- particles

void CCDisplayFactory::addParticleDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData)
{
    CCParticleDisplayData* data = CCParticleDisplayData::create();
    data->copy(static_cast<CCParticleDisplayData*>(displayData));
    decoDisplay->setDisplayData(data);
    createParticleDisplay(bone, decoDisplay);
}

void CCDisplayFactory::createParticleDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay)
{
    (void)bone;
    CCParticleDisplayData* data = static_cast<CCParticleDisplayData*>(decoDisplay->getDisplayData());
    CCParticleSystem* system = CCParticleSystemQuad::create(data->plist.c_str());
    // A system that could not be created arrives here as null, which setDisplay accepts;
    // updateDisplay then passes over it.
    decoDisplay->setDisplay(system);
}

void CCDisplayFactory::updateParticleDisplay(CCBone* bone, CCNode* display, float dt, bool dirty)
{
    (void)dirty;
    // One scratch record serves all particle displays, so it has to be filled from this bone's
    // matrix before it is read. Position and scale are passed on, the skews are not.
    static CCBaseData s_placement;
    CCTransformHelp::matrixToNode(bone->nodeToArmatureTransform(), s_placement);
    display->setPosition(ccp(s_placement.x, s_placement.y));
    display->setScaleX(s_placement.scaleX);
    display->setScaleY(s_placement.scaleY);
    // Advances the particles by the dt handed down from the bone's update.
    display->update(dt);
}

// Takes a world point and tests it against the sprite's unscaled content box. outPoint is written
// on a miss too: with a 40 by 20 sprite, a point landing at (50, 10) in its space returns false
// and leaves (50, 10) there.
bool isSpriteContainPoint(CCSprite* sprite, CCPoint point, CCPoint& outPoint)
{
    outPoint = sprite->convertToNodeSpace(point);
    const CCSize& size = sprite->getContentSize();
    return CCRectMake(0, 0, size.width, size.height).containsPoint(outPoint);
}

NS_FN_EXT_END
