// The push button: a title node over a nine-slice background, each chosen per control state,
// sized to its title or to a preferred size, zooming slightly while pressed.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROLBUTTON_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROLBUTTON_H

#include <string>

#include "cocoa/CCString.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"

// Declares a control whose look is looked up by state: four dictionaries hold the titles, title
// colours, title nodes and backgrounds given per CCControlState, and a second set of fields holds
// the ones in current use. The per-state setters and getters deal with the tables, while the plain
// getters read the current fields directly. The overridden state, colour and touch methods are
// where the base control's calls reach the button, with needsLayout as the layout hook among them.
NS_FN_EXT_BEGIN

// One colour boxed for the button's per-state colour table.
class CCColor3bObject : public fennec::CCObject
{
public:
    // A CCDictionary stores CCObject pointers, so a plain ccColor3B struct cannot go in by itself.
    // The constructor is explicit so that a colour does not turn into a box unnoticed.
    explicit CCColor3bObject(fennec::ccColor3B s_value) : value(s_value) {}
    fennec::ccColor3B value;
};

// The tag of the button's zoom action.
enum
{
    // The value is above 2147483647, so it does not fit a signed 32-bit int: stored in one it
    // reads back as -859111423. Compare tags only after the same conversion on both sides.
    kZoomActionTag = 0xCCCB0001,
};

// Keep the two groups of data apart when changing this class: a table entry is what a state should
// show, a current field is what the button shows now.
class CCControlButton : public CCControl
{
public:
    CCControlButton();
    virtual ~CCControlButton();

    static CCControlButton* create();
    static CCControlButton* create(fennec::CCNode* label, CCScale9Sprite* backgroundSprite);
    // The title is a std::string taken by value, so a NULL char pointer must not be passed for it:
    // building the string from NULL is undefined.
    static CCControlButton* create(std::string title, const char* fontName, float fontSize);
    static CCControlButton* create(CCScale9Sprite* sprite);

    virtual bool init() override;
    virtual bool initWithLabelAndBackgroundSprite(fennec::CCNode* label, CCScale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize);
    virtual bool initWithBackgroundSprite(CCScale9Sprite* sprite);

    virtual fennec::CCString* getCurrentTitle() { return m_currentTitle; }
    // Returns a reference to the member, so a caller that holds on to it sees later colour
    // changes; copy the colour to keep the present one.
    virtual const fennec::ccColor3B& getCurrentTitleColor() { return m_currentTitleColor; }
    virtual fennec::CCNode* getTitleLabel() { return m_titleLabel; }
    virtual void setTitleLabel(fennec::CCNode* label);
    virtual CCScale9Sprite* getBackgroundSprite() { return m_backgroundSprite; }
    virtual void setBackgroundSprite(CCScale9Sprite* sprite);
    virtual fennec::CCSize getPreferredSize() { return m_preferredSize; }
    virtual void setPreferredSize(fennec::CCSize size);
    virtual bool getZoomOnTouchDown() { return m_zoomOnTouchDown; }
    // Just stores the flag; an action that is already running is not touched from here.
    virtual void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    virtual fennec::CCPoint getLabelAnchorPoint() { return m_labelAnchorPoint; }
    virtual void setLabelAnchorPoint(fennec::CCPoint point);
    // Hands out the table itself and not a copy. An entry changed through this pointer skips
    // setTitleForState and whatever that does besides storing; the other three table getters work
    // the same way.
    virtual fennec::CCDictionary* getTitleDispatchTable() { return m_titleDispatchTable; }
    virtual void setTitleDispatchTable(fennec::CCDictionary* table);
    virtual fennec::CCDictionary* getTitleColorDispatchTable() { return m_titleColorDispatchTable; }
    virtual void setTitleColorDispatchTable(fennec::CCDictionary* table);
    virtual fennec::CCDictionary* getTitleLabelDispatchTable() { return m_titleLabelDispatchTable; }
    virtual void setTitleLabelDispatchTable(fennec::CCDictionary* table);
    virtual fennec::CCDictionary* getBackgroundSpriteDispatchTable() { return m_backgroundSpriteDispatchTable; }
    virtual void setBackgroundSpriteDispatchTable(fennec::CCDictionary* table);
    virtual int getVerticalMargin() { return m_marginV; }
    // Despite its name this returns the horizontal margin, the counterpart of getVerticalMargin.
    virtual int getHorizontalOrigin() { return m_marginH; }
    // The horizontal margin comes first, the reverse of the order in which the fields are
    // declared. Both are ints, so a fraction is cut off: 2.7 arrives as 2.
    virtual void setMargins(int marginH, int marginV);

    virtual fennec::CCString* getTitleForState(CCControlState state);
    virtual void setTitleForState(fennec::CCString* title, CCControlState state);
    // Returns a copy, unlike getCurrentTitleColor, so the result stays as it was when the table
    // changes.
    virtual const fennec::ccColor3B getTitleColorForState(CCControlState state);
    virtual void setTitleColorForState(fennec::ccColor3B color, CCControlState state);
    virtual fennec::CCNode* getTitleLabelForState(CCControlState state);
    virtual void setTitleLabelForState(fennec::CCNode* label, CCControlState state);
    virtual void setTitleTTFForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleTTFForState(CCControlState state);
    virtual void setTitleTTFSizeForState(float size, CCControlState state);
    virtual float getTitleTTFSizeForState(CCControlState state);
    virtual void setTitleBMFontForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleBMFontForState(CCControlState state);
    virtual CCScale9Sprite* getBackgroundSpriteForState(CCControlState state);
    virtual void setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state);
    virtual void setBackgroundSpriteFrameForState(fennec::CCSpriteFrame* spriteFrame, CCControlState state);

    // Reads the button's own pressed flag, which is kept apart from the selected and highlighted
    // states of the control.
    bool isPushed() { return m_isPushed; }
    void setAdjustBackgroundImage(bool adjustBackgroundImage);
    bool doesAdjustBackgroundImage() { return m_doesAdjustBackgroundImage; }

    virtual void setColor(const fennec::ccColor3B& color) override;
    virtual void setOpacity(GLubyte opacity) override;
    virtual void setEnabled(bool enabled) override;
    virtual void setSelected(bool enabled) override;
    virtual void setHighlighted(bool enabled) override;
    virtual void needsLayout() override;

    virtual bool ccTouchBegan(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;

protected:
    fennec::CCString* m_currentTitle;
    fennec::ccColor3B m_currentTitleColor;
    bool m_doesAdjustBackgroundImage;
    fennec::CCNode* m_titleLabel;
    CCScale9Sprite* m_backgroundSprite;
    fennec::CCSize m_preferredSize;
    bool m_zoomOnTouchDown;
    fennec::CCPoint m_labelAnchorPoint;
    bool m_isPushed;
    // False until the initialiser starts: the base initialiser's state calls lay nothing out.
    bool m_bParentInited;
    // One table per kind of content, so a state can have its own title and still lack, say, its
    // own background.
    fennec::CCDictionary* m_titleDispatchTable;
    fennec::CCDictionary* m_titleColorDispatchTable;
    fennec::CCDictionary* m_titleLabelDispatchTable;
    fennec::CCDictionary* m_backgroundSpriteDispatchTable;
    int m_marginV;
    int m_marginH;
};

NS_FN_EXT_END

#endif
