// The player's frame loop around the director.
#include "platform_linux/player/PlayerSession.h"

#include <thread>

#include "CCDirector.h"
#include "external/extra/platform/ios/CCNativeIOS.h"
#include "platform/CCCommon.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/EAGLView.h"
#include "platform_linux/frame/CCDirectorCaller.h"
#include "platform_linux/frame/FrameClock.h"
#include "platform_linux/image/ImageCodec.h"
#include "platform_linux/input/Clipboard.h"
#include "platform_linux/input/InjectedInput.h"
#include "platform_linux/native/NativeOverlayView.h"
#include "platform_linux/player/StopWatchdog.h"
#include "platform_linux/text/FontLibrary.h"
#include "scripting/lua/fennec_support/CCLuaStack.h"

namespace fennec {
namespace player {

namespace {

// How long a stop signal may take to end the game before the watchdog ends the process.
const int kStopGraceMilliseconds = 1000;

// Stops the running script at its next interpreted instruction (a loop that never ends would
// otherwise keep the frame from ever finishing); the director ends between frames.
void interruptScript(int)
{
    CCLuaStack::interruptRunningScript();
}

const double kFixedDelta = 1.0 / 60.0;

// A game's first label waits for the system's font configuration, which takes about as long
// to read as the GL context takes to make: it is read on another core in the meantime (the
// first label still waits for it, if it comes sooner).
class FontSetUp
{
public:
    FontSetUp() : m_thread([] { platform_text::FontLibrary::shared(); }) {}
    ~FontSetUp() { m_thread.join(); }

private:
    std::thread m_thread;
};

double clockSeconds()
{
    cc_timeval now;
    if (FrameClock::gettimeofday(&now) != 0) {
        return 0.0;
    }
    return static_cast<double>(now.tv_sec) + now.tv_usec / 1000000.0;
}

} // namespace

PlayerSession::PlayerSession(const SessionSettings& settings, const std::vector<ScriptedEvent>& events)
: m_settings(settings)
, m_events(events)
{
}

PlayerSession::~PlayerSession()
{
    CCDirectorCaller::setDriverFactory(nullptr);
    MainRunLoop::shared()->setEventPump(nullptr);
}

FrameDriver* PlayerSession::createDriver(int interval, FrameDriver::Tick tick)
{
    return m_pInnerFactory->createDriver(interval, [this, tick] {
        tick();
        afterFrame();
    });
}

int PlayerSession::run()
{
    StopWatchdog watchdog(kStopGraceMilliseconds, interruptScript);

    // The manual source installs itself as the factory; the session goes in front of it.
    if (m_settings.fixedDelta) {
        m_pManualSource.reset(new ManualFrameSource());
        m_pInnerFactory = m_pManualSource.get();
    } else {
        m_pInnerFactory = RealTimeFrameDriverFactory::shared();
    }
    CCDirectorCaller::setDriverFactory(this);
    MainRunLoop::shared()->setEventPump([this] { beforeFrame(); });

    FontSetUp fonts;
    platform::installNativeOverlay();
    // Real time: this returns once the director has ended. Fixed steps: it returns after the
    // launch, with the first display link waiting for the ticks below.
    int status = m_controller.didFinishLaunchingWithOptions(m_settings.launch);
    while (status == 0 && m_pManualSource && m_pManualSource->liveDriver() != nullptr) {
        beforeFrame();
        m_pManualSource->tick(kFixedDelta);
    }
    if (status == 0 && m_bScreenshotFailed) {
        status = 1;
    }
    return status;
}

void PlayerSession::beforeFrame()
{
    // The window exists from the launch on; its events are taken between frames.
    if (m_pWindowEvents == nullptr && m_controller.window() != nullptr && m_controller.viewController() != nullptr &&
        m_controller.window()->backend() == GLSurfaceBackend::Window) {
        m_pWindowEvents.reset(new WindowEvents(&m_controller, m_controller.viewController()->view()));
    }
    if (StopWatchdog::pendingSignal() != 0) {
        CCLuaStack::cancelInterruption();
        CCLog("fennec: signal %d: ending the director", StopWatchdog::pendingSignal());
        StopWatchdog::acknowledgeSignal();
        endDirector();
    }
    if (m_pWindowEvents && m_pWindowEvents->pump()) {
        endDirector();
    }
    const long nextFrame = m_nFramesDone + 1;
    // A window's frame is gone once swapped: the screenshot's frame is read before its swap.
    if (!m_settings.screenshotPath.empty() && nextFrame == m_settings.frames && GLSurface::mainSurface()) {
        GLSurface::mainSurface()->setKeepsPresentedFrames(true);
    }
    while (!m_bEnding && m_nNextEvent < m_events.size() && m_events[m_nNextEvent].frame <= nextFrame) {
        if (m_events[m_nNextEvent].isTouch()) {
            const size_t end = touchSetEnd(m_events, m_nNextEvent);
            deliverTouches(m_nNextEvent, end);
            m_nNextEvent = end;
            continue;
        }
        deliver(m_events[m_nNextEvent++]);
    }
}

void PlayerSession::afterFrame()
{
    if (m_bEnding) {
        return;
    }
    ++m_nFramesDone;
    if (m_settings.frames <= 0 || m_nFramesDone < m_settings.frames) {
        return;
    }
    if (!m_settings.screenshotPath.empty() && !writeScreenshot()) {
        m_bScreenshotFailed = true;
    }
    endDirector();
}

void PlayerSession::endDirector()
{
    if (m_bEnding || !CCDirector::hasSharedDirector()) {
        return;
    }
    m_bEnding = true;
    CCDirector::sharedDirector()->end();
}

bool PlayerSession::writeScreenshot()
{
    GLSurface* surface = GLSurface::mainSurface();
    if (surface == nullptr) {
        CCLog("fennec: screenshot: no GL surface to read");
        return false;
    }
    const int width = surface->drawableWidth();
    const int height = surface->drawableHeight();
    const std::vector<uint8_t> rgba = surface->readPixels();
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
        CCLog("fennec: screenshot: the frame could not be read back");
        return false;
    }
    // The screen shows colour only; the framebuffer's alpha is what blending left there.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    if (!platform_image::writePngFile(m_settings.screenshotPath, rgb.data(), width, height, 3)) {
        CCLog("fennec: screenshot: cannot write %s", m_settings.screenshotPath.c_str());
        return false;
    }
    CCLog("fennec: screenshot of frame %ld written to %s", m_nFramesDone, m_settings.screenshotPath.c_str());
    return true;
}

