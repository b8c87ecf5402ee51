// The alert panel and the activity indicator as engine nodes, laid out in design points and
// drawn after the game's frame.
#include "external/extra/native/NativeOverlay.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "draw_nodes/CCDrawNode.h"
#include "kazmath/GL/matrix.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCCommon.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

namespace fennec {
namespace extra {

namespace {

// Keeps a queue of alerts and draws the front one as a panel, with a turning indicator over it
// when that is switched on. A change at the front only resets state; the next draw or new touch
// rebuilds labels and geometry in layOutFront, and draw then refreshes the rows and shapes that
// are stale. Touches arrive through a dispatcher registration held while alerts wait. A chosen
// button ends in choose, which drops a message box or passes the index to CCNativeIOS, whose own
// alert takes at most one place in the queue.
const char kFontName[] = "Helvetica";
const char kEllipsis[] = "\xE2\x80\xA6";

const ccColor4F kDimColour = { 0.0f, 0.0f, 0.0f, 0.4f };
const ccColor4F kPanelColour = { 0.95f, 0.95f, 0.97f, 1.0f };
const ccColor4F kButtonColour = { 1.0f, 1.0f, 1.0f, 1.0f };
const ccColor4F kPressedColour = { 0.82f, 0.82f, 0.86f, 1.0f };
const ccColor4F kSeparatorColour = { 0.75f, 0.75f, 0.78f, 1.0f };
const ccColor4F kScrollBarColour = { 0.55f, 0.55f, 0.6f, 1.0f };
const ccColor4F kClear = { 0.0f, 0.0f, 0.0f, 0.0f };
const ccColor3B kTitleColour = { 0, 0, 0 };
const ccColor3B kMessageColour = { 40, 40, 44 };
const ccColor3B kButtonTextColour = { 0, 100, 220 };

// How the panel is proportioned, in units of a 24th of the visible area's shorter side.
const float kMargin = 0.75f;
const float kPadding = 0.75f;
const float kTitleGap = 0.4f;
const float kTitleHeight = 1.5f;
const float kButtonHeight = 1.9f;
const float kPanelWidth = 18.0f;
// The unit stops growing once the shorter side reaches 24 * 40 = 960 points, so the panel does not
// swell on large windows.
const float kMaxUnit = 40.0f;

const int kIndicatorSpokes = 12;

// No glyph of these fonts is narrower than a fifth of the font size: a line of the width
// never holds more characters than this, and a box never more than the lines times that.
size_t charactersThatFit(float width, float height, float fontSize)
{
    // Written as a negation so that a NaN size is turned away along with zero and negative ones,
    // before the divisions below.
    if (!(fontSize > 0.0f))
        return 0;
    const float perLine = std::max(1.0f, width / (0.2f * fontSize));
    const float lines = std::max(1.0f, height / fontSize);
    // The cap keeps the value in range for the cast, and the added one makes up for the fraction
    // the cast drops. A width of 200 at font size 20 gives 200 / 4 = 50, so 51.
    return static_cast<size_t>(std::min(perLine * lines, 1.0e6f)) + 1;
}

size_t codePoints(const std::string& text)
{
    size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts each
    // character once, whatever its length.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// The first `count` code points of the text.
std::string firstCodePoints(const std::string& text, size_t count)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The first byte of character number count + 1 marks the cut, so a multi-byte character is
        // never split. A text with no more than count characters runs through the loop and is
        // returned whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count)
            return text.substr(0, i);
    }
    return text;
}

// The text cut to `count` code points, with an ellipsis where it was cut.
std::string cutText(const std::string& text, size_t count)
{
    if (codePoints(text) <= count)
        return text;
    return firstCodePoints(text, count) + kEllipsis;
}

std::string oneLine(const std::string& text)
{
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\t', ' ');
    return line;
}

// Shows as much of the text on one line as `width` takes, ending in an ellipsis when cut.
void fitOneLine(CCLabelTTF* label, const std::string& text, float width)
{
    const std::string line = oneLine(text);
    // A height of zero is raised to a single line in there, so this is the upper bound for one
    // line.
    const size_t most = charactersThatFit(width, 0.0f, label->getFontSize());
    label->setString(cutText(line, most).c_str());
    if (label->getContentSize().width <= width)
        return;
    // The longest start of the line that fits with its ellipsis.
    size_t fits = 0;
    // Binary search between a length that fits, or zero, and one already measured as too wide.
    // With ten characters it tries 5, then 7 if that fitted or 2 if it did not.
    size_t tooLong = std::min(codePoints(line), most);
    while (tooLong - fits > 1) {
        const size_t middle = fits + (tooLong - fits) / 2;
        label->setString((firstCodePoints(line, middle) + kEllipsis).c_str());
        if (label->getContentSize().width <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    // The last length tried may have been too wide, so the best one is set again. When not even
    // one character fits, the ellipsis stands alone.
    label->setString((firstCodePoints(line, fits) + kEllipsis).c_str());
}

void fillRect(CCDrawNode* node, const CCRect& rect, const ccColor4F& colour)
{
    // Lets callers pass the empty rectangle that buttonRect gives for a button not in sight,
    // without a test of their own.
    if (rect.size.width <= 0 || rect.size.height <= 0)
        return;
    const CCPoint corners[4] = {
        CCPointMake(rect.getMinX(), rect.getMinY()), CCPointMake(rect.getMaxX(), rect.getMinY()),
        CCPointMake(rect.getMaxX(), rect.getMaxY()), CCPointMake(rect.getMinX(), rect.getMaxY()),
    };
    node->drawPolygon(corners, 4, colour, 0.0f, kClear);
}

CCRect visibleRect()
{
    CCDirector* director = CCDirector::sharedDirector();
    const CCPoint origin = director->getVisibleOrigin();
    const CCSize size = director->getVisibleSize();
    return CCRectMake(origin.x, origin.y, size.width, size.height);
}

} // namespace

// ---------------------------------------------------------------- layout

CCRect AlertLayout::buttonRect(int index, int firstRow) const
{
    // An index of -1, meaning no button, also ends here with an empty rectangle.
    if (index < 0 || index >= buttonCount || columns <= 0)
        return CCRectZero;
    const float width = buttons.size.width / columns;
    // Side-by-side buttons share row 0 and ignore scrolling. In a single column the row is counted
    // from the first one in sight: button 3 with firstRow 2 lies in row 1.
    const int column = columns > 1 ? index : 0;
    const int row = columns > 1 ? 0 : index - firstRow;
    if (row < 0 || row >= visibleRows)
        return CCRectZero;
    // The y axis points up, so rows are counted down from the top edge of the button area.
    return CCRectMake(buttons.origin.x + column * width, buttons.getMaxY() - (row + 1) * buttonHeight, width,
                      buttonHeight);
}

int AlertLayout::buttonAt(const CCPoint& point, int firstRow) const
{
    // Without buttons there are no columns, and the division below must not be reached.
    if (columns <= 0 || !buttons.containsPoint(point))
        return -1;
    const float width = buttons.size.width / columns;
    // A point exactly on the right edge divides to one past the last column; the minimum puts it
    // back in. The row is held in the same way at the bottom edge.
    const int column = std::min(static_cast<int>((point.x - buttons.origin.x) / width), columns - 1);
    const int row = std::min(static_cast<int>((buttons.getMaxY() - point.y) / buttonHeight), visibleRows - 1);
    const int index = columns > 1 ? column : firstRow + row;
    return index >= 0 && index < buttonCount ? index : -1;
}

AlertLayout layOutAlert(const CCRect& visible, float messageHeight, int buttonCount)
{
    AlertLayout layout;
    // A size of at least one point keeps the unit, and with it the button height used as a
    // divisor, above zero.
    const float width = std::max(visible.size.width, 1.0f);
    const float height = std::max(visible.size.height, 1.0f);
    // A visible area of 480 by 320 gives a unit of 320 / 24, about 13.3 points, and a panel 18
    // units or 240 points wide.
    const float unit = std::min(std::min(width, height) / 24.0f, kMaxUnit);
    const float margin = kMargin * unit;
    const float padding = kPadding * unit;
    const float titleHeight = kTitleHeight * unit;
    layout.titleFontSize = unit;
    layout.messageFontSize = 0.8f * unit;
    layout.buttonFontSize = 0.85f * unit;
    layout.buttonHeight = kButtonHeight * unit;

    const int count = std::max(buttonCount, 0);
    layout.buttonCount = count;
    // One or two buttons sit side by side in a single row; three or more are stacked in one column
    // and may scroll.
    layout.columns = count == 0 ? 0 : (count <= 2 ? count : 1);
    layout.rows = count == 0 ? 0 : (count <= 2 ? 1 : count);

    // The unit is at most a 24th of the height: the title and one row of buttons always fit.
    const float room = height - 2 * margin - (2 * padding + titleHeight + kTitleGap * unit);
    float message = messageHeight > 0.0f ? std::min(messageHeight, room) : 0.0f;
    if (count > 0) {
        const float wanted = static_cast<float>(layout.rows) * layout.buttonHeight;
        // The message gets what the buttons leave over, but may claim half the room when they want
        // more than that. In units, with a height of 24, the room is 19.1 and six buttons want
        // 11.4: a long message gets 9.55 instead of 7.7, and five of the six rows show.
        message = std::min(message, std::max(room - wanted, room / 2));
        message = std::max(0.0f, std::min(message, room - layout.buttonHeight));
        // The small addition stops rounding from losing a row when the rows fill the space
        // exactly.
        const int fit = static_cast<int>((room - message) / layout.buttonHeight + 1e-3f);
        layout.visibleRows = std::max(1, std::min(fit, layout.rows));
    }
    const float buttonsHeight = layout.visibleRows * layout.buttonHeight;
    const float panelWidth = std::min(width - 2 * margin, kPanelWidth * unit);
    const float panelHeight = 2 * padding + titleHeight + kTitleGap * unit + message + buttonsHeight;
    layout.panel = CCRectMake(visible.origin.x + (width - panelWidth) / 2, visible.origin.y + (height - panelHeight) / 2,
                              panelWidth, panelHeight);
    const float innerWidth = panelWidth - 2 * padding;
    layout.title = CCRectMake(layout.panel.origin.x + padding, layout.panel.getMaxY() - padding - titleHeight,
                              innerWidth, titleHeight);
    layout.message = CCRectMake(layout.title.origin.x, layout.title.origin.y - kTitleGap * unit - message, innerWidth,
                                message);
    // The buttons reach the panel's left, right and bottom edges. The second of the two paddings
    // in the panel height therefore ends up between the message and the buttons.
    layout.buttons = CCRectMake(layout.panel.origin.x, layout.panel.origin.y, panelWidth, buttonsHeight);
    return layout;
}

std::string alertTextForLog(const char* text)
{
    if (text == nullptr)
        return std::string();
    const size_t length = std::strlen(text);
    if (length <= kLoggedAlertTextBytes)
        return text;
    // Back to the start of the character the cut falls in.
    size_t cut = kLoggedAlertTextBytes;
    // The byte at the cut is the first one left out. While it is a continuation byte its character
    // would be split, so the cut moves back and that character is dropped whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text, cut) + "... (" + std::to_string(length) + " bytes)";
}

// ---------------------------------------------------------------- alerts

NativeOverlay* NativeOverlay::shared()
{
    // Created on first use and kept behind a plain pointer, so no destructor runs for it at exit.
    static NativeOverlay* overlay = new NativeOverlay();
    return overlay;
}

NativeOverlay::NativeOverlay() {}

void NativeOverlay::showAlert(const NativeAlertView& alert)
{
    // A second alert from CCNativeIOS replaces the first where it stands, keeping its turn among
    // the message boxes. The queue length does not change, so the touch registration can stay as
    // it is.
    for (size_t i = 0; i < m_alerts.size(); ++i) {
        if (m_alerts[i].native) {
            m_alerts[i].view = alert;
            if (i == 0)
                frontChanged();
            return;
        }
    }
    m_alerts.push_back(WaitingAlert{ alert, true });
    if (m_alerts.size() == 1)
        frontChanged();
    updateTouchRegistration();
}

void NativeOverlay::removeAlert()
{
    for (size_t i = 0; i < m_alerts.size(); ++i) {
        if (m_alerts[i].native) {
            m_alerts.erase(m_alerts.begin() + i);
            // Removing an alert further back leaves the one on screen, and any touch on it,
            // undisturbed.
            if (i == 0)
                frontChanged();
            break;
        }
    }
    updateTouchRegistration();
}

void NativeOverlay::showMessageBox(const char* message, const char* title)
{
    if (message == nullptr || title == nullptr)
        return;
    // Logged before the queue limit is checked, so the text is on record even when the box is not
    // shown.
    CCLog("%s: %s", alertTextForLog(title).c_str(), alertTextForLog(message).c_str());
    if (m_alerts.size() >= kMaxWaitingAlerts) {
        CCLog("CCMessageBox: %d alerts wait already; this one is not shown", static_cast<int>(m_alerts.size()));
        return;
    }
    WaitingAlert box;
    box.view.title = title;
    box.view.message = message;
    box.view.buttons.push_back("OK");
    // Makes pressBack close the box through choose(0), the same path as its OK button.
    box.view.hasCancelButton = true;
    box.view.visible = true;
    m_alerts.push_back(box);
    if (m_alerts.size() == 1)
        frontChanged();
    updateTouchRegistration();
}

bool NativeOverlay::pressBack()
{
    // The result says whether the press was used up. It is true for an alert without a cancel
    // button as well, which stays open while the press goes no further.
    if (m_alerts.empty())
        return false;
    if (m_alerts.front().view.hasCancelButton)
        choose(0);
    return true;
}

void NativeOverlay::choose(int buttonIndex)
{
    if (m_alerts.empty())
        return;
    // After this call the method returns without looking at the queue again, since the listeners
    // may have added or removed alerts.
    if (m_alerts.front().native) {
        // The listeners run and the alert is removed through removeAlert.
        if (!CCNativeIOS::sharedInstance()->alertViewClickedButtonAtIndex(buttonIndex))
            removeAlert();
        return;
    }
    m_alerts.pop_front();
    frontChanged();
    updateTouchRegistration();
}

void NativeOverlay::frontChanged()
{
    // Only marks the layout as out of date. The old nodes stay alive until layOutFront or
    // releaseNodes lets them go, so this can be called in the middle of touch handling.
    m_bLaidOut = false;
    m_nFirstRow = 0;
    m_nPressed = -1;
    // Forgetting the touch means a finger still down from the previous alert cannot press a button
    // of the next one: its later events no longer match.
    m_nTrackedTouch = -1;
    m_bScrolling = false;
}

void NativeOverlay::updateTouchRegistration()
{
    // Stays null when no alert waits or no director exists yet, which below means giving up the
    // present registration.
    CCTouchDispatcher* wanted = nullptr;
    if (!m_alerts.empty() && CCDirector::hasSharedDirector())
        wanted = CCDirector::sharedDirector()->getTouchDispatcher();
    // Makes repeated calls cheap; draw comes through here each frame while an alert shows.
    if (wanted == m_pRegisteredWith)
        return;
    // The dispatcher was retained at registration, so it can still be called here even if its
    // director has let go of it. The removal has to come before the release.
    if (m_pRegisteredWith != nullptr) {
        m_pRegisteredWith->removeDelegate(this);
        m_pRegisteredWith->release();
        m_pRegisteredWith = nullptr;
    }
    if (wanted != nullptr) {
        // Before every handler a game can register: the game hears of no touch that begins
        // while an alert shows.
        wanted->addTargetedDelegate(this, INT_MIN, true);
        wanted->retain();
        m_pRegisteredWith = wanted;
    }
}

// ---------------------------------------------------------------- touches

bool NativeOverlay::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_alerts.empty())
        return false;
    // A second finger is claimed but otherwise ignored, so it neither reaches the game nor
    // disturbs the press or scroll in progress.
    if (m_nTrackedTouch != -1)
        return true;
    // A touch can arrive before the first draw of this alert, and buttonAt needs the finished
    // layout.
    layOutFront();
    m_nTrackedTouch = pTouch->getID();
    m_obTouchStart = pTouch->getLocation();
    // Scrolling is worked out from the row at the start of the touch, not step by step, so
    // rounding does not add up over many moves.
    m_nTouchStartRow = m_nFirstRow;
    m_bScrolling = false;
    m_nPressed = m_layout.buttonAt(m_obTouchStart, m_nFirstRow);
    m_bShapesStale = true;
    return true;
}

void NativeOverlay::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_alerts.empty() || pTouch->getID() != m_nTrackedTouch || !m_bLaidOut)
        return;
    follow(pTouch->getLocation());
}

