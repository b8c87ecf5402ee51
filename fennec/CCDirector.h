// The director: the one object that turns every frame-driver tick into a frame. It holds
// the scene stack, times frames, runs the scheduler, switches scenes between frames, sets
// up the projection, draws the running scene, presents it and drains the autorelease pool.
#ifndef FENNEC_CCDIRECTOR_H
#define FENNEC_CCDIRECTOR_H

#include <functional>

#include "cocoa/CCArray.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/CCTime.h"
#include "platform/TypeInfo.h"

NS_FN_BEGIN

class CCScene;
class CCNode;
class CCScheduler;
class CCActionManager;
class CCEGLView;
class CCTouchDispatcher;
class CCKeypadDispatcher;
class CCAccelerometer;

typedef enum {
    kCCDirectorProjection2D = 0,
    kCCDirectorProjection3D = 1,
    kCCDirectorProjectionCustom = 2,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
} ccDirectorProjection;

// Every GL draw call adds one; the statistics show and reset it.
extern unsigned int g_uNumberOfDraws;

// The statistics are shown by three character-map labels that the text layer makes.
// Until a maker is installed the director counts and formats the statistics but has no
// labels to put them on.
class CCStatsLabelMaker
{
public:
    virtual ~CCStatsLabelMaker() {}
    // A new autoreleased label showing the text, or NULL when it cannot be made.
    virtual CCNode* createStatsLabel(const char* text) = 0;
    virtual void setStatsLabelText(CCNode* label, const char* text) = 0;
    // Called before the labels are rebuilt, to drop what the last ones shared (textures).
    virtual void statsLabelsReleased() {}
};

class CCDirector : public CCObject, public TypeInfo
{
public:
    CCDirector();
    virtual ~CCDirector();

    static CCDirector* sharedDirector();
    // Whether the shared director exists right now (it is created on first use).
    static bool hasSharedDirector();

    virtual bool init();
    virtual int getClassTypeInfo();

    // Frame and animation
    virtual void setAnimationInterval(double dValue) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;
    double getAnimationInterval() const { return m_dAnimationInterval; }
    void drawScene();
    float getDeltaTime() const { return m_fDeltaTime; }
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    bool isPaused() const { return m_bPaused; }
    bool isNextDeltaTimeZero() const { return m_bNextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool bNextDeltaTimeZero) { m_bNextDeltaTimeZero = bNextDeltaTimeZero; }
    void pause();
    void resume();

    // Scene stack
    CCScene* getRunningScene() { return m_pRunningScene; }
    bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }
    void runWithScene(CCScene* pScene);
    void pushScene(CCScene* pScene);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    void replaceScene(CCScene* pScene);
    unsigned int getSceneStackDepth() const { return m_pobScenesStack->count(); }
    // Ends the director at the next tick (and the installed script engine, once the scenes
    // have left, when the engine ends with the director).
    void end();
    void purgeCachedData();

    // Owned objects
    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    virtual void setScheduler(CCScheduler* pScheduler);
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    virtual void setActionManager(CCActionManager* pActionManager);
    virtual CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    virtual void setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher);
    virtual CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher);
    // Owned outright: a replaced accelerometer is deleted.
    virtual CCAccelerometer* getAccelerometer() { return m_pAccelerometer; }
    virtual void setAccelerometer(CCAccelerometer* pAccelerometer);

    // View, projection and coordinates
    CCEGLView* getOpenGLView() { return m_pobOpenGLView; }
    void setOpenGLView(CCEGLView* pobOpenGLView);
    void setGLDefaultValues();
    void setAlphaBlending(bool bOn);
    void setDepthTest(bool bOn);
    ccDirectorProjection getProjection() const { return m_eProjection; }
    void setProjection(ccDirectorProjection kProjection);
    void setViewport();
    float getZEye();
    CCSize getWinSize() const { return m_obWinSizeInPoints; }
    CCSize getWinSizeInPixels() const;
    CCSize getVisibleSize();
    CCPoint getVisibleOrigin();
    // View coordinates (origin top-left) to GL coordinates and back.
    CCPoint convertToGL(const CCPoint& obPoint);
    CCPoint convertToUI(const CCPoint& obPoint);
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    // The view's design resolution changed: new window size, labels and GL defaults.
    void designResolutionChanged();

    // Statistics
    bool isDisplayStats() const { return m_bDisplayStats; }
    // Labels are made when statistics are first shown with a view attached.
    void setDisplayStats(bool bDisplayStats);
    float getSecondsPerFrame() const { return m_fSecondsPerFrame; }
    float getFrameRate() const { return m_fFrameRate; }
    void createStatsLabel();
    // The text last put on each label ("00.0", "0.000", "000" until the first refresh).
    const char* getFPSText() const { return m_szFPSText; }
    const char* getSPFText() const { return m_szSPFText; }
    const char* getDrawsText() const { return m_szDrawsText; }
    CCNode* getFPSLabel() const { return m_pFPSLabel; }
    static void setStatsLabelMaker(CCStatsLabelMaker* maker);

    // Transition scenes manage the exit and enter of the scenes they switch between;
    // the transitions install how to recognise one (nothing is a transition before).
    static void setTransitionTest(bool (*isTransition)(CCScene* pScene));

    // Reads the frame rate, statistics, projection and texture defaults from the
    // configuration.
    void setDefaultValues();
    // The same for the keys that isRead accepts (those the configuration file `source` just
    // added). A value of the wrong kind or out of range is logged and taken out of the
    // configuration; the director keeps what it had.
    void applyConfiguration(const std::function<bool(const char* key)>& isRead, const char* source = NULL);

