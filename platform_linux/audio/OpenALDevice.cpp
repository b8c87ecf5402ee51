// OpenAL Soft behind the plain calls of OpenALDevice.h.
#include "platform_linux/audio/OpenALDevice.h"

#include <AL/alext.h>

#include <atomic>
#include <mutex>
#include <set>

#include "platform_linux/audio/OpenALLibrary.h"

namespace fennec {
namespace platform_audio {

// The alc calls are qualified: their device and context arguments would otherwise also find
// the library's own declarations.
namespace {

// Wraps OpenAL devices, contexts, sources and buffers in plain handles and numbers, so that
// callers need none of its types. A device is opened first, then a context is created on it and
// made current; the source, buffer and listener calls act on that current context. Teardown runs
// the other way, context before device. Two process-wide switches decide what the next open gives:
// the default output, a loopback device whose sound is rendered on request, or nothing. Loopback
// devices are remembered in a locked set, which context creation and rendering consult.
std::atomic<bool> s_useLoopback{ false };
std::atomic<bool> s_refuseDevices{ false };

// Looked up with a null device because this function is needed before any device exists; null when
// the library does not offer the extension.
LPALCLOOPBACKOPENDEVICESOFT loopbackOpen()
{
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(platform_audio::alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT loopbackRender()
{
    return reinterpret_cast<LPALCRENDERSAMPLESSOFT>(platform_audio::alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
}

// The loopback devices this process opened (OpenAL cannot be asked which kind a device is).
std::mutex s_loopbackMutex;
std::set<ALCdevice*> s_loopbackDevices;

bool isLoopbackDevice(ALCdevice* device)
{
    std::lock_guard<std::mutex> lock(s_loopbackMutex);
    return s_loopbackDevices.count(device) != 0;
}

} // namespace

ALDeviceHandle openDefaultDevice()
{
    // Tested before the loopback switch, so refusal wins when both are set.
    if (s_refuseDevices.load()) {
        return nullptr;
    }
    if (s_useLoopback.load()) {
        LPALCLOOPBACKOPENDEVICESOFT open = loopbackOpen();
        // Without the extension the result is null, as for a device that did not open; there is no
        // fallback to the real output.
        ALCdevice* device = open != nullptr ? open(nullptr) : nullptr;
        if (device != nullptr) {
            std::lock_guard<std::mutex> lock(s_loopbackMutex);
            s_loopbackDevices.insert(device);
        }
        return device;
    }
    return platform_audio::alcOpenDevice(nullptr);
}

ALContextHandle createContext(ALDeviceHandle device)
{
    ALCdevice* alDevice = static_cast<ALCdevice*>(device);
    // The set is asked, not the switch: the switch may have changed since this device was opened,
    // and only affects later opens.
    if (isLoopbackDevice(alDevice)) {
        // A loopback device has no format of its own: the context's attributes give it.
        const ALCint attributes[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                      ALC_SHORT_SOFT, ALC_FREQUENCY, 44100, 0 };
        return platform_audio::alcCreateContext(alDevice, attributes);
    }
    return platform_audio::alcCreateContext(alDevice, nullptr);
}

bool makeContextCurrent(ALContextHandle context)
{
    return platform_audio::alcMakeContextCurrent(static_cast<ALCcontext*>(context)) == ALC_TRUE;
}

ALContextHandle currentContext()
{
    return platform_audio::alcGetCurrentContext();
}

ALDeviceHandle contextsDevice(ALContextHandle context)
{
    return context != nullptr ? platform_audio::alcGetContextsDevice(static_cast<ALCcontext*>(context)) : nullptr;
}

void destroyContext(ALContextHandle context)
{
    if (context != nullptr) {
        platform_audio::alcDestroyContext(static_cast<ALCcontext*>(context));
    }
}

void closeDevice(ALDeviceHandle device)
{
    if (device == nullptr) {
        return;
    }
    {
        // Forgotten before the close: once closed, the address may be given to a new device, which
        // would then pass for a loopback one. The inner block frees the lock before OpenAL is
        // called.
        std::lock_guard<std::mutex> lock(s_loopbackMutex);
        s_loopbackDevices.erase(static_cast<ALCdevice*>(device));
    }
    platform_audio::alcCloseDevice(static_cast<ALCdevice*>(device));
}

void* deviceProcAddress(ALDeviceHandle device, const char* name)
{
    return platform_audio::alcGetProcAddress(static_cast<ALCdevice*>(device), name);
}

void useLoopbackDevice(bool loopback)
{
    s_useLoopback.store(loopback);
}

void refuseDevicesForTesting(bool refuse)
{
    s_refuseDevices.store(refuse);
}

bool renderLoopbackSamples(ALDeviceHandle device, int16_t* out, int frames)
{
    ALCdevice* alDevice = static_cast<ALCdevice*>(device);
    LPALCRENDERSAMPLESSOFT render = loopbackRender();
    // The output must hold two 16-bit values a frame, as createContext sets stereo: 441 frames
    // fill 882 values, 10 ms at 44100 Hz. Nothing is written when this returns false.
    if (render == nullptr || !isLoopbackDevice(alDevice) || frames <= 0) {
        return false;
    }
    render(alDevice, out, frames);
    return true;
}

int getError()
{
    return alGetError();
}

bool genSource(unsigned int& source)
{
    ALuint name = 0;
    alGenSources(1, &name);
    source = name;
    // alGetError returns the recorded error and clears it. An error still pending from an earlier
    // call would be reported here, so callers read getError() first when they need this result to
    // speak for this call alone.
    return alGetError() == AL_NO_ERROR;
}

void deleteSource(unsigned int source)
{
    ALuint name = source;
    alDeleteSources(1, &name);
}

bool genBuffer(unsigned int& buffer)
{
    ALuint name = 0;
    alGenBuffers(1, &name);
    buffer = name;
    return alGetError() == AL_NO_ERROR;
}

void deleteBuffer(unsigned int buffer)
{
    ALuint name = buffer;
    alDeleteBuffers(1, &name);
}

void bufferData(unsigned int buffer, int format, const void* data, int size, int frequency)
{
    alBufferData(buffer, format, data, size, frequency);
}

void sourcei(unsigned int source, int parameter, int value)
{
    alSourcei(source, parameter, value);
}

void sourcef(unsigned int source, int parameter, float value)
{
    alSourcef(source, parameter, value);
}

void source3f(unsigned int source, int parameter, float x, float y, float z)
{
    alSource3f(source, parameter, x, y, z);
}

int getSourcei(unsigned int source, int parameter)
{
    // Starts at zero because OpenAL leaves it untouched when the query fails; the caller then gets
    // 0.
    ALint value = 0;
    alGetSourcei(source, parameter, &value);
    return value;
}

float getSourcef(unsigned int source, int parameter)
{
    ALfloat value = 0.0f;
    alGetSourcef(source, parameter, &value);
    return value;
}

void getSource3f(unsigned int source, int parameter, float& x, float& y, float& z)
{
    ALfloat values[3] = { 0.0f, 0.0f, 0.0f };
    alGetSourcefv(source, parameter, values);
    x = values[0];
    y = values[1];
    z = values[2];
}

void sourcePlay(unsigned int source)
{
    alSourcePlay(source);
}

void sourcePause(unsigned int source)
{
    alSourcePause(source);
}

void sourceStop(unsigned int source)
{
    alSourceStop(source);
}

void sourceRewind(unsigned int source)
{
    alSourceRewind(source);
}

void sourceQueueBuffer(unsigned int source, unsigned int buffer)
{
    ALuint name = buffer;
    alSourceQueueBuffers(source, 1, &name);
}

unsigned int sourceUnqueueProcessed(unsigned int source)
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Only processed buffers may be unqueued; asking for more is an OpenAL error. Each call takes
    // one, the oldest: with three processed, three calls return their names in queue order and a
    // fourth returns 0, which is never the name of a generated buffer.
    if (processed <= 0) {
        return 0;
    }
    ALuint name = 0;
    alSourceUnqueueBuffers(source, 1, &name);
    return name;
}

void listenerf(int parameter, float value)
{
    alListenerf(parameter, value);
}

float getListenerf(int parameter)
{
    ALfloat value = 0.0f;
    alGetListenerf(parameter, &value);
    return value;
}

} // namespace platform_audio
} // namespace fennec