void NativeOverlay::follow(const CCPoint& point)
{
    const float dragged = point.y - m_obTouchStart.y;
    // A list with hidden rows starts to scroll once the finger is more than half a row from its
    // start. From then on the touch remains a scroll, even if the finger comes back.
    if (m_layout.lastFirstRow() > 0 && (m_bScrolling || std::fabs(dragged) > m_layout.buttonHeight / 2)) {
        // Dragging up brings the later buttons into sight, a row at a time.
        m_bScrolling = true;
        // Gives up the press, so lifting the finger after a scroll chooses nothing.
        m_nPressed = -1;
        // With rows 40 points high, a drag of 70 points up from row 0 rounds 1.75 to 2; the next
        // line holds the result between the first row and the last possible one.
        const long row = m_nTouchStartRow + std::lround(dragged / m_layout.buttonHeight);
        m_nFirstRow = static_cast<int>(std::max(0L, std::min(row, static_cast<long>(m_layout.lastFirstRow()))));
        m_bShapesStale = true;
        return;
    }
    // A press is lost for good when the finger leaves its button; sliding back on does not restore
    // it.
    if (m_nPressed != -1 && m_layout.buttonAt(point, m_nFirstRow) != m_nPressed) {
        m_nPressed = -1;
        m_bShapesStale = true;
    }
}

