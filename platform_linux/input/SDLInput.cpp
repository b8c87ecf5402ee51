// SDL events to the GL view's input entry points.
#include "platform_linux/input/SDLInput.h"

#include <SDL.h>

#include "platform/ios/CustomUITextField.h"
#include "platform/ios/EAGLView.h"
#include "platform_linux/input/InjectedInput.h"
#include "platform_linux/gl/SDLLibrary.h"

namespace fennec {

namespace {

// Finger ids are 64-bit and device-chosen: folded to a positive int that never equals the
// mouse's identity.
int fingerIdentity(SDL_FingerID finger)
{
    // The mask keeps the low 30 bits and the added 1 moves the range to 1 through 0x40000000,
    // which fits a positive int and leaves 0 to the mouse. Finger id 0 becomes 1 and id 5 becomes
    // 6.
    return 1 + static_cast<int>(static_cast<uint64_t>(finger) & 0x3fffffff);
}

// The editing key a key press stands for, with Ctrl for the clipboard and Shift+Insert and
// Ctrl+Insert as the older paste and copy; false for any other key.
bool editingKeyOf(const SDL_Keysym& keysym, UITextEditingKey& key)
{
    const bool control = (keysym.mod & KMOD_CTRL) != 0;
    const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
    switch (keysym.sym) {
    case SDLK_LEFT:
        key = UITextEditingKey::Left;
        return true;
    case SDLK_RIGHT:
        key = UITextEditingKey::Right;
        return true;
    case SDLK_HOME:
        key = UITextEditingKey::Home;
        return true;
    case SDLK_END:
        key = UITextEditingKey::End;
        return true;
    case SDLK_DELETE:
        // Shift+Delete is the older cut; without Shift the key deletes forward.
        key = shift ? UITextEditingKey::Cut : UITextEditingKey::DeleteForward;
        return true;
    case SDLK_INSERT:
        // The key is written even when the answer is false, as for Insert alone, so callers may
        // read it only after true. With both modifiers held, Shift wins and it pastes.
        key = shift ? UITextEditingKey::Paste : UITextEditingKey::Copy;
        return shift || control;
    case SDLK_a:
        key = UITextEditingKey::SelectAll;
        // Without Ctrl this is an ordinary letter, which reaches the view as SDL_TEXTINPUT
        // instead.
        return control;
    case SDLK_c:
        key = UITextEditingKey::Copy;
        return control;
    case SDLK_x:
        key = UITextEditingKey::Cut;
        return control;
    case SDLK_v:
        key = UITextEditingKey::Paste;
        return control;
    default:
        return false;
    }
}

} // namespace

SDLInput::SDLInput(EAGLView* view) : m_pView(view)
{
    // The keyboard is handed a plain pointer to this object, which is why the destructor has to
    // take it back.
    UIKeyboard::sharedKeyboard()->setTextInputBackend(this);
}

SDLInput::~SDLInput()
{
    // Another backend may have been set since; only our own registration is withdrawn.
    if (UIKeyboard::sharedKeyboard()->getTextInputBackend() == this) {
        UIKeyboard::sharedKeyboard()->setTextInputBackend(nullptr);
    }
}

void SDLInput::startTextInput()
{
    if (const platform_sdl::SDLLibrary* sdl = platform_sdl::loadedSDL()) {
        sdl->StartTextInput();
    }
}

void SDLInput::stopTextInput()
{
    if (const platform_sdl::SDLLibrary* sdl = platform_sdl::loadedSDL()) {
        sdl->StopTextInput();
    }
}

void SDLInput::mouseTouch(void (EAGLView::*phase)(const UITouch*, int), int x, int y)
{
    // Window coordinates are the surface's pixels; the view takes points.
    const float scale = m_pView->getContentScaleFactor();
    // At a scale of 2, a click at pixel (200, 100) becomes a touch at point (100, 50).
    UITouch touch{ kMouseTouchIdentity, CCPointMake(x / scale, y / scale) };
    (m_pView->*phase)(&touch, 1);
}

void SDLInput::fingerTouch(void (EAGLView::*phase)(const UITouch*, int), const SDL_Event& event)
{
    // SDL gives finger positions as fractions of the window, so the frame size in points turns
    // them straight into points without the content scale. On a view 480 points wide, 0.5 lands at
    // 240.
    const CCSize size = m_pView->getFrame().size;
    UITouch touch{ fingerIdentity(event.tfinger.fingerId),
                   CCPointMake(event.tfinger.x * size.width, event.tfinger.y * size.height) };
    (m_pView->*phase)(&touch, 1);
}

bool SDLInput::handleKey(const SDL_Event& event)
{
    // Editing keys belong to the edit box's field while it holds the keyboard.
    UITextEditingKey key;
    CustomUITextField* field = m_pView->firstResponderField();
    if (field && editingKeyOf(event.key.keysym, key)) {
        const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        // Shift extends the selection for keys such as the arrows, Home and End. In Shift+Delete
        // and Shift+Insert it belongs to the shortcut itself, so it is not passed on for cut and
        // paste. The field's answer is final: a key it declines does not go on to the switch
        // below.
        return field->editingKey(key, shift && key != UITextEditingKey::Cut && key != UITextEditingKey::Paste);
    }
    switch (event.key.keysym.sym) {
    case SDLK_ESCAPE:
        // The dispatcher's answer is dropped: the key counts as input even when nobody acts on it.
        injectKeypad(kTypeBackClicked);
        return true;
    case SDLK_F1:
        injectKeypad(kTypeMenuClicked);
        return true;
    case SDLK_BACKSPACE:
        if (m_pView->hasTextReceiver()) {
            m_pView->deleteBackward();
        }
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (m_pView->hasTextReceiver()) {
            // SDL reports Return as a key press and not as typed text, so the line break is put in
            // here.
            m_pView->insertText("\n");
        }
        return true;
    default:
        return false;
    }
}

bool SDLInput::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        // Touches synthesised as mouse events arrive as finger events too.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            return false;
        }
        // Remembered so that motion and release are passed on only for a press that began a touch
        // here.
        m_bMouseDown = true;
        mouseTouch(&EAGLView::touchesBegan, event.button.x, event.button.y);
        return true;
    case SDL_MOUSEMOTION:
        // Moving the mouse with no button held has no counterpart among touches.
        if (event.motion.which == SDL_TOUCH_MOUSEID || !m_bMouseDown) {
            return false;
        }
        mouseTouch(&EAGLView::touchesMoved, event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONUP:
        // A release without a press taken here is dropped, so the view gets no end for a mouse
        // touch that never began.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
            !m_bMouseDown) {
            return false;
        }
        m_bMouseDown = false;
        mouseTouch(&EAGLView::touchesEnded, event.button.x, event.button.y);
        return true;
    case SDL_FINGERDOWN:
        fingerTouch(&EAGLView::touchesBegan, event);
        return true;
    case SDL_FINGERMOTION:
        fingerTouch(&EAGLView::touchesMoved, event);
        return true;
    case SDL_FINGERUP:
        fingerTouch(&EAGLView::touchesEnded, event);
        return true;
    case SDL_TEXTINPUT:
        m_pView->insertText(event.text.text);
        return true;
    case SDL_TEXTEDITING:
        // An empty composition is a cancelled one.
        m_pView->setMarkedText(event.edit.text[0] != '\0' ? event.edit.text : nullptr);
        return true;
    case SDL_KEYDOWN:
        return handleKey(event);
    default:
        return false;
    }
}

bool SDLInput::pumpEvents()
{
    bool keepRunning = true;
    const platform_sdl::SDLLibrary* sdl = platform_sdl::loadedSDL();
    if (sdl == nullptr) {
        // Without SDL loaded there is no window that could ask to quit, so the caller carries on.
        return keepRunning;
    }
    SDL_Event event;
    while (sdl->PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            keepRunning = false;
            // Quitting does not cut the loop short: events queued behind the request are still
            // delivered, and false is returned once the queue is empty.
            continue;
        }
        handleEvent(event);
    }
    return keepRunning;
}

} // namespace fennec
