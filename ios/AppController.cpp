// Launch and the life-cycle events of the platform application.
#include "ios/AppController.h"

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "shaders/ccGLStateCache.h"
#include "platform/CCApplication.h"
#include "platform/CCCommon.h"
#include "platform/ios/EAGLView.h"
#include "support/CCNotificationCenter.h"

USING_NS_FN;

namespace {

const char* glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// The configuration learns the device's GL facts from the context the launch made current.
bool readGLFacts(CCGLFacts& facts)
{
    if (GLSurface::mainSurface() == nullptr || !GLSurface::mainSurface()->isCurrent()) {
        return false;
    }
    facts.vendor = glText(GL_VENDOR);
    facts.renderer = glText(GL_RENDERER);
    facts.version = glText(GL_VERSION);
    facts.extensions = glText(GL_EXTENSIONS);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &facts.maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &facts.maxTextureUnits);
    facts.maxSamplesAllowed = 0;
    facts.pendingError = glGetError();
    return true;
}

} // namespace

AppController::AppController()
: m_pWindow(nullptr)
, m_pViewController(nullptr)
{
}

AppController::~AppController()
{
    // What is still recorded is drawn, and the context comes back to this thread, before the
    // objects that scripts still hold give their GL names back on it.
    if (m_pWindow != nullptr) {
        m_pWindow->stopRenderThread();
    }
    delete m_pViewController;
}

GLSurface* AppController::createWindow(const LaunchOptions& options)
{
    GLSurfaceSettings settings;
    settings.widthInPixels = options.widthInPixels;
    settings.heightInPixels = options.heightInPixels;
    settings.contentScaleFactor = options.contentScaleFactor;
    settings.title = options.title;
    if (!options.headless) {
        settings.backend = GLSurfaceBackend::Window;
        if (GLSurface* window = GLSurface::create(settings)) {
            return window;
        }
        CCLog("fennec: no display for a window; running headless");
    }
    settings.backend = GLSurfaceBackend::Headless;
    return GLSurface::create(settings);
}

int AppController::didFinishLaunchingWithOptions(const LaunchOptions& options)
{
    m_pWindow = createWindow(options);
    if (m_pWindow == nullptr) {
        CCLog("fennec: the platform offers no OpenGL ES 2.0 surface");
        return 1;
    }
    GLSurface::setMainSurface(m_pWindow);
    const bool renderThread =
        options.renderThread == LaunchOptions::RenderThread::On ||
        (options.renderThread == LaunchOptions::RenderThread::Auto && m_pWindow->backend() == GLSurfaceBackend::Window);
    if (renderThread && !m_pWindow->startRenderThread()) {
        CCLog("fennec: GL calls stay on the main thread");
    }
    // A window's present waits for the whole frame: its frames are handed to GL in parts.
    ccGLSetFrameParts(m_pWindow->backend() == GLSurfaceBackend::Window);
    ccGLSetFramePartHandOff(GLSurface::handOffFramePart);
    CCConfiguration::setGLFactsProvider(readGLFacts);

    // The view's frame is in points: the device's pixels over its scale.
    const CCRect bounds(0, 0, options.widthInPixels / options.contentScaleFactor,
                        options.heightInPixels / options.contentScaleFactor);
    EAGLView* glView = EAGLView::viewWithFrame(bounds, kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, false,
                                               nullptr, false, 0);
    if (glView == nullptr) {
        CCLog("fennec: the GL view could not be made");
        return 1;
    }
    m_pViewController = new RootViewController();
    m_pViewController->setWantsFullScreenLayout(true);
    m_pViewController->setView(glView);
    glView->layoutSubviews();

    return CCApplication::sharedApplication()->run();
}

void AppController::applicationWillResignActive()
{
    CCDirector::sharedDirector()->pause();
    // The application's own notices, which the audio manager's resign handling follows.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("UIApplicationWillResignActiveNotification");
}

void AppController::applicationDidBecomeActive()
{
    CCDirector::sharedDirector()->resume();
    CCNotificationCenter::sharedNotificationCenter()->postNotification("UIApplicationDidBecomeActiveNotification");
}

void AppController::applicationDidEnterBackground()
{
    CCApplication::sharedApplication()->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground()
{
    CCApplication::sharedApplication()->applicationWillEnterForeground();
}

void AppController::applicationWillTerminate()
{
    CCNotificationCenter::sharedNotificationCenter()->postNotification("UIApplicationWillTerminateNotification");
}

void AppController::applicationDidReceiveMemoryWarning()
{
}