void NativeOverlay::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_alerts.empty() || pTouch->getID() != m_nTrackedTouch || !m_bLaidOut)
        return;
    // The finger may be lifted at a point no move reported, so the final position goes through the
    // same scroll and press rules first.
    follow(pTouch->getLocation());
    const int pressed = m_nPressed;
    const bool chosen = !m_bScrolling && pressed != -1 && m_layout.buttonAt(pTouch->getLocation(), m_nFirstRow) == pressed;
    // The touch is closed before choose runs, because choose can change the front alert and call
    // listeners. The button is kept in a local for that reason.
    m_nTrackedTouch = -1;
    m_nPressed = -1;
    m_bShapesStale = true;
    if (chosen)
        choose(pressed);
}

void NativeOverlay::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (pTouch->getID() != m_nTrackedTouch)
        return;
    // A cancelled touch chooses nothing. Rows already scrolled stay where they are; only the
    // highlight goes.
    m_nTrackedTouch = -1;
    m_nPressed = -1;
    m_bShapesStale = true;
}

// ---------------------------------------------------------------- drawing

CCLabelTTF* NativeOverlay::makeLabel(const std::string& text, float fontSize, const ccColor3B& colour)
{
    CCLabelTTF* label = CCLabelTTF::create(text.c_str(), kFontName, fontSize);
    label->setColor(colour);
    // The root node must exist by now: it keeps the label alive, and the caller gets a pointer it
    // does not own.
    m_pAlertRoot->addChild(label);
    return label;
}