void PlayerSession::designToViewPixels(float x, float y, float& px, float& py)
{
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    const CCRect& viewport = view->getViewPortRect();
    const float designHeight = view->getDesignResolutionSize().height;
    px = x * view->getScaleX() + viewport.origin.x;
    py = (designHeight - y) * view->getScaleY() + viewport.origin.y;
}

void PlayerSession::deliverTouches(size_t first, size_t end)
{
    static_assert(kMaxTouchesPerSet <= EAGLView::kMaxTouchesPerEvent, "the view would drop touches of a set");
    if (!CCDirector::hasSharedDirector()) {
        return;
    }
    // The platform reports touches in points of the view.
    const float scale = m_controller.viewController()->view()->getContentScaleFactor();
    UITouch touches[kMaxTouchesPerSet];
    int count = 0;
    for (size_t i = first; i < end && count < kMaxTouchesPerSet; ++i) {
        const ScriptedEvent& event = m_events[i];
        float px = event.x;
        float py = event.y;
        if (!event.inPixels) {
            designToViewPixels(event.x, event.y, px, py);
        }
        touches[count++] = UITouch{ event.touchId, CCPointMake(px / scale, py / scale) };
    }
    static const InjectedTouchPhase kPhases[] = { InjectedTouchPhase::Began, InjectedTouchPhase::Moved,
                                                  InjectedTouchPhase::Ended, InjectedTouchPhase::Cancelled };
    injectTouches(kPhases[m_events[first].kind - ScriptedEvent::TouchDown], touches, count);
}

void PlayerSession::chooseAlertButton(const ScriptedEvent& event)
{
    // What a tap on the alert's button would do. A line that finds no alert, or no such
    // button, is said and dropped: a scripted run must not press a later alert by surprise.
    extra::CCNativeIOS* native = extra::CCNativeIOS::sharedInstance();
    const extra::NativeAlertView* alert = native->alertView();
    if (alert == nullptr || !alert->visible) {
        CCLog("fennec: events: no alert shows at frame %ld; \"alert %d\" is dropped", event.frame,
              event.alertButton);
        return;
    }
    if (!native->alertViewClickedButtonAtIndex(event.alertButton - 1)) {
        CCLog("fennec: events: the alert at frame %ld has no button %d; the line is dropped", event.frame,
              event.alertButton);
    }
}

void PlayerSession::deliver(const ScriptedEvent& event)
{
    if (!CCDirector::hasSharedDirector()) {
        return;
    }
    switch (event.kind) {
    case ScriptedEvent::Text:
        injectText(event.text.c_str());
        break;
    case ScriptedEvent::Backspace:
        injectDeleteBackward();
        break;
    case ScriptedEvent::KeyBack:
        injectKeypad(kTypeBackClicked);
        break;
    case ScriptedEvent::KeyMenu:
        injectKeypad(kTypeMenuClicked);
        break;
    case ScriptedEvent::EditingKey:
        injectEditingKey(event.editingKey, event.extendSelection);
        break;
    case ScriptedEvent::Paste:
        platform_clipboard::setClipboardText(event.text);
        injectEditingKey(UITextEditingKey::Paste, false);
        break;
    case ScriptedEvent::Accelerometer:
        injectAcceleration(event.accel[0], event.accel[1], event.accel[2], clockSeconds());
        break;
    case ScriptedEvent::Background:
        m_controller.applicationDidEnterBackground();
        break;
    case ScriptedEvent::Foreground:
        m_controller.applicationWillEnterForeground();
        break;
    case ScriptedEvent::Resign:
        m_controller.applicationWillResignActive();
        break;
    case ScriptedEvent::BecomeActive:
        m_controller.applicationDidBecomeActive();
        break;
    case ScriptedEvent::AlertButton:
        chooseAlertButton(event);
        break;
    default:
        break;
    }
}

} // namespace player
} // namespace fennec
