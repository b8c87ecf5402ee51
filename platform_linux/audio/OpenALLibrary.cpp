/*
 * Loads libopenal at run time and publishes its functions as one table of pointers. The first call
 * of openAL, from whichever thread, runs load, which binds the table's slots in turn and sets the
 * shared pointer only if the whole set was found. Later calls return that same pointer, and the
 * header's forwarders test it for null before they use a slot.
 */
#include "platform_linux/audio/OpenALLibrary.h"

#include <mutex>

#include "platform_linux/native/LoadedLibrary.h"

namespace fennec {
namespace platform_audio {

namespace {

OpenALLibrary s_library;
// Written only inside the call_once, so readers need no lock.
const OpenALLibrary* s_pLoaded = nullptr;
std::once_flag s_once;

void load()
{
    OpenALLibrary& l = s_library;
    const bool loaded = platform::openAndBind("libopenal.so.1", "sound", [&l](auto bind) {
        // The chain stops at the first symbol that fails to bind and leaves the later slots null,
        // so a partly filled table must not be handed out.
        return bind("alGetError", l.alGetError) &&
               bind("alGenSources", l.alGenSources) &&
               bind("alDeleteSources", l.alDeleteSources) &&
               bind("alGenBuffers", l.alGenBuffers) &&
               bind("alDeleteBuffers", l.alDeleteBuffers) &&
               bind("alBufferData", l.alBufferData) &&
               bind("alSourcei", l.alSourcei) &&
               bind("alSourcef", l.alSourcef) &&
               bind("alSource3f", l.alSource3f) &&
               bind("alGetSourcei", l.alGetSourcei) &&
               bind("alGetSourcef", l.alGetSourcef) &&
               bind("alGetSourcefv", l.alGetSourcefv) &&
               bind("alSourcePlay", l.alSourcePlay) &&
               bind("alSourcePause", l.alSourcePause) &&
               bind("alSourceStop", l.alSourceStop) &&
               bind("alSourceRewind", l.alSourceRewind) &&
               bind("alSourceQueueBuffers", l.alSourceQueueBuffers) &&
               bind("alSourceUnqueueBuffers", l.alSourceUnqueueBuffers) &&
               bind("alListenerf", l.alListenerf) &&
               bind("alGetListenerf", l.alGetListenerf) &&
               bind("alcOpenDevice", l.alcOpenDevice) &&
               bind("alcCloseDevice", l.alcCloseDevice) &&
               bind("alcCreateContext", l.alcCreateContext) &&
               bind("alcMakeContextCurrent", l.alcMakeContextCurrent) &&
               bind("alcGetCurrentContext", l.alcGetCurrentContext) &&
               bind("alcGetContextsDevice", l.alcGetContextsDevice) &&
               bind("alcDestroyContext", l.alcDestroyContext) &&
               bind("alcGetProcAddress", l.alcGetProcAddress);
    });
    s_pLoaded = loaded ? &s_library : nullptr;
}

} // namespace

const OpenALLibrary* openAL()
{
    // A load that returns without success still counts as done and is not tried again. load must
    // not call a forwarder, which would re-enter this call_once.
    std::call_once(s_once, load);
    return s_pLoaded;
}

} // namespace platform_audio
} // namespace fennec
