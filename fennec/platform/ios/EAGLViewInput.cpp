// The GL view's input side: platform touches to the view's touch slots, typed text and
// composition to the IME dispatcher, keyboard notifications to the text receivers in design
// points, and the view shift that keeps an edited field above the keyboard.
#include "platform/ios/EAGLView.h"

#include <algorithm>
#include <cstring>

#include "platform/CCCommon.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/CCInterfaceOrientation.h"
#include "platform/ios/CustomUITextField.h"
#include "text_input_node/CCIMEDispatcher.h"

// Platform touches, typed text and keyboard notifications enter here and leave as slot arrays for
// CCEGLView, calls on the IME dispatcher, or calls on a native text field that holds the keyboard.
// Such a field gets the first chance at single touches, inserted text and Backspace. Taking or
// giving up first responder drives UIKeyboard, which calls back into the view's notification
// handler before the call returns. The flag isKeyboardShown_, set and cleared by the "did"
// notifications, decides whether touches reach the engine, while m_deliveredTouches remembers
// which ones it still holds.
NS_FN_BEGIN

namespace {

// The platform's small system font size, which the caret rectangle keeps clear of.
const float kSmallSystemFontSize = 12.0f;

CCRect scaleRect(const CCRect& r, float sx, float sy)
{
    return CCRectMake(r.origin.x * sx, r.origin.y * sy, r.size.width * sx, r.size.height * sy);
}

void swapSize(CCSize& size)
{
    std::swap(size.width, size.height);
}

// The field holding the keyboard lies over the view: a single touch on it is its own.
bool touchTakenByField(const EAGLView& view, UITextFieldTouchPhase phase, const UITouch* touches, int count)
{
    CustomUITextField* field = view.firstResponderField();
    // The order of the tests guards touches[0]: it is read only when the array exists and holds
    // exactly one touch. Events with several touches therefore go past the field.
    return field && touches && count == 1 && field->touchAt(phase, touches[0].identity, touches[0].locationInView);
}

} // namespace

// ---------------------------------------------------------------- touches

void EAGLView::collectTouches(const UITouch* touches, int count, int& num)
{
    // A larger event (possible only with several fingers reported at once) keeps its first
    // touches; the arrays are never overrun.
    num = std::min(std::max(count, 0), static_cast<int>(kMaxTouchesPerEvent));
    // The slot arrays are shared by all four touch events, so leftovers of the previous event are
    // cleared before the new touches go in.
    std::fill(m_touchIds, m_touchIds + kMaxTouchesPerEvent, 0);
    std::fill(m_touchXs, m_touchXs + kMaxTouchesPerEvent, 0.0f);
    std::fill(m_touchYs, m_touchYs + kMaxTouchesPerEvent, 0.0f);
    const float scale = getContentScaleFactor();
    for (int i = 0; i < num; ++i) {
        // Locations go from points to pixels: at a content scale of 2, a touch at (100, 50) is
        // stored as (200, 100).
        m_touchIds[i] = touches[i].identity;
        m_touchXs[i] = touches[i].locationInView.x * scale;
        m_touchYs[i] = touches[i].locationInView.y * scale;
    }
}

void EAGLView::forgetTouch(int identity)
{
    // An identity that is not in the list leaves it unchanged, so touches that were never
    // delivered can be passed in too.
    m_deliveredTouches.erase(std::remove(m_deliveredTouches.begin(), m_deliveredTouches.end(), identity),
                             m_deliveredTouches.end());
}

// Collects the touches of an end or cancel event, frees their delivered slots and returns
// how many of them the view passes on. Under the keyboard an event left with none of them
// is not passed on at all.
int EAGLView::collectEndingTouches(const UITouch* touches, int count)
{
    int num = 0;
    collectTouches(touches, count, num);
    if (isKeyboardShown_) {
        // Touches that began before the keyboard came up still end: dropping their end
        // would keep their slots taken for ever. Touches begun under the keyboard were
        // never delivered and stay unknown.
        int kept = 0;
        // Compacts the slots in place: identities 5, 6, 7 with only 6 and 7 delivered become 6, 7
        // and num 2. Since kept never exceeds i, no slot is overwritten before it has been read.
        for (int i = 0; i < num; ++i) {
            if (std::find(m_deliveredTouches.begin(), m_deliveredTouches.end(), m_touchIds[i]) !=
                m_deliveredTouches.end()) {
                m_touchIds[kept] = m_touchIds[i];
                m_touchXs[kept] = m_touchXs[i];
                m_touchYs[kept] = m_touchYs[i];
                ++kept;
            }
        }
        num = kept;
    }
    for (int i = 0; i < num; ++i) {
        forgetTouch(m_touchIds[i]);
    }
    return num;
}

