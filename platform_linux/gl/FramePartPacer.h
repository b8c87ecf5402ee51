// Keeps a window's frame parts in the driver few. A window's frame goes to GL in parts
// (ccGLQuadsLeftInPart); the software rasteriser keeps each part it has not drawn yet, its
// triangles binned by tile, about 600 bytes a quad. A frame of many quads to fill was set up
// whole long before it was drawn, so all of it was kept at once, and the heap keeps that much
// for good (the surface keeps frame scratch memory). Once kPartsInFlight parts wait, handing
// on one more first waits for the oldest of them to be drawn: the rasteriser still has parts
// waiting whenever it ends one, and frames bound by the vertex work seldom wait at all.
#ifndef PLATFORM_LINUX_GL_FRAMEPARTPACER_H
#define PLATFORM_LINUX_GL_FRAMEPARTPACER_H

namespace fennec {

class FramePartPacer
{
public:
    static const unsigned kPartsInFlight = 4;

    // The driver's entry points by name (the surface's getProcAddress).
    typedef void* (*LookUp)(const void* context, const char* name);

    FramePartPacer() = default;
    FramePartPacer(const FramePartPacer&) = delete;
    FramePartPacer& operator=(const FramePartPacer&) = delete;

    // On the thread the context is current on: hands the part on (glFlush), then waits while
    // more than kPartsInFlight parts are undrawn. Without fences in the context (before ES 3.0)
    // it only flushes.
    void handOff(LookUp lookUp, const void* context);

    // The hand-offs that found kPartsInFlight parts handed on before them, and so waited for
    // the oldest (at once, when it was drawn already).
    unsigned long long partsWaitedFor() const { return m_uWaited; }

private:
    bool haveFences(LookUp lookUp, const void* context);

    // The fence after each part still counted as undrawn; the oldest at m_uOldest.
    void* m_fences[kPartsInFlight] = {};
    unsigned m_uOldest = 0;
    unsigned long long m_uWaited = 0;
    // Looked up on the first hand-off: 1 the context has fences, -1 it has none.
    int m_iFences = 0;
    void* m_pFenceSync = nullptr;
    void* m_pClientWaitSync = nullptr;
    void* m_pDeleteSync = nullptr;
};

} // namespace fennec

#endif