void NativeOverlay::layOutFront()
{
    if (m_alerts.empty() || !CCDirector::hasSharedDirector())
        return;
    const CCRect visible = visibleRect();
    // Nothing is rebuilt while the visible area stays the same; a change in its size or origin
    // leads to a fresh layout of the same alert.
    if (m_bLaidOut && visible.equals(m_obLaidOutIn))
        return;
    releaseAlertNodes();
    m_obLaidOutIn = visible;
    const NativeAlertView& alert = m_alerts.front().view;
    const int count = static_cast<int>(std::min<size_t>(alert.buttons.size(), INT_MAX));
    // Widths and font sizes do not depend on the message; its height does on them.
    const AlertLayout sized = layOutAlert(visible, 0.0f, count);
    m_pAlertRoot = CCNode::create();
    // Nodes from create are autoreleased, so the root needs a retain to outlast the frame. Its
    // children live as long as it does.
    m_pAlertRoot->retain();
    m_pShapes = CCDrawNode::create();
    // Added before the labels, so that the panel and buttons are painted beneath the text.
    m_pAlertRoot->addChild(m_pShapes);

    float messageHeight = 0.0f;
    CCLabelTTF* message = nullptr;
    if (!alert.message.empty()) {
        // Never more text than the whole visible area could show is shaped.
        const size_t most = charactersThatFit(sized.message.size.width, visible.size.height, sized.messageFontSize);
        // A height of zero lets the label wrap to the given width and grow as tall as the text
        // needs; that height then decides the final layout.
        message = CCLabelTTF::create(cutText(alert.message, most).c_str(), kFontName, sized.messageFontSize,
                                     CCSizeMake(sized.message.size.width, 0), kCCTextAlignmentCenter,
                                     kCCVerticalTextAlignmentTop);
        message->setColor(kMessageColour);
        // Anchored at the middle of its top edge, the message hangs down from the top of its box
        // and any cut falls at the bottom.
        message->setAnchorPoint(CCPointMake(0.5f, 1.0f));
        m_pAlertRoot->addChild(message);
        messageHeight = message->getContentSize().height;
    }
    m_layout = layOutAlert(visible, messageHeight, count);
    if (message != nullptr) {
        // What does not fit is cut off at the bottom of the message's box.
        if (messageHeight > m_layout.message.size.height + 0.5f)
            message->setDimensions(m_layout.message.size);
        message->setPosition(CCPointMake(m_layout.message.getMidX(), m_layout.message.getMaxY()));
    }

    CCLabelTTF* title = makeLabel("", m_layout.titleFontSize, kTitleColour);
    fitOneLine(title, alert.title, m_layout.title.size.width);
    title->setPosition(CCPointMake(m_layout.title.getMidX(), m_layout.title.getMidY()));

    // One label for each place on screen, not for each button: a long list reuses the same few
    // labels as it scrolls.
    const int slots = m_layout.columns > 1 ? m_layout.columns : m_layout.visibleRows;
    for (int i = 0; i < slots; ++i) {
        CCLabelTTF* label = makeLabel("", m_layout.buttonFontSize, kButtonTextColour);
        // The vector holds plain pointers, so each label gets a retain of its own, matched in
        // releaseAlertNodes.
        label->retain();
        m_rowLabels.push_back(label);
    }
    // A new layout may show more rows than the last one, which leaves fewer positions to scroll
    // to.
    m_nFirstRow = std::min(m_nFirstRow, m_layout.lastFirstRow());
    // No row has this number, so the next draw is bound to fill the new labels through showRows.
    m_nShownFirstRow = -1;
    m_bShapesStale = true;
    m_bLaidOut = true;
}

