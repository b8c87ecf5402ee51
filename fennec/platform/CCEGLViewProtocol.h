// The platform-independent half of the GL view: the frame size in pixels, the design
// resolution the game is made for, the policy mapping one onto the other, and the scale
// factors and viewport that result. The director reads the design size as its window size
// and sets viewports and scissor boxes through it.
#ifndef FENNEC_PLATFORM_CCEGLVIEWPROTOCOL_H
#define FENNEC_PLATFORM_CCEGLVIEWPROTOCOL_H

#include "cocoa/CCGeometry.h"
#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

enum ResolutionPolicy
{
    // Width and height scaled separately: the design area fills the frame exactly.
    kResolutionExactFit,
    // One scale, the larger: the frame is filled, some of the design area may fall outside.
    kResolutionNoBorder,
    // One scale, the smaller: the whole design area shows, borders may remain.
    kResolutionShowAll,
    // One scale from the height; the design width is recomputed to fill the frame.
    kResolutionFixedHeight,
    // One scale from the width; the design height is recomputed to fill the frame.
    kResolutionFixedWidth,

    kResolutionUnKnown,
};

class CCSet;
class CCEvent;

// Receives the touch sets of the view; the touch dispatcher is its one implementer.
class EGLTouchDelegate
{
public:
    virtual void touchesBegan(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesMoved(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesEnded(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent) = 0;

    virtual ~EGLTouchDelegate() {}
};

class CCEGLViewProtocol
{
public:
    CCEGLViewProtocol();
    virtual ~CCEGLViewProtocol();

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool bOpen) = 0;

    virtual const CCSize& getFrameSize() const;
    // Sets the frame size and the design resolution size both; nothing else changes.
    virtual void setFrameSize(float width, float height);
    virtual CCSize getVisibleSize() const;
    virtual CCPoint getVisibleOrigin() const;
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const CCSize& getDesignResolutionSize() const;
    virtual void setTouchDelegate(EGLTouchDelegate* pDelegate);
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual CCRect getScissorRect();
    virtual void setViewName(const char* pszViewName);

    // Platform touches: count entries of three parallel arrays, the platform's identity of
    // each touch and its location in pixels of the platform view (origin top left).
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    // Drops every held touch without telling anyone, freeing all five slots (a view that
    // goes away, or a test that starts afresh).
    static void releaseAllTouches();

    const CCRect& getViewPortRect() const;
    float getScaleX() const;
    float getScaleY() const;
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }
    EGLTouchDelegate* getTouchDelegate() const { return m_pDelegate; }

protected:
    EGLTouchDelegate* m_pDelegate;
    // The drawing surface in pixels.
    CCSize m_obScreenSize;
    // The size the game is designed for, in points.
    CCSize m_obDesignResolutionSize;
    // Where the design area lands in the frame, in pixels; x and y may be negative.
    CCRect m_obViewPortRect;
    char m_szViewName[50];
    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;

private:
    void getSetOfTouchesEndOrCancel(CCSet& set, int num, int ids[], float xs[], float ys[]);
    // Pixels of the platform view to design points, origin still top left.
    float viewX(float x) const { return (x - m_obViewPortRect.origin.x) / m_fScaleX; }
    float viewY(float y) const { return (y - m_obViewPortRect.origin.y) / m_fScaleY; }

    // Points to pixels through the scales and the viewport origin, truncated toward zero.
    void pointsToPixels(float x, float y, float w, float h, int out[4]) const;
};

NS_FN_END

#endif
