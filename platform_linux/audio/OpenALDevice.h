// The Linux stand-in for the system's OpenAL: OpenAL Soft reached through a handful of plain
// calls, so that the sound engine never sees an OpenAL header. Names are OpenAL's object
// names; parameters and error codes are OpenAL's numbers.
#ifndef PLATFORM_LINUX_AUDIO_OPENALDEVICE_H
#define PLATFORM_LINUX_AUDIO_OPENALDEVICE_H

#include <cstdint>

namespace fennec {
namespace platform_audio {

typedef void* ALDeviceHandle;
typedef void* ALContextHandle;

// Devices and contexts. The default device is the system's, or a loopback device rendering
// stereo 16-bit samples at 44100 Hz while useLoopbackDevice(true) is in force (tests).
ALDeviceHandle openDefaultDevice();
ALContextHandle createContext(ALDeviceHandle device);
bool makeContextCurrent(ALContextHandle context);
ALContextHandle currentContext();
ALDeviceHandle contextsDevice(ALContextHandle context);
void destroyContext(ALContextHandle context);
void closeDevice(ALDeviceHandle device);
// A device extension function, or null when this OpenAL has none of that name.
void* deviceProcAddress(ALDeviceHandle device, const char* name);

void useLoopbackDevice(bool loopback);
// While set, no device opens, as on a machine without sound hardware (OpenAL reads its own
// driver settings once per process, so tests cannot take the device away otherwise).
void refuseDevicesForTesting(bool refuse);
// Mixes `frames` stereo frames of a loopback device into `out` (2 x frames samples).
// False when the device is not a loopback device.
bool renderLoopbackSamples(ALDeviceHandle device, int16_t* out, int frames);

// Sources, buffers and the listener of the current context.
int getError();
bool genSource(unsigned int& source);
void deleteSource(unsigned int source);
bool genBuffer(unsigned int& buffer);
void deleteBuffer(unsigned int buffer);
void bufferData(unsigned int buffer, int format, const void* data, int size, int frequency);
void sourcei(unsigned int source, int parameter, int value);
void sourcef(unsigned int source, int parameter, float value);
void source3f(unsigned int source, int parameter, float x, float y, float z);
int getSourcei(unsigned int source, int parameter);
float getSourcef(unsigned int source, int parameter);
void getSource3f(unsigned int source, int parameter, float& x, float& y, float& z);
void sourcePlay(unsigned int source);
void sourcePause(unsigned int source);
void sourceStop(unsigned int source);
void sourceRewind(unsigned int source);
void sourceQueueBuffer(unsigned int source, unsigned int buffer);
// The name of a processed buffer taken off the source's queue, 0 when none is processed.
unsigned int sourceUnqueueProcessed(unsigned int source);
void listenerf(int parameter, float value);
float getListenerf(int parameter);

} // namespace platform_audio
} // namespace fennec

#endif
