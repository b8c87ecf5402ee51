// The render thread's ring of commands: one recording thread writes, the render thread reads.
// Positions only grow; a position's place in the ring is the position modulo its size. A
// command never straddles the ring's end: a header with no command sends the reader back to
// the start.
#include "platform_linux/gl/GLCommandStream.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

namespace fennec {

bool GLCommandStream::s_bRunning = false;
__attribute__((tls_model("initial-exec"))) thread_local bool GLCommandStream::t_bOnRenderThread = false;

namespace {

struct alignas(16) Header
{
    GLCommandStream::Command command;  // NULL: go back to the ring's start
    uint32_t bytes;                     // header and payload, a multiple of 16
};

const size_t kAlign = 16;
// A sleeping render thread is woken once this much was recorded since it was last woken, or
// when the recorder waits (a waited call, a frame's end, a full ring): a wake is a system
// call, too dear for every small command of a frame the thread has long caught up with.
const uint64_t kWakeBytes = 256 * 1024;
const size_t kLargestPayload = GLCommandStream::kRingBytes / 2;

size_t roundUp(size_t bytes)
{
    return (bytes + kAlign - 1) & ~(kAlign - 1);
}

void futexWait(std::atomic<uint32_t>* word, uint32_t seen)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void futexWake(std::atomic<uint32_t>* word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// One side's signal to the other: a waiter sleeps on the count until a change it waits for
// has been made. The changer stores its change (sequentially consistent), then looks at the
// flag; the waiter sets the flag, then looks at the change again: one of them sees the other.
struct Signal
{
    std::atomic<uint32_t> count{0};
    std::atomic<bool> waiting{false};

    void notify()
    {
        if (waiting.load()) {
            count.fetch_add(1);
            futexWake(&count);
        }
    }

    template <typename Ready>
    void wait(Ready ready)
    {
        for (int spin = 0; spin < 256; ++spin) {
            if (ready()) {
                return;
            }
            __builtin_ia32_pause();
        }
        for (;;) {
            const uint32_t seen = count.load();
            waiting.store(true);
            if (ready()) {
                waiting.store(false);
                return;
            }
            futexWait(&count, seen);
            waiting.store(false);
        }
    }
};

struct Stream
{
    std::unique_ptr<uint8_t[]> ring;
    // Written by the recording thread only.
    uint64_t written = 0;
    size_t reserved = 0;  // bytes of the command between reserve and commit
    uint64_t framesEnded = 0;
    uint64_t wokenAt = 0;  // the written position at the last wake
    uint64_t waitedFor = 0;
    // Shared.
    std::atomic<uint64_t> published{0};
    std::atomic<uint64_t> replayed{0};
    std::atomic<uint64_t> framesReplayed{0};
    std::atomic<bool> stopping{false};
    Signal toRenderer;  // something was published
    // What the recorder waits for, each apart, so that a wait is woken only by its own
    // change and not by every command replayed meanwhile.
    Signal room;     // a command was replayed, its space is free
    Signal called;   // a waited call ran (or the thread took the context)
    Signal frameDone;  // a frame's end was replayed
    std::thread thread;
    std::function<void()> leave;
};

Stream* s_pStream = nullptr;

uint8_t* placeOf(uint64_t position)
{
    return s_pStream->ring.get() + position % GLCommandStream::kRingBytes;
}

// Makes what was written visible to the render thread, and wakes it when asked to or when
// enough has gathered.
void publish(bool wake)
{
    Stream& s = *s_pStream;
    s.published.store(s.written);
    if (wake || s.written - s.wokenAt >= kWakeBytes) {
        s.wokenAt = s.written;
        s.toRenderer.notify();
    }
}

// Waits until `bytes` from the written position are free (replayed).
void waitForRoom(size_t bytes)
{
    Stream& s = *s_pStream;
    const uint64_t needed = s.written + bytes;
    auto roomy = [&] { return needed - s.replayed.load() <= GLCommandStream::kRingBytes; };
    if (!roomy()) {
        publish(true);
        s.room.wait(roomy);
    }
}

void replayLoop()
{
    Stream& s = *s_pStream;
    uint64_t position = s.replayed.load();
    for (;;) {
        s.toRenderer.wait([&] { return s.published.load() != position || s.stopping.load(); });
        const uint64_t end = s.published.load(std::memory_order_acquire);
        if (position == end && s.stopping.load()) {
            break;
        }
        while (position != end) {
            Header* header = reinterpret_cast<Header*>(placeOf(position));
            if (header->command == nullptr) {
                position += GLCommandStream::kRingBytes - position % GLCommandStream::kRingBytes;
            } else {
                header->command(reinterpret_cast<uint8_t*>(header + 1));
                position += header->bytes;
            }
            s.replayed.store(position);
            s.room.notify();
        }
    }
}

struct WaitedCall
{
    void (*work)(void*);
    void* context;
    std::atomic<bool>* done;
};

void runWaitedCall(uint8_t* payload)
{
    WaitedCall* call = reinterpret_cast<WaitedCall*>(payload);
    call->work(call->context);
    call->done->store(true);
    s_pStream->called.notify();
}

void countFrame(uint8_t*)
{
    s_pStream->framesReplayed.fetch_add(1);
    s_pStream->frameDone.notify();
}

} // namespace

bool GLCommandStream::start(std::function<bool()> enter, std::function<void()> leave)
{
    if (s_bRunning) {
        return true;
    }
    std::unique_ptr<Stream> stream(new Stream());
    stream->ring.reset(new uint8_t[kRingBytes]);
    stream->leave = std::move(leave);
    s_pStream = stream.get();
    std::atomic<int> entered{0};  // 1: current on the thread, -1: it could not be made so
    stream->thread = std::thread([&entered, enter] {
        t_bOnRenderThread = true;
        const bool ok = enter();
        entered.store(ok ? 1 : -1);
        s_pStream->called.notify();
        if (!ok) {
            return;
        }
        replayLoop();
        s_pStream->leave();
    });
    stream->called.wait([&] { return entered.load() != 0; });
    if (entered.load() < 0) {
        stream->thread.join();
        s_pStream = nullptr;
        return false;
    }
    stream.release();
    s_bRunning = true;
    return true;
}

void GLCommandStream::stop()
{
    if (!s_bRunning || t_bOnRenderThread) {
        return;
    }
    Stream* stream = s_pStream;
    stream->stopping.store(true);
    publish(true);
    stream->thread.join();
    s_bRunning = false;
    s_pStream = nullptr;
    delete stream;
}

bool GLCommandStream::isRunning()
{
    return s_bRunning;
}

uint8_t* GLCommandStream::reserve(size_t bytes)
{
    if (bytes > kLargestPayload) {
        return nullptr;
    }
    Stream& s = *s_pStream;
    const size_t total = sizeof(Header) + roundUp(bytes);
    const size_t offset = s.written % kRingBytes;
    if (offset + total > kRingBytes) {
        // Not enough ring left before its end: the reader is sent back to the start.
        waitForRoom(sizeof(Header));
        reinterpret_cast<Header*>(placeOf(s.written))->command = nullptr;
        s.written += kRingBytes - offset;
    }
    waitForRoom(total);
    s.reserved = total;
    return placeOf(s.written) + sizeof(Header);
}

void GLCommandStream::commit(Command command)
{
    Stream& s = *s_pStream;
    Header* header = reinterpret_cast<Header*>(placeOf(s.written));
    header->command = command;
    header->bytes = static_cast<uint32_t>(s.reserved);
    s.written += s.reserved;
    publish(false);
}

void GLCommandStream::call(void (*work)(void*), void* context)
{
    if (!recording()) {
        work(context);
        return;
    }
    std::atomic<bool> done{false};
    new (reserve(sizeof(WaitedCall))) WaitedCall{work, context, &done};
    commit(runWaitedCall);
    publish(true);
    ++s_pStream->waitedFor;
    s_pStream->called.wait([&] { return done.load(); });
}

void GLCommandStream::endFrame()
{
    if (!recording()) {
        return;
    }
    Stream& s = *s_pStream;
    reserve(0);
    commit(countFrame);
    publish(true);
    const uint64_t ended = ++s.framesEnded;
    s.frameDone.wait([&] { return s.framesReplayed.load() + 1 >= ended; });
}

uint64_t GLCommandStream::callsWaitedFor()
{
    return s_pStream ? s_pStream->waitedFor : 0;
}

} // namespace fennec
