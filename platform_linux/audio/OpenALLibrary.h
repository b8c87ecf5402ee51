// OpenAL Soft, loaded with the first sound device rather than at start: a game that plays
// nothing never maps it, nor the sound servers' client libraries it brings. The forwarders
// below carry the API's own names, so calls made in this namespace reach the loaded library;
// without it, they do nothing and report failure.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

namespace fennec {
namespace platform_audio {

// The `::` picks the declarations of the AL headers, not the forwarders of the same names, and
// decltype takes only their types, so the table creates no link dependency on libopenal. A new
// function needs a member here, a bind line in load() and a forwarder below.
struct OpenALLibrary {
    decltype(&::alGetError) alGetError;
    decltype(&::alGenSources) alGenSources;
    decltype(&::alDeleteSources) alDeleteSources;
    decltype(&::alGenBuffers) alGenBuffers;
    decltype(&::alDeleteBuffers) alDeleteBuffers;
    decltype(&::alBufferData) alBufferData;
    decltype(&::alSourcei) alSourcei;
    decltype(&::alSourcef) alSourcef;
    decltype(&::alSource3f) alSource3f;
    decltype(&::alGetSourcei) alGetSourcei;
    decltype(&::alGetSourcef) alGetSourcef;
    decltype(&::alGetSourcefv) alGetSourcefv;
    decltype(&::alSourcePlay) alSourcePlay;
    decltype(&::alSourcePause) alSourcePause;
    decltype(&::alSourceStop) alSourceStop;
    decltype(&::alSourceRewind) alSourceRewind;
    decltype(&::alSourceQueueBuffers) alSourceQueueBuffers;
    decltype(&::alSourceUnqueueBuffers) alSourceUnqueueBuffers;
    decltype(&::alListenerf) alListenerf;
    decltype(&::alGetListenerf) alGetListenerf;
    decltype(&::alcOpenDevice) alcOpenDevice;
    decltype(&::alcCloseDevice) alcCloseDevice;
    decltype(&::alcCreateContext) alcCreateContext;
    decltype(&::alcMakeContextCurrent) alcMakeContextCurrent;
    decltype(&::alcGetCurrentContext) alcGetCurrentContext;
    decltype(&::alcGetContextsDevice) alcGetContextsDevice;
    decltype(&::alcDestroyContext) alcDestroyContext;
    decltype(&::alcGetProcAddress) alcGetProcAddress;
};

// The library, loaded on the first call; null (logged once) when it cannot be loaded.
const OpenALLibrary* openAL();

// Reading the error also clears it, so StreamingPlayer::start calls this before alGenSources to
// drop an old one. Without the library each call returns an error: a check after a generating call
// then fails, but a loop reading until AL_NO_ERROR would not end.
inline ALenum alGetError()
{
    const OpenALLibrary* l = openAL();
    return l != nullptr ? l->alGetError() : AL_INVALID_OPERATION;
}

// Leaves `sources` untouched without the library, so use the names only after alGetError has
// returned AL_NO_ERROR.
inline void alGenSources(ALsizei n, ALuint* sources)
{
    if (const OpenALLibrary* l = openAL())
        l->alGenSources(n, sources);
}

inline void alDeleteSources(ALsizei n, const ALuint* sources)
{
    if (const OpenALLibrary* l = openAL())
        l->alDeleteSources(n, sources);
}

// StreamingPlayer::start asks for one at a time, so that buffers made before a failure are already
// in m_freeBuffers for its destructor to delete.
inline void alGenBuffers(ALsizei n, ALuint* buffers)
{
    if (const OpenALLibrary* l = openAL())
        l->alGenBuffers(n, buffers);
}

// OpenAL refuses to delete a buffer still attached to a source, hence the stop and the AL_BUFFER
// reset that come first in ~StreamingPlayer.
inline void alDeleteBuffers(ALsizei n, const ALuint* buffers)
{
    if (const OpenALLibrary* l = openAL())
        l->alDeleteBuffers(n, buffers);
}

// `size` counts bytes, not frames: a full stereo block of 11025 frames, 2 channels of 2 bytes, is
// 44100. OpenAL copies the data, so the caller can refill its block at once.
inline void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency)
{
    if (const OpenALLibrary* l = openAL())
        l->alBufferData(buffer, format, data, size, frequency);
}

// AL_BUFFER with 0 detaches the whole queue, which OpenAL accepts only when the source is neither
// playing nor paused; stop it first.
inline void alSourcei(ALuint source, ALenum parameter, ALint value)
{
    if (const OpenALLibrary* l = openAL())
        l->alSourcei(source, parameter, value);
}

inline void alSourcef(ALuint source, ALenum parameter, ALfloat value)
{
    if (const OpenALLibrary* l = openAL())
        l->alSourcef(source, parameter, value);
}

inline void alSource3f(ALuint source, ALenum parameter, ALfloat x, ALfloat y, ALfloat z)
{
    if (const OpenALLibrary* l = openAL())
        l->alSource3f(source, parameter, x, y, z);
}

// Without the library `value` keeps what the caller put there, so initialise it, as
// StreamingPlayer does with 0.
inline void alGetSourcei(ALuint source, ALenum parameter, ALint* value)
{
    if (const OpenALLibrary* l = openAL())
        l->alGetSourcei(source, parameter, value);
}

inline void alGetSourcef(ALuint source, ALenum parameter, ALfloat* value)
{
    if (const OpenALLibrary* l = openAL())
        l->alGetSourcef(source, parameter, value);
}

// The parameter decides how many floats are written: AL_POSITION needs room for three, AL_GAIN for
// one.
inline void alGetSourcefv(ALuint source, ALenum parameter, ALfloat* values)
{
    if (const OpenALLibrary* l = openAL())
        l->alGetSourcefv(source, parameter, values);
}

// A source already playing starts over from the head of its queue, which is why
// StreamingPlayer::refill returns early on AL_PLAYING.
inline void alSourcePlay(ALuint source)
{
    if (const OpenALLibrary* l = openAL())
        l->alSourcePlay(source);
}

inline void alSourcePause(ALuint source)
{
    if (const OpenALLibrary* l = openAL())
        l->alSourcePause(source);
}

inline void alSourceStop(ALuint source)
{
    if (const OpenALLibrary* l = openAL())
        l->alSourceStop(source);
}

inline void alSourceRewind(ALuint source)
{
    if (const OpenALLibrary* l = openAL())
        l->alSourceRewind(source);
}

inline void alSourceQueueBuffers(ALuint source, ALsizei n, const ALuint* buffers)
{
    if (const OpenALLibrary* l = openAL())
        l->alSourceQueueBuffers(source, n, buffers);
}

// Only processed buffers come off, oldest first, and asking for more is an error.
// StreamingPlayer::queueBlocks therefore reads AL_BUFFERS_PROCESSED first.
inline void alSourceUnqueueBuffers(ALuint source, ALsizei n, ALuint* buffers)
{
    if (const OpenALLibrary* l = openAL())
        l->alSourceUnqueueBuffers(source, n, buffers);
}

inline void alListenerf(ALenum parameter, ALfloat value)
{
    if (const OpenALLibrary* l = openAL())
        l->alListenerf(parameter, value);
}

inline void alGetListenerf(ALenum parameter, ALfloat* value)
{
    if (const OpenALLibrary* l = openAL())
        l->alGetListenerf(parameter, value);
}

// A null name asks for the default device; a null result can mean no device or no library.
inline ALCdevice* alcOpenDevice(const ALCchar* name)
{
    const OpenALLibrary* l = openAL();
    return l != nullptr ? l->alcOpenDevice(name) : nullptr;
}

inline ALCboolean alcCloseDevice(ALCdevice* device)
{
    const OpenALLibrary* l = openAL();
    return l != nullptr ? l->alcCloseDevice(device) : ALC_FALSE;
}

inline ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes)
{
    const OpenALLibrary* l = openAL();
    return l != nullptr ? l->alcCreateContext(device, attributes) : nullptr;
}

// Null is a valid argument and leaves no context current.
inline ALCboolean alcMakeContextCurrent(ALCcontext* context)
{
    const OpenALLibrary* l = openAL();
    return l != nullptr ? l->alcMakeContextCurrent(context) : ALC_FALSE;
}

// Can itself be the call that loads the library; StreamingPlayer::start takes null as having no
// sound device.
inline ALCcontext* alcGetCurrentContext()
{
    const OpenALLibrary* l = openAL();
    return l != nullptr ? l->alcGetCurrentContext() : nullptr;
}

inline ALCdevice* alcGetContextsDevice(ALCcontext* context)
{
    const OpenALLibrary* l = openAL();
    return l != nullptr ? l->alcGetContextsDevice(context) : nullptr;
}

inline void alcDestroyContext(ALCcontext* context)
{
    if (const OpenALLibrary* l = openAL())
        l->alcDestroyContext(context);
}

inline void* alcGetProcAddress(ALCdevice* device, const ALCchar* name)
{
    const OpenALLibrary* l = openAL();
    return l != nullptr ? l->alcGetProcAddress(device, name) : nullptr;
}

} // namespace platform_audio
} // namespace fennec
