// The render thread. While it runs, the engine's GL context is current on it alone, and the GL
// calls made on any other thread are recorded into a ring of commands that it replays in
// order: the driver's vertex and triangle work of one frame runs beside the scripts and the
// scene walk of the next. Calls that hand a value back, or that read memory the ring cannot
// copy in time, wait for the thread to reach them and run there; the rest return at once,
// with their data copied into the ring (GLStreamEntryPoints.cpp decides which is which).
#ifndef PLATFORM_LINUX_GL_GLCOMMANDSTREAM_H
#define PLATFORM_LINUX_GL_GLCOMMANDSTREAM_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace fennec {

class GLCommandStream
{
public:
    // Runs a recorded command; `payload` is what was written into the space reserve gave.
    typedef void (*Command)(uint8_t* payload);

    // The ring's size. A command with more data than half of it is not copied: its call
    // waits and runs on the render thread with the caller's own memory.
    static const size_t kRingBytes = 2u << 20;

    // Starts the render thread. `enter` runs first on it and makes the context current there
    // (the caller has released it); false from it ends the thread and start returns false.
    // `leave` runs last on it when the stream stops, releasing the context.
    static bool start(std::function<bool()> enter, std::function<void()> leave);
    // Replays what is left, runs `leave` and joins the thread. Nothing when not running.
    static void stop();
    static bool isRunning();

    // True on threads other than the render thread while it runs: their GL calls are recorded.
    static bool recording() { return s_bRunning && !t_bOnRenderThread; }
    static bool onRenderThread() { return t_bOnRenderThread; }

    // Space for a command with `bytes` of payload (16-byte aligned), to be written and then
    // committed before anything else is recorded. NULL when the payload is too large to copy.
    static uint8_t* reserve(size_t bytes);
    static void commit(Command command);

    // Runs `work(context)` on the render thread after everything recorded before it, and
    // returns once it ran. On the render thread itself, or when not running, runs it at once.
    static void call(void (*work)(void*), void* context);
    template <typename Work>
    static void call(Work&& work)
    {
        typedef typename std::remove_reference<Work>::type Callable;
        call([](void* callable) { (*static_cast<Callable*>(callable))(); }, &work);
    }

    // The end of a frame's commands: returns once the frame before this one has been
    // replayed, so that the recording thread is never more than one frame ahead.
    static void endFrame();

    // Calls waited for since the start (for tests).
    static uint64_t callsWaitedFor();

private:
    static bool s_bRunning;
    static thread_local bool t_bOnRenderThread;
};

// Resets what the entry points follow of the context's state (bound buffers, vertex arrays,
// unpack alignment) to a fresh context's: called when a context is made.
void glStreamResetState();

// The stream's stand-in for an extension entry point the engine looks up by name (vertex
// array objects, buffer mapping...), which records calls as the core ones do; `real` is the
// driver's. Any other name gets `real` back.
void* glStreamEntryPoint(const char* name, void* real);

} // namespace fennec

#endif