void NativeOverlay::showRows()
{
    const NativeAlertView& alert = m_alerts.front().view;
    const float padding = kPadding * m_layout.buttonFontSize;
    for (size_t slot = 0; slot < m_rowLabels.size(); ++slot) {
        const int index = m_layout.columns > 1 ? static_cast<int>(slot) : m_nFirstRow + static_cast<int>(slot);
        CCLabelTTF* label = m_rowLabels[slot];
        const CCRect rect = m_layout.buttonRect(index, m_nFirstRow);
        // A place with no button behind it is hidden. The same test guards the lookup below, since
        // a rectangle with a width means the index lies within the button list.
        label->setVisible(rect.size.width > 0);
        if (rect.size.width <= 0)
            continue;
        fitOneLine(label, alert.buttons[index], std::max(1.0f, rect.size.width - 2 * padding));
        label->setPosition(CCPointMake(rect.getMidX(), rect.getMidY()));
    }
    m_nShownFirstRow = m_nFirstRow;
}

void NativeOverlay::drawShapes()
{
    m_pShapes->clear();
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    // The whole design area and whatever of the view lies outside it.
    const float left = std::min(0.0f, m_obLaidOutIn.getMinX());
    const float bottom = std::min(0.0f, m_obLaidOutIn.getMinY());
    const float right = std::max(win.width, m_obLaidOutIn.getMaxX());
    const float top = std::max(win.height, m_obLaidOutIn.getMaxY());
    fillRect(m_pShapes, CCRectMake(left, bottom, right - left, top - bottom), kDimColour);
    fillRect(m_pShapes, m_layout.panel, kPanelColour);
    fillRect(m_pShapes, m_layout.buttons, kButtonColour);
    const CCRect pressed = m_layout.buttonRect(m_nPressed, m_nFirstRow);
    fillRect(m_pShapes, pressed, kPressedColour);
    // A fortieth of a button's height, but never thinner than one point.
    const float line = std::max(1.0f, m_layout.buttonHeight / 40);
    const CCRect& area = m_layout.buttons;
    // Each visible row gets a line along its top edge, and the first of these also parts the
    // buttons from the message. Side-by-side buttons need only that one.
    const int lines = m_layout.columns > 1 ? 1 : m_layout.visibleRows;
    for (int row = 0; row < lines; ++row) {
        const float top = area.getMaxY() - row * m_layout.buttonHeight;
        fillRect(m_pShapes, CCRectMake(area.origin.x, top - line, area.size.width, line), kSeparatorColour);
    }
    for (int column = 1; column < m_layout.columns; ++column) {
        const float x = area.origin.x + column * area.size.width / m_layout.columns;
        fillRect(m_pShapes, CCRectMake(x - line / 2, area.origin.y, line, area.size.height), kSeparatorColour);
    }
    if (m_layout.lastFirstRow() > 0) {
        // The scroll bar: how much of the column shows, and where.
        const float barHeight = std::max(area.size.height * m_layout.visibleRows / m_layout.rows, 3 * line);
        // The distance the bar can move. At the last scroll position the whole of it is used, and
        // the bar rests on the bottom edge of the button area.
        const float travel = area.size.height - barHeight;
        const float top = area.getMaxY() - travel * m_nFirstRow / m_layout.lastFirstRow();
        fillRect(m_pShapes, CCRectMake(area.getMaxX() - 4 * line, top - barHeight, 3 * line, barHeight),
                 kScrollBarColour);
    }
    m_bShapesStale = false;
}

