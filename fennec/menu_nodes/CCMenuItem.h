// The things a menu holds: nodes with an enabled and a selected state that, when
// activated, call a native callback and then their script tap handler. The concrete items
// give the states their looks: a zooming, greying label, a set of three images, or a
// toggle that cycles through its own items.
#ifndef FENNEC_MENU_NODES_CCMENUITEM_H
#define FENNEC_MENU_NODES_CCMENUITEM_H

#include <string>

#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"

NS_FN_BEGIN

class CCSpriteFrame;

// A pointer to a member of CCObject, so it can only be called together with an object, and the
// handler must be a method of a class derived from CCObject that takes one CCObject*.
typedef void (CCObject::*SEL_MenuHandler)(CCObject*);
// A derived class's method pointer does not convert to a base one by itself, hence the cast. The
// cast also silences the type check: a method with other parameters still compiles, and calling it
// is undefined behaviour. The argument must name its class, as in Scene::onTap.
#define menu_selector(_SELECTOR) (::fennec::SEL_MenuHandler)(&_SELECTOR)

// Tags of the children an item manages itself, and of the label item's zoom action.
const int kCCMenuItemNormalImageTag = 1;
const int kCCMenuItemSelectedImageTag = 2;
const int kCCMenuItemDisabledImageTag = 3;
// The literal is too large for a 32-bit int, so the cast wraps it to a negative tag, -1061138431,
// which cannot meet the small image tags above.
const int kCCMenuItemToggleCurrentTag = static_cast<int>(0xC0C05001u);
const int kCCMenuItemZoomActionTag = static_cast<int>(0xC0C05002u);

// Base of every item below, and usable without any looks of its own. Subclasses change the looks
// by overriding selected, unselected and setEnabled; target and selector stay in this class. Each
// subclass declares its own create, which hides the ones here, so create(rec, selector) can be
// called only on CCMenuItem itself.
class CCMenuItem : public CCNode
{
public:
    CCMenuItem();
    virtual ~CCMenuItem();

    static CCMenuItem* create();
    static CCMenuItem* create(CCObject* rec, SEL_MenuHandler selector);

    bool initWithTarget(CCObject* rec, SEL_MenuHandler selector);
    void setTarget(CCObject* rec, SEL_MenuHandler selector);

    // The item's rectangle in its parent's space.
    CCRect rect();

    // The label and toggle items override this; sprite and image items use it as it stands.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void registerScriptTapHandler(int nHandler);
    virtual void unregisterScriptTapHandler();
    int getScriptTapHandler() { return m_nScriptTapHandler; }
    virtual bool isEnabled();
    virtual void setEnabled(bool value);
    // No class below overrides isEnabled or isSelected, so an override of selected, unselected or
    // setEnabled has to keep the base state current as well, or these two answer wrongly.
    virtual bool isSelected();

protected:
    bool m_bSelected;
    bool m_bEnabled;
    CCObject* m_pListener;
    // Means something only together with m_pListener, the object it is called on. setTarget takes
    // both at once so that they cannot get out of step.
    SEL_MenuHandler m_pfnSelector;
    int m_nScriptTapHandler;
};

class CCMenuItemLabel : public CCMenuItem
{
public:
    CCMenuItemLabel();
    virtual ~CCMenuItemLabel();

    static CCMenuItemLabel* create(CCNode* label, CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemLabel* create(CCNode* label);

    bool initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector);
    // The label must show text (a label of any kind).
    void setString(const char* label);

    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool enabled);

    virtual const ccColor3B& getDisabledColor();
    virtual void setDisabledColor(const ccColor3B& color);
    virtual CCNode* getLabel();
    virtual void setLabel(CCNode* label);

protected:
    ccColor3B m_tDisabledColor;
    CCNode* m_pLabel;
    ccColor3B m_tColorBackup;
    // The zoom changes the item's scale, so the scale at rest is kept apart. Reading it back from
    // an item caught in mid-zoom, say at 1.1 instead of 1.0, would make the item grow with every
    // tap.
    float m_fOriginalScale;
};

// Adds no fields: the label goes into the inherited m_pLabel, and the inherited states and colours
// work on it.
class CCMenuItemAtlasFont : public CCMenuItemLabel
{
public:
    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                       char startCharMap);
    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                       char startCharMap, CCObject* target, SEL_MenuHandler selector);

    bool initWithString(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, CCObject* target, SEL_MenuHandler selector);
};

class CCMenuItemFont : public CCMenuItemLabel
{
public:
    CCMenuItemFont();
    virtual ~CCMenuItemFont();

