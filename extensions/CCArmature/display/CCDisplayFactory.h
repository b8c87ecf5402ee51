// Builds display nodes from their records and refreshes them every frame from their bone.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCDISPLAYFACTORY_H
#define FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCDISPLAYFACTORY_H

#include "extensions/CCArmature/display/CCDecorativeDisplay.h"

// Declares the static functions that add, create and update a bone's displays, in a general form
// and in forms for sprites, armatures and particles. The class holds no data, so the bone, the
// decorative display and the record or node come in as arguments. CCDisplayManager sets the record
// itself before it calls createDisplay, and hands the record over when it calls addDisplay.
NS_FN_BEGIN
class CCSprite;
NS_FN_END

NS_FN_EXT_BEGIN

class CCBone;

class CCDisplayFactory
{
public:
    // The decorative display may be new or one already in the manager's list.
    static void addDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData);
    static void createDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay);
    static void updateDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, float dt, bool dirty);

    static void addSpriteDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData);
    static void createSpriteDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay);
    // The update functions for one kind take the node itself, where updateDisplay takes the
    // decorative display.
    static void updateSpriteDisplay(CCBone* bone, CCNode* display, float dt, bool dirty);

    static void addArmatureDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData);
    static void createArmatureDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay);
    static void updateArmatureDisplay(CCBone* bone, CCNode* display, float dt, bool dirty);

    static void addParticleDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData);
    static void createParticleDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay);
    static void updateParticleDisplay(CCBone* bone, CCNode* display, float dt, bool dirty);
};

// The point, in the sprite's parent space, lies in the sprite's content rectangle (edges included).
bool isSpriteContainPoint(CCSprite* sprite, CCPoint point, CCPoint& outPoint);

NS_FN_EXT_END

#endif
