// The platform application delegate: at launch it makes the window (the GL surface), the GL
// view and the root view controller, then runs the application object; afterwards it turns
// the platform's life-cycle events into director and application calls.
#ifndef FENNEC_IOS_APPCONTROLLER_H
#define FENNEC_IOS_APPCONTROLLER_H

#include <string>

#include "ios/RootViewController.h"
#include "platform_linux/gl/GLSurface.h"

// The device the launch stands for.
struct LaunchOptions
{
    // A window when a display is there; headless otherwise or when asked.
    bool headless = false;
    int widthInPixels = 960;
    int heightInPixels = 640;
    float contentScaleFactor = 1.0f;
    std::string title = "Fennec";
    // Whether the GL context goes to a render thread of its own once the surface is made.
    // Auto: for a window, whose present waits for the whole frame to be drawn and copied;
    // not headless, where a present already lets the frame draw while the next is made and
    // a thread more only takes processor time from the rasteriser.
    enum class RenderThread { Auto, On, Off };
    RenderThread renderThread = RenderThread::Off;
};

class AppController
{
public:
    AppController();
    virtual ~AppController();

    // Builds the window, GL view and view controller and runs the application object, which
    // launches the game and drives its frames until the director ends. 0 then; 1 when the
    // window or the GL view could not be made or the application failed to launch.
    int didFinishLaunchingWithOptions(const LaunchOptions& options);

    // The platform's life-cycle callbacks.
    virtual void applicationWillResignActive();
    virtual void applicationDidBecomeActive();
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();
    virtual void applicationWillTerminate();
    virtual void applicationDidReceiveMemoryWarning();

    fennec::GLSurface* window() const { return m_pWindow; }
    RootViewController* viewController() const { return m_pViewController; }

private:
    fennec::GLSurface* createWindow(const LaunchOptions& options);

    fennec::GLSurface* m_pWindow;
    RootViewController* m_pViewController;
};

#endif