    // Defaults for the items made from now on.
    static void setFontSize(unsigned int s);
    static unsigned int fontSize();
    static void setFontName(const char* name);
    static const char* fontName();

    static CCMenuItemFont* create(const char* value);
    static CCMenuItemFont* create(const char* value, CCObject* target, SEL_MenuHandler selector);

    bool initWithString(const char* value, CCObject* target, SEL_MenuHandler selector);

    // This item's own font; each change makes a new label with the same text.
    void setFontSizeObj(unsigned int s);
    unsigned int fontSizeObj();
    void setFontNameObj(const char* name);
    const char* fontNameObj();

protected:
    // Takes no arguments, and the item has no field for its text, so the text has to come from the
    // label being replaced. Set m_uFontSize and m_strFontName before the call.
    void recreateLabel();

    // The item's own copy of the font: a later change of the static defaults does not reach items
    // that already exist.
    unsigned int m_uFontSize;
    std::string m_strFontName;
};

class CCMenuItemSprite : public CCMenuItem
{
public:
    CCMenuItemSprite();

    // Only the disabled image can be left out. Code that uses m_pDisabledImage must therefore
    // expect NULL.
    static CCMenuItemSprite* create(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite = NULL);
    static CCMenuItemSprite* create(CCNode* normalSprite, CCNode* selectedSprite, CCObject* target,
                                    SEL_MenuHandler selector);
    static CCMenuItemSprite* create(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                                    CCObject* target, SEL_MenuHandler selector);

    bool initWithNormalSprite(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                              CCObject* target, SEL_MenuHandler selector);

    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool bEnabled);

    virtual CCNode* getNormalImage();
    virtual void setNormalImage(CCNode* image);
    virtual CCNode* getSelectedImage();
    virtual void setSelectedImage(CCNode* image);
    virtual CCNode* getDisabledImage();
    virtual void setDisabledImage(CCNode* image);

protected:
    // What it shows follows from the item's own fields, so change those before the call.
    virtual void updateImagesVisibility();
    // Puts image in the role of slot (tag), replacing the previous one.
    void replaceImage(CCNode*& slot, CCNode* image, int tag);

    // Each slot belongs with the image tag of the same role. replaceImage takes slot and tag
    // separately, and the compiler accepts a mismatched pair.
    CCNode* m_pNormalImage;
    CCNode* m_pSelectedImage;
    CCNode* m_pDisabledImage;
};

// Adds no fields to the sprite item, only other sources for the same three image slots: file names
// or sprite frames.
class CCMenuItemImage : public CCMenuItemSprite
{
public:
    static CCMenuItemImage* create();
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, const char* disabledImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, CCObject* target,
                                   SEL_MenuHandler selector);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, const char* disabledImage,
                                   CCObject* target, SEL_MenuHandler selector);

    virtual bool init();
    bool initWithNormalImage(const char* normalImage, const char* selectedImage, const char* disabledImage,
                             CCObject* target, SEL_MenuHandler selector);

    // An item made by the empty create() starts without image names and can get its looks through
    // these three setters.
    void setNormalSpriteFrame(CCSpriteFrame* frame);
    void setSelectedSpriteFrame(CCSpriteFrame* frame);
    void setDisabledSpriteFrame(CCSpriteFrame* frame);
};

// Every sub-item is a full CCMenuItem with its own enabled and selected state, target and script
// handler, next to those of the toggle itself.
class CCMenuItemToggle : public CCMenuItem
{
public:
    CCMenuItemToggle();
    virtual ~CCMenuItemToggle();

    static CCMenuItemToggle* create();
    static CCMenuItemToggle* create(CCMenuItem* item);

    bool initWithItem(CCMenuItem* item);
    void addSubItem(CCMenuItem* item);
    // The item shown now; asking without sub-items is a misuse.
    CCMenuItem* selectedItem();

    // Overridden because a tap also moves the toggle on: with three sub-items the index runs 0, 1,
    // 2 and then 0 again.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool var);

    virtual unsigned int getSelectedIndex();
    virtual void setSelectedIndex(unsigned int index);
    virtual CCArray* getSubItems();
    virtual void setSubItems(CCArray* items);

protected:
    // Counts from 0 and is valid only below the number of entries in m_pSubItems. Being unsigned
    // it has no value for "none", so an empty toggle has no valid index at all.
    unsigned int m_uSelectedIndex;
    CCArray* m_pSubItems;
};

NS_FN_END

#endif
