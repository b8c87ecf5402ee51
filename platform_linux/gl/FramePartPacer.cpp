// The frame part pacer: ES 3.0 fences after each part, waited for in the order they were made.
#include "platform_linux/gl/FramePartPacer.h"

#include <GLES3/gl3.h>

#include <cstdio>

namespace fennec {

namespace {

// "OpenGL ES 3.2 Mesa ...": fences came with ES 3.0.
bool contextHasFences()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    return version != nullptr && sscanf(version, "OpenGL ES %d.", &major) == 1 && major >= 3;
}

} // namespace

bool FramePartPacer::haveFences(LookUp lookUp, const void* context)
{
    if (m_iFences == 0) {
        m_iFences = -1;
        if (contextHasFences()) {
            m_pFenceSync = lookUp(context, "glFenceSync");
            m_pClientWaitSync = lookUp(context, "glClientWaitSync");
            m_pDeleteSync = lookUp(context, "glDeleteSync");
            if (m_pFenceSync != nullptr && m_pClientWaitSync != nullptr && m_pDeleteSync != nullptr) {
                m_iFences = 1;
            }
        }
    }
    return m_iFences > 0;
}

void FramePartPacer::handOff(LookUp lookUp, const void* context)
{
    glFlush();
    if (!haveFences(lookUp, context)) {
        return;
    }
    const auto fenceSync = reinterpret_cast<PFNGLFENCESYNCPROC>(m_pFenceSync);
    const auto clientWaitSync = reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(m_pClientWaitSync);
    const auto deleteSync = reinterpret_cast<PFNGLDELETESYNCPROC>(m_pDeleteSync);
    void*& oldest = m_fences[m_uOldest];
    if (oldest != nullptr) {
        // Already flushed: the wait needs no flush of its own.
        clientWaitSync(static_cast<GLsync>(oldest), 0, GL_TIMEOUT_IGNORED);
        deleteSync(static_cast<GLsync>(oldest));
        ++m_uWaited;
    }
    oldest = fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_uOldest = (m_uOldest + 1) % kPartsInFlight;
}

} // namespace fennec
