/*
 * Applies decoded scene properties to controls and buttons. The handlers compare the property name
 * with the ones they know, cast the node and call its setter, and pass other names up the chain
 * from CCControlButtonLoader through CCControlLoader to CCNodeLoader. Names that carry a button
 * state are first split by stateOfProperty(), whose 0 result means "not mine" and sends the
 * property upwards. The casts are unchecked, so a handler must be given a node of the kind its
 * loader's createCCNode() makes.
 */
#include "CCControlLoaders.h"

#include <cstring>

#include "cocoa/CCString.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"

namespace fennec {
namespace extension {

namespace {

// The state a "name|n" property is for: |1 normal, |2 highlighted, |3 disabled; 0 when the
// name is not the base name with one of these endings.
CCControlState stateOfProperty(const char* pPropertyName, const char* baseName)
{
    // The total length is tested first, which makes the two reads after the base name stay inside
    // the string. With base "title", "title|2" has 5 + 2 = 7 characters, '|' at index 5 and '2' at
    // index 6, so it gives the highlighted state. "titleTTF|1" has 10 characters and is refused,
    // so a base name that begins another one does not capture it.
    size_t length = strlen(baseName);
    if (strlen(pPropertyName) != length + 2 || strncmp(pPropertyName, baseName, length) != 0 ||
        pPropertyName[length] != '|')
        return 0;
    // A well-formed name with another ending, such as "title|4", also gives 0 and is treated by
    // the callers as unknown. This works as long as none of the three state constants is itself 0.
    switch (pPropertyName[length + 1])
    {
    case '1':
        return CCControlStateNormal;
    case '2':
        return CCControlStateHighlighted;
    case '3':
        return CCControlStateDisabled;
    default:
        return 0;
    }
}

} // namespace

void CCControlLoader::onHandlePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                     BlockCCControlData* pBlockCCControlData, CCBReader* pCCBReader)
{
    // The data block is read just for this name, and must not be NULL then. The handler is added
    // to the control for the events in the controlEvents mask, which is stored as a plain number
    // and so needs the cast.
    if (strcmp(pPropertyName, "ccControl") == 0)
        static_cast<CCControl*>(pNode)->addTargetWithActionForControlEvents(
            pBlockCCControlData->target, pBlockCCControlData->handler,
            static_cast<CCControlEvent>(pBlockCCControlData->controlEvents));
    else
        CCNodeLoader::onHandlePropTypeBlockCCControl(pNode, pParent, pPropertyName, pBlockCCControlData, pCCBReader);
}

void CCControlLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                            CCBReader* pCCBReader)
{
    // Subclasses that override this handler must call it for names they do not know, or "enabled"
    // and "selected" stop working for their nodes.
    if (strcmp(pPropertyName, "enabled") == 0)
        static_cast<CCControl*>(pNode)->setEnabled(pCheck);
    else if (strcmp(pPropertyName, "selected") == 0)
        static_cast<CCControl*>(pNode)->setSelected(pCheck);
    else
        CCNodeLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
}

CCControlButtonLoader* CCControlButtonLoader::loader()
{
    return newAutoreleasedLoader<CCControlButtonLoader>();
}

CCNode* CCControlButtonLoader::createCCNode(CCNode*, CCBReader*)
{
    return CCControlButton::create();
}

void CCControlButtonLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  bool pCheck, CCBReader* pCCBReader)
{
    // Other flags go to CCControlLoader and not straight to CCNodeLoader, since the control-wide
    // flags are handled there.
    if (strcmp(pPropertyName, "zoomOnTouchDown") == 0)
        static_cast<CCControlButton*>(pNode)->setZoomOnTouchDown(pCheck);
    else
        CCControlLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
}

void CCControlButtonLoader::onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   const char* pString, CCBReader* pCCBReader)
{
    // The text arrives as a C string, while the button stores titles as objects, hence the
    // CCString wrapped around it below.
    CCControlState state = stateOfProperty(pPropertyName, "title");
    if (state != 0)
        static_cast<CCControlButton*>(pNode)->setTitleForState(CCString::create(pString), state);
    else
        CCControlLoader::onHandlePropTypeString(pNode, pParent, pPropertyName, pString, pCCBReader);
}

void CCControlButtonLoader::onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                    const char* pFontTTF, CCBReader* pCCBReader)
{
    // The font name and the font size have separate base names and arrive through separate
    // handlers, so "titleTTF|1" is matched here and "titleTTFSize|1" in
    // onHandlePropTypeFloatScale().
    CCControlState state = stateOfProperty(pPropertyName, "titleTTF");
    if (state != 0)
        static_cast<CCControlButton*>(pNode)->setTitleTTFForState(pFontTTF, state);
    else
        CCControlLoader::onHandlePropTypeFontTTF(pNode, pParent, pPropertyName, pFontTTF, pCCBReader);
}

void CCControlButtonLoader::onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                       float pFloatScale, CCBReader* pCCBReader)
{
    // The size comes in as a float scale property; the value is handed to the button unchanged,
    // with no scaling applied here.
    CCControlState state = stateOfProperty(pPropertyName, "titleTTFSize");
    if (state != 0)
        static_cast<CCControlButton*>(pNode)->setTitleTTFSizeForState(pFloatScale, state);
    else
        CCControlLoader::onHandlePropTypeFloatScale(pNode, pParent, pPropertyName, pFloatScale, pCCBReader);
}

void CCControlButtonLoader::onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  CCPoint pPoint, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "labelAnchorPoint") == 0)
        static_cast<CCControlButton*>(pNode)->setLabelAnchorPoint(pPoint);
    else
        CCControlLoader::onHandlePropTypePoint(pNode, pParent, pPropertyName, pPoint, pCCBReader);
}

void CCControlButtonLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 CCSize pSize, CCBReader* pCCBReader)
{
    // The key is spelled "preferedSize", unlike the setter. It has to match the name in the scene
    // data byte for byte, so correcting the spelling here would send the property to the base
    // loader.
    if (strcmp(pPropertyName, "preferedSize") == 0)
        static_cast<CCControlButton*>(pNode)->setPreferredSize(pSize);
    else
        CCControlLoader::onHandlePropTypeSize(pNode, pParent, pPropertyName, pSize, pCCBReader);
}

void CCControlButtonLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                        CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    // The test is turned round here because there are three outcomes: an unknown name goes up the
    // chain, a known state with a frame is applied, and a known state with a NULL frame is
    // dropped, which leaves the button's background for that state as it was.
    CCControlState state = stateOfProperty(pPropertyName, "backgroundSpriteFrame");
    if (state == 0)
        CCControlLoader::onHandlePropTypeSpriteFrame(pNode, pParent, pPropertyName, pCCSpriteFrame, pCCBReader);
    else if (pCCSpriteFrame != NULL)
        static_cast<CCControlButton*>(pNode)->setBackgroundSpriteFrameForState(pCCSpriteFrame, state);
}

void CCControlButtonLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    // The colour is set for the one state named by the ending; "titleColor|3" changes the disabled
    // title alone.
    CCControlState state = stateOfProperty(pPropertyName, "titleColor");
    if (state != 0)
        static_cast<CCControlButton*>(pNode)->setTitleColorForState(pCCColor3B, state);
    else
        CCControlLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
}

} // namespace extension
} // namespace fennec