protected:
    void purgeDirector();
    void setNextScene();
    void calculateDeltaTime();
    void showStats();
    void calculateMPF();
    void releaseStatsLabels();
    void refreshStatsLabels();
    void setStatsText(CCNode* label, char* stored, const char* text);
    static bool isTransition(CCScene* pScene);
    void purgeSharedCaches();
    // Points the view's touch delegate from one dispatcher to another (or NULL) when the
    // view was delivering to the first.
    void takeTouchesFromView(CCTouchDispatcher* pFrom, CCTouchDispatcher* pTo);

protected:
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    CCTouchDispatcher* m_pTouchDispatcher;
    CCKeypadDispatcher* m_pKeypadDispatcher;
    CCAccelerometer* m_pAccelerometer;
    float m_fDeltaTime;
    bool m_bPurgeDirectorInNextLoop;
    CCEGLView* m_pobOpenGLView;
    double m_dAnimationInterval;
    double m_dOldAnimationInterval;
    bool m_bDisplayStats;
    float m_fAccumDt;
    float m_fFrameRate;
    CCNode* m_pFPSLabel;
    CCNode* m_pSPFLabel;
    CCNode* m_pDrawsLabel;
    bool m_bPaused;
    unsigned int m_uTotalFrames;
    unsigned int m_uFrames;
    float m_fSecondsPerFrame;
    CCScene* m_pRunningScene;
    CCScene* m_pNextScene;
    bool m_bSendCleanupToScene;
    CCArray* m_pobScenesStack;
    struct cc_timeval* m_pLastUpdate;
    bool m_bNextDeltaTimeZero;
    ccDirectorProjection m_eProjection;
    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
    // Set when popToSceneStackLevel already exited and cleaned the running scene, so
    // the switch that follows does not make it leave a second time.
    bool m_bRunningSceneExited;
    // Large enough for any formatted count: an unsigned 32-bit draw count alone has ten
    // digits, which a ten-byte buffer could not hold with its terminator.
    static const int kStatsTextSize = 32;
    char m_pszFPS[kStatsTextSize];
    char m_szFPSText[kStatsTextSize];
    char m_szSPFText[kStatsTextSize];
    char m_szDrawsText[kStatsTextSize];
};

// The director of the frame driver: one frame per tick, nothing while stopped.
class CCDisplayLinkDirector : public CCDirector
{
public:
    CCDisplayLinkDirector();

    virtual void mainLoop();
    virtual void setAnimationInterval(double dValue);
    virtual void startAnimation();
    virtual void stopAnimation();
    bool isAnimationStopped() const { return m_bInvalid; }

protected:
    bool m_bInvalid;
};

NS_FN_END

#endif