void NativeOverlay::releaseAlertNodes()
{
    // Gives back the retain taken for each row label; the root's own hold on them ends with the
    // root.
    for (CCLabelTTF* label : m_rowLabels)
        label->release();
    m_rowLabels.clear();
    CC_SAFE_RELEASE_NULL(m_pAlertRoot);
    // The shapes node was never retained here and goes with the root, so its pointer must not
    // outlive it.
    m_pShapes = nullptr;
    m_bLaidOut = false;
}

void NativeOverlay::releaseNodes()
{
    // The queue and the indicator flag are left alone, so a later draw can build everything again
    // from them.
    releaseAlertNodes();
    CC_SAFE_RELEASE_NULL(m_pIndicatorRoot);
    m_pIndicatorSpokes = nullptr;
}

// ---------------------------------------------------------------- activity indicator

void NativeOverlay::showActivityIndicator()
{
    // Only sets the flag: the nodes are made by the first draw that finds it set, when the visible
    // area is known.
    m_bIndicatorShown = true;
}

void NativeOverlay::hideActivityIndicator()
{
    m_bIndicatorShown = false;
    CC_SAFE_RELEASE_NULL(m_pIndicatorRoot);
    m_pIndicatorSpokes = nullptr;
}

void NativeOverlay::drawIndicator()
{
    CCDirector* director = CCDirector::sharedDirector();
    const CCRect visible = visibleRect();
    if (m_pIndicatorRoot == nullptr) {
        // Large and white on a dark square, so it shows over a light game as over a dark one.
        const float unit = std::min(std::min(visible.size.width, visible.size.height) / 24.0f, kMaxUnit);
        m_pIndicatorRoot = CCNode::create();
        m_pIndicatorRoot->retain();
        CCDrawNode* square = CCDrawNode::create();
        const float half = 2.0f * unit;
        fillRect(square, CCRectMake(-half, -half, 2 * half, 2 * half), ccc4f(0.0f, 0.0f, 0.0f, 0.55f));
        m_pIndicatorRoot->addChild(square);
        m_pIndicatorSpokes = CCDrawNode::create();
        for (int i = 0; i < kIndicatorSpokes; ++i) {
            // The spoke ahead is brightest; the ones behind it fade. Colours are premultiplied.
            const float angle = static_cast<float>(M_PI / 2 + 2 * M_PI * i / kIndicatorSpokes);
            // Falls from 1 at the top spoke to 1 - 0.75 * 11 / 12, about 0.31, at the last. The
            // angles run anticlockwise while the rotation below is clockwise, so the fading spokes
            // trail the bright one.
            const float alpha = 1.0f - 0.75f * i / kIndicatorSpokes;
            const CCPoint direction = CCPointMake(std::cos(angle), std::sin(angle));
            m_pIndicatorSpokes->drawSegment(CCPointMake(direction.x * 0.6f * unit, direction.y * 0.6f * unit),
                                            CCPointMake(direction.x * 1.4f * unit, direction.y * 1.4f * unit),
                                            0.15f * unit, ccc4f(alpha, alpha, alpha, alpha));
        }
        m_pIndicatorRoot->addChild(m_pIndicatorSpokes);
    }
    // Set on each draw, so the indicator stays centred when the visible area changes, though its
    // size remains that of its first draw.
    m_pIndicatorRoot->setPosition(CCPointMake(visible.getMidX(), visible.getMidY()));
    // A twelfth of a turn twelve times a second, counted in frames so that it turns the
    // same with a fixed frame step.
    const double seconds = director->getTotalFrames() * director->getAnimationInterval();
    // At 60 frames a second, frame 31 is about 0.517 seconds: 6.2 after the multiplication, so
    // step 6 and a turn of 180 degrees. The remainder keeps the value below twelve however long
    // the game runs.
    const int step = static_cast<int>(std::fmod(seconds * kIndicatorSpokes, kIndicatorSpokes));
    m_pIndicatorSpokes->setRotation(step * 360.0f / kIndicatorSpokes);
    m_pIndicatorRoot->visit();
}

void NativeOverlay::draw()
{
    if (!CCDirector::hasSharedDirector())
        return;
    if (!m_bIndicatorShown && m_alerts.empty())
        return;
    kmGLMatrixMode(KM_GL_MODELVIEW);
    // The matrix is saved and put back around the drawing, so the nodes' transforms leave no trace
    // for what is drawn next.
    kmGLPushMatrix();
    if (!m_alerts.empty()) {
        // An alert shown before the director was made, or kept across a new one, takes the
        // touches of the director in charge now.
        updateTouchRegistration();
        layOutFront();
        // Must follow layOutFront, which supplies the labels and geometry used here and may itself
        // force both refreshes.
        if (m_nShownFirstRow != m_nFirstRow)
            showRows();
        if (m_bShapesStale)
            drawShapes();
        m_pAlertRoot->visit();
    }
    // The indicator sits in the topmost window on the phone: over an alert as well.
    if (m_bIndicatorShown)
        drawIndicator();
    kmGLPopMatrix();
}

} // namespace extra
} // namespace fennec