void EAGLView::touchesBegan(const UITouch* touches, int count)
{
    // The field is asked before the keyboard check; otherwise a tap on the field being edited
    // would make it resign.
    if (touchTakenByField(*this, UITextFieldTouchPhase::Began, touches, count)) {
        return;
    }
    if (isKeyboardShown_) {
        handleTouchesAfterKeyboardShow();
        return;
    }
    int num = 0;
    collectTouches(touches, count, num);
    for (int i = 0; i < num; ++i) {
        // A repeated identity is recorded once. The record outlives this call, so the end gets
        // through even if the keyboard comes up while the finger is down.
        if (std::find(m_deliveredTouches.begin(), m_deliveredTouches.end(), m_touchIds[i]) ==
            m_deliveredTouches.end()) {
            m_deliveredTouches.push_back(m_touchIds[i]);
        }
    }
    CCEGLView::sharedOpenGLView()->handleTouchesBegin(num, m_touchIds, m_touchXs, m_touchYs);
}

void EAGLView::touchesMoved(const UITouch* touches, int count)
{
    if (touchTakenByField(*this, UITextFieldTouchPhase::Moved, touches, count)) {
        return;
    }
    // Moves are dropped under the keyboard even for touches delivered earlier; their end still
    // arrives, with its own location.
    if (isKeyboardShown_) {
        return;
    }
    int num = 0;
    collectTouches(touches, count, num);
    CCEGLView::sharedOpenGLView()->handleTouchesMove(num, m_touchIds, m_touchXs, m_touchYs);
}

void EAGLView::touchesEnded(const UITouch* touches, int count)
{
    if (touchTakenByField(*this, UITextFieldTouchPhase::Ended, touches, count)) {
        return;
    }
    const int num = collectEndingTouches(touches, count);
    // Only under the keyboard does an empty result stop the event; otherwise it goes on whatever
    // num is.
    if (num == 0 && isKeyboardShown_) {
        return;
    }
    CCEGLView::sharedOpenGLView()->handleTouchesEnd(num, m_touchIds, m_touchXs, m_touchYs);
}

void EAGLView::touchesCancelled(const UITouch* touches, int count)
{
    // The field is told of a cancel with the same phase as an end.
    if (touchTakenByField(*this, UITextFieldTouchPhase::Ended, touches, count)) {
        return;
    }
    const int num = collectEndingTouches(touches, count);
    if (num == 0 && isKeyboardShown_) {
        return;
    }
    CCEGLView::sharedOpenGLView()->handleTouchesCancel(num, m_touchIds, m_touchXs, m_touchYs);
}

void EAGLView::handleTouchesAfterKeyboardShow()
{
    for (CustomUITextField* field : m_subviews) {
        if (field->isFirstResponder()) {
            // Returning straight after the resignation means the loop never continues over
            // m_subviews, which the field's reaction could change. If no native field holds the
            // keyboard, nothing happens and the touch is simply dropped.
            field->resignFirstResponder();
            return;
        }
    }
}

void EAGLView::addSubview(CustomUITextField* field)
{
    // Null and repeated fields are ignored. The list holds bare pointers that later calls
    // dereference, so a field must be removed before it is destroyed.
    if (field && std::find(m_subviews.begin(), m_subviews.end(), field) == m_subviews.end()) {
        m_subviews.push_back(field);
    }
}

void EAGLView::removeSubview(CustomUITextField* field)
{
    m_subviews.erase(std::remove(m_subviews.begin(), m_subviews.end(), field), m_subviews.end());
}

