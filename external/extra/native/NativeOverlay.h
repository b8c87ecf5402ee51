// What the native services show over the game, drawn by the engine itself after the frame:
// the alerts (the one alert of CCNative and the message boxes, one at a time, the others
// waiting in the order they came) and the turning activity indicator. Nothing here blocks:
// the frame loop runs on while an alert waits for its answer. While an alert shows it takes
// every new touch, so the game under it hears none, and the back key answers it.
#ifndef FENNEC_EXTRA_NATIVE_NATIVEOVERLAY_H
#define FENNEC_EXTRA_NATIVE_NATIVEOVERLAY_H

#include <deque>
#include <string>

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "external/extra/platform/ios/CCNativeIOS.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

namespace fennec {

class CCDrawNode;
class CCLabelTTF;
class CCNode;
class CCTouchDispatcher;

namespace extra {

// Where the parts of an alert go, in design points (origin bottom left), within the visible
// part of the design area. One or two buttons sit side by side along the panel's bottom;
// more stand in one column, which scrolls when not all of them fit.
struct AlertLayout
{
    CCRect panel;
    CCRect title;
    CCRect message;
    // The part of the panel that shows buttons (empty without buttons).
    CCRect buttons;
    int buttonCount = 0;
    int columns = 0;
    int rows = 0;
    int visibleRows = 0;
    float buttonHeight = 0;
    float titleFontSize = 0;
    float messageFontSize = 0;
    float buttonFontSize = 0;

    // The button's rectangle with the column scrolled to `firstRow`; CCRectZero out of sight.
    CCRect buttonRect(int index, int firstRow) const;
    // The button under the point, or -1.
    int buttonAt(const CCPoint& point, int firstRow) const;
    int lastFirstRow() const { return rows > visibleRows ? rows - visibleRows : 0; }
};

// Lays an alert out in `visible`. The message asks for `messageHeight` and gets what the title
// and at least one row of buttons leave (half the room when the buttons want more); everything
// stays inside `visible` for any number of buttons.
AlertLayout layOutAlert(const CCRect& visible, float messageHeight, int buttonCount);

// An alert's text as the log lines show it: whole up to kLoggedAlertTextBytes, else its start
// (whole characters) and how long it is, so that a script's megabyte message is not logged.
const size_t kLoggedAlertTextBytes = 256;
std::string alertTextForLog(const char* text);

class NativeOverlay : public CCTouchDelegate
{
public:
    static NativeOverlay* shared();

    // The alert of CCNative: shown, or brought up to date when already waiting or shown.
    void showAlert(const NativeAlertView& alert);
    void removeAlert();
    // A message box: an alert with one cancel button "OK" and no listener, waiting behind
    // the alerts already there. At most kMaxWaitingAlerts wait; more are logged and dropped.
    void showMessageBox(const char* message, const char* title);
    static const size_t kMaxWaitingAlerts = 64;

    void showActivityIndicator();
    void hideActivityIndicator();
    bool isActivityIndicatorShown() const { return m_bIndicatorShown; }

    // The back key: the alert in front chooses its cancel button, if it has one. True while
    // an alert shows (the key is then the alert's, with or without a cancel button).
    bool pressBack();
    bool isShowingAlert() const { return !m_alerts.empty(); }
    // The alert in front as it was last drawn (NULL before it is drawn), and its column's
    // first row in sight.
    const AlertLayout* frontLayout() const { return m_bLaidOut ? &m_layout : nullptr; }
    int firstRow() const { return m_nFirstRow; }

    // Draws whatever shows over the finished frame, in design points.
    void draw();
    // Lets go of every node and texture (the GL context is going away); drawing makes them
    // again from the waiting alerts.
    void releaseNodes();

    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override;

private:
    struct WaitingAlert
    {
        NativeAlertView view;
        // The CCNative alert, whose answer goes back through CCNativeIOS; else a message box.
        bool native = false;
    };

    NativeOverlay();
    void frontChanged();
    void updateTouchRegistration();
    void choose(int buttonIndex);
    // The tracked touch is at the point: it scrolls the column or leaves its button.
    void follow(const CCPoint& point);
    void layOutFront();
    void releaseAlertNodes();
    void drawShapes();
    void showRows();
    void drawIndicator();
    CCLabelTTF* makeLabel(const std::string& text, float fontSize, const ccColor3B& colour);

    std::deque<WaitingAlert> m_alerts;
    bool m_bIndicatorShown = false;

    // The front alert's nodes, made when it is first drawn.
    bool m_bLaidOut = false;
    AlertLayout m_layout;
    CCRect m_obLaidOutIn;
    CCNode* m_pAlertRoot = nullptr;
    CCDrawNode* m_pShapes = nullptr;
    // One label per button slot in sight.
    std::vector<CCLabelTTF*> m_rowLabels;
    int m_nFirstRow = 0;
    int m_nShownFirstRow = -1;
    int m_nPressed = -1;
    bool m_bShapesStale = true;

    CCNode* m_pIndicatorRoot = nullptr;
    CCDrawNode* m_pIndicatorSpokes = nullptr;

    // The one touch that acts on the alert; other touches are only kept from the game.
    int m_nTrackedTouch = -1;
    CCPoint m_obTouchStart;
    int m_nTouchStartRow = 0;
    bool m_bScrolling = false;
    CCTouchDispatcher* m_pRegisteredWith = nullptr;
};

} // namespace extra
} // namespace fennec

#endif
