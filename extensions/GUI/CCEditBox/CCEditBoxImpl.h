// The native editor behind an edit box: the platform's text field, placed over the box
// while the user types, and whatever the box shows while it is closed.
#ifndef FENNEC_EXTENSIONS_GUI_CCEDITBOX_CCEDITBOXIMPL_H
#define FENNEC_EXTENSIONS_GUI_CCEDITBOX_CCEDITBOXIMPL_H

#include "cocoa/CCGeometry.h"
#include "ccTypes.h"

#include <cstddef>

// The contract between an edit box and its platform text field: the box calls down through pure
// virtual methods, and an implementation reaches back through the box pointer given at
// construction. Box and listener are plain pointers that the destructor does not free. A platform
// plugs in its subclass through the factory function, so the box never names it.
NS_FN_EXT_BEGIN

class CCEditBox;
class CCEditBoxEventDelegate;

class CCEditBoxImpl
{
public:
    explicit CCEditBoxImpl(CCEditBox* pEditBox) : m_pDelegate(NULL), m_pEditBox(pEditBox) {}
    // The box deletes its editor through this base type, so the destructor must be virtual for the
    // platform's part to run.
    virtual ~CCEditBoxImpl() {}

    virtual bool initWithSize(const fennec::CCSize& size) = 0;
    virtual void setFont(const char* pFontName, int fontSize) = 0;
    virtual void setFontColor(const fennec::ccColor3B& color) = 0;
    virtual void setPlaceholderFont(const char* pFontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const fennec::ccColor3B& color) = 0;
    // Modes, flags and return types travel as int because their enums are declared in CCEditBox.h,
    // which itself includes this header.
    virtual void setInputMode(int inputMode) = 0;
    virtual void setInputFlag(int inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(int returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* pText) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* pText) = 0;
    // A positive distance moves the view up, a negative one brings it back down.
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const fennec::CCPoint& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const fennec::CCSize& size) = 0;
    virtual void setAnchorPoint(const fennec::CCPoint& anchorPoint) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;

    void setDelegate(CCEditBoxEventDelegate* pDelegate) { m_pDelegate = pDelegate; }
    CCEditBoxEventDelegate* getDelegate() { return m_pDelegate; }
    CCEditBox* getCCEditBox() { return m_pEditBox; }

protected:
    CCEditBoxEventDelegate* m_pDelegate;
    CCEditBox* m_pEditBox;
};

// Makes this platform's editor for a box; the box owns it.
CCEditBoxImpl* __createSystemEditBox(CCEditBox* pEditBox);

NS_FN_EXT_END

#endif