CustomUITextField* EAGLView::firstResponderField() const
{
    // Fields are searched in the order they were added and the first match wins; null sends typed
    // text on to the engine.
    for (CustomUITextField* field : m_subviews) {
        if (field->isFirstResponder()) {
            return field;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- keyboard receiver

bool EAGLView::canBecomeFirstResponder()
{
    // Even asking the question drops a composition in progress, without delivering it.
    markedText_.clear();
    m_bHasMarkedText = false;
    return !isUseUITextField;
}

bool EAGLView::becomeFirstResponder()
{
    // Must be cleared before canBecomeFirstResponder, which refuses while it is set;
    // resignFirstResponder sets it.
    isUseUITextField = false;
    if (m_bFirstResponder) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    // Set before show, which posts its notifications synchronously: a receiver that asks for first
    // responder again meanwhile gets the early return above.
    m_bFirstResponder = true;
    UIKeyboard::sharedKeyboard()->show(this);
    return true;
}

bool EAGLView::resignFirstResponder()
{
    isUseUITextField = true;
    if (!m_bFirstResponder) {
        return true;
    }
    // Cleared before hide for the same reason: the hide notifications already find the view
    // without first responder.
    m_bFirstResponder = false;
    UIKeyboard::sharedKeyboard()->hide(this);
    return true;
}

void EAGLView::insertText(const char* text)
{
    // Dropping the composition here keeps a following unmarkText from inserting it on top of this
    // text. That holds for null text too, which inserts nothing.
    markedText_.clear();
    m_bHasMarkedText = false;
    if (!text) {
        return;
    }
    if (CustomUITextField* field = firstResponderField()) {
        field->insertText(text);
        return;
    }
    // The length counts bytes, not characters: "é" in UTF-8 is passed as 2.
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text, static_cast<int>(strlen(text)));
}

void EAGLView::deleteBackward()
{
    markedText_.clear();
    m_bHasMarkedText = false;
    if (CustomUITextField* field = firstResponderField()) {
        field->deleteBackward();
        return;
    }
    CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void EAGLView::setMarkedText(const char* text)
{
    CCLog("setMarkedText");
    if (!text) {
        // Null ends the composition, whereas an empty string is still one: markedText then returns
        // an empty string rather than null.
        markedText_.clear();
        m_bHasMarkedText = false;
        return;
    }
    markedText_ = text;
    m_bHasMarkedText = true;
}

void EAGLView::unmarkText()
{
    CCLog("unmarkText");
    // Without a composition nothing is dispatched, so a second call in a row does not insert the
    // text twice.
    if (!m_bHasMarkedText) {
        return;
    }
    // Taken out first: a receiver may start a new composition while it handles this one.
    const std::string committed = markedText_;
    markedText_.clear();
    m_bHasMarkedText = false;
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(committed.c_str(),
                                                            static_cast<int>(committed.size()));
}

// ---------------------------------------------------------------- keyboard notifications

void EAGLView::didMoveToWindow()
{
    // Registering again is harmless: the keyboard keeps each observer once.
    UIKeyboard::sharedKeyboard()->addObserver(this);
}

void EAGLView::setKeyboardShowNotification(const UIKeyboardNotification& notification)
{
    // Kept as it was posted, in screen points, because a replay runs through the whole conversion
    // again with the view's frame at that time.
    keyboardShowNotification_ = notification;
    m_bHasKeyboardShowNotification = true;
}

void EAGLView::onUIKeyboardNotification(const UIKeyboardNotification& notification)
{
    // Screen frames into this view's frame.
    CCRect begin = notification.frameBegin;
    CCRect end = notification.frameEnd;
    // A shifted view changes the result: with the view moved up to y = -100, a keyboard at screen
    // y 264 lies at 364 in the view.
    begin.origin.x -= m_obFrame.origin.x;
    begin.origin.y -= m_obFrame.origin.y;
    end.origin.x -= m_obFrame.origin.x;
    end.origin.y -= m_obFrame.origin.y;
    const float duration = static_cast<float>(notification.animationDuration);
    CCSize viewSize = m_obFrame.size;

    switch (ccStatusBarOrientation()) {
    case UIInterfaceOrientationPortrait:
        // Turns a top left origin into a bottom left one. In a view 480 high, a keyboard 216 high
        // at y 264 gets 480 - 264 - 216 = 0, and the hidden one at y 480 gets -216.
        begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
        end.origin.y = viewSize.height - end.origin.y - end.size.height;
        break;
    case UIInterfaceOrientationPortraitUpsideDown:
        begin.origin.x = viewSize.width - (begin.origin.x + begin.size.width);
        end.origin.x = viewSize.width - (end.origin.x + end.size.width);
        break;
    case UIInterfaceOrientationLandscapeRight:
        // The axes trade places, so sizes and origins are both swapped. viewSize is swapped with
        // them because the caret computation below uses its height.
        swapSize(begin.size);
        swapSize(end.size);
        swapSize(viewSize);
        std::swap(begin.origin.x, begin.origin.y);
        std::swap(end.origin.x, end.origin.y);
        break;
    case UIInterfaceOrientationLandscapeLeft: {
        swapSize(begin.size);
        swapSize(end.size);
        swapSize(viewSize);
        // The old x is saved because x is overwritten before y is derived from it. A 320 x 216
        // frame at (0, 264) in a 320 x 480 view becomes 216 x 320 at (264, 0), as 320 - 0 - 320 =
        // 0.
        float t = begin.origin.x;
        begin.origin.x = begin.origin.y;
        begin.origin.y = viewSize.height - t - begin.size.height;
        t = end.origin.x;
        end.origin.x = end.origin.y;
        end.origin.y = viewSize.height - t - end.size.height;
        break;
    }
    default:
        break;
    }

    // Points to pixels by the view's content scale, whatever the factor.
    const float scaleFactor = getContentScaleFactor();
    if (scaleFactor != 1.0f) {
        begin = scaleRect(begin, scaleFactor, scaleFactor);
        end = scaleRect(end, scaleFactor, scaleFactor);
    }

    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    const float offestY = glView->getViewPortRect().origin.y;
    CCLog("offestY = %f", offestY);
    // A negative offset means the viewport begins below the surface's edge, so the keyboard covers
    // more of it: at -20, a height of 216 becomes 236.
    if (offestY < 0.0f) {
        begin.origin.y += offestY;
        begin.size.height -= offestY;
        end.size.height -= offestY;
    }

    // Pixels to design points.
    const float sx = 1.0f / glView->getScaleX();
    const float sy = 1.0f / glView->getScaleY();
    CCIMEKeyboardNotificationInfo info;
    info.begin = scaleRect(begin, sx, sy);
    info.end = scaleRect(end, sx, sy);
    info.duration = duration;

    CCIMEDispatcher* dispatcher = CCIMEDispatcher::sharedDispatcher();
    switch (notification.name) {
    case UIKeyboardWillShowNotification:
        setKeyboardShowNotification(notification);
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case UIKeyboardDidShowNotification:
        // Receivers are told first: while they handle this, caretRect_ and isKeyboardShown_ still
        // hold their earlier values.
        dispatcher->dispatchKeyboardDidShow(info);
        caretRect_ = info.end;
        // Back to a top origin, just above the keyboard. With all scales 1, a view 480 high and a
        // keyboard 216 high at 0 give 480 - (0 + 216 + 12) = 252.
        caretRect_.origin.y = viewSize.height - (caretRect_.origin.y + caretRect_.size.height +
                                                 kSmallSystemFontSize);
        caretRect_.size.height = 0;
        isKeyboardShown_ = true;
        break;
    case UIKeyboardWillHideNotification:
        dispatcher->dispatchKeyboardWillHide(info);
        break;
    case UIKeyboardDidHideNotification:
        caretRect_ = CCRectMake(0, 0, 0, 0);
        dispatcher->dispatchKeyboardDidHide(info);
        // Cleared after the dispatch, so touches count as under the keyboard until every receiver
        // has handled the hiding.
        isKeyboardShown_ = false;
        break;
    }
}

void EAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    (void)duration;
    if (distance < 0) {
        distance = 0;
    }
    // Design points to pixels, then to points of the view.
    distance *= CCEGLView::sharedOpenGLView()->getScaleY();
    // With a vertical scale of 1.5 and a content scale of 2, a distance of 100 becomes 150 pixels,
    // then 75 points.
    distance /= getContentScaleFactor();

    // The shift starts from the original frame, not the current one, so repeated calls do not add
    // up and a distance of 0 restores it.
    CCRect frame = originalRect_;
    // The frame stays in unrotated coordinates, so the direction that looks like up to the user
    // depends on the orientation. An unknown orientation leaves the view where it is.
    switch (ccStatusBarOrientation()) {
    case UIInterfaceOrientationPortrait:
        frame.origin.y -= distance;
        break;
    case UIInterfaceOrientationPortraitUpsideDown:
        frame.origin.y += distance;
        break;
    case UIInterfaceOrientationLandscapeRight:
        frame.origin.x += distance;
        break;
    case UIInterfaceOrientationLandscapeLeft:
        frame.origin.x -= distance;
        break;
    default:
        return;
    }
    setFrame(frame);
}

void EAGLView::doAnimationWhenAnotherEditBeClicked()
{
    if (m_bHasKeyboardShowNotification) {
        // A copy is posted because handling it assigns to keyboardShowNotification_ while the
        // reference is still in use.
        const UIKeyboardNotification replay = keyboardShowNotification_;
        UIKeyboard::sharedKeyboard()->postNotification(replay);
    }
}

NS_FN_END
