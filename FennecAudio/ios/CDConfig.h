// Numbers and notice names shared by the audio classes.
#ifndef FENNEC_AUDIO_CDCONFIG_H
#define FENNEC_AUDIO_CDCONFIG_H

#include <cstdint>

// Answers of playSound that name no source.
constexpr uint32_t kSoundMuted = 0xFEEDBAB;
constexpr uint32_t kNoSoundSource = 0xFEEDFAC;

constexpr int CD_SOURCE_LIMIT = 32;
constexpr int CD_BUFFERS_START = 64;
constexpr int CD_BUFFERS_INCREMENT = 16;
constexpr float CD_SAMPLE_RATE_DEFAULT = 44100.0f;
constexpr float CD_GAIN_TEST_VALUE = 0.7f;

// The largest effect a sound buffer takes: OpenAL sizes are signed 32-bit, and an effect is
// short by nature (64 MiB is more than six minutes of stereo 16-bit sound at 44.1 kHz).
constexpr int64_t CD_MAX_EFFECT_BYTES = int64_t(64) * 1024 * 1024;

// How many refused files the sound engine and each music channel remember, so as not to
// read them again while they stay unchanged: far more than any game ships, while a script
// that makes up names without end cannot grow the record past some tens of MiB (a record is
// its path, its reason and a stamp, a few hundred bytes). One refused longer ago than that
// many others is read again once.
constexpr int CD_REFUSED_FILES_KEPT = 65536;

// OpenAL formats of sample data.
constexpr int CD_FORMAT_MONO8 = 0x1100;
constexpr int CD_FORMAT_MONO16 = 0x1101;
constexpr int CD_FORMAT_STEREO8 = 0x1102;
constexpr int CD_FORMAT_STEREO16 = 0x1103;

// OpenAL properties and states the sound engine uses.
constexpr int CD_AL_NO_ERROR = 0;
constexpr int CD_AL_PITCH = 0x1003;
constexpr int CD_AL_POSITION = 0x1004;
constexpr int CD_AL_LOOPING = 0x1007;
constexpr int CD_AL_BUFFER = 0x1009;
constexpr int CD_AL_GAIN = 0x100A;
constexpr int CD_AL_SOURCE_STATE = 0x1010;
constexpr int CD_AL_PLAYING = 0x1012;
constexpr int CD_AL_PAUSED = 0x1013;

// Notices of the audio classes (posted through the default notification centre, always on
// the main thread).
#define kCDN_BadAlContext "kCDN_BadAlContext"
#define kCDN_AsynchLoadComplete "kCDN_AsynchLoadComplete"
#define kCDN_AudioManagerInitialised "kCDN_AudioManagerInitialised"

// Audio modes: which session category the manager asks for and whether music may play.
enum tAudioManagerMode
{
    AudioModeEffectsOnly = 0,
    AudioModeEffectsAndMusic = 1,
    AudioModeMusicUnlessOtherAudio = 2,
    AudioModeMediaPlayback = 3,
    AudioModePlayAndRecord = 4,
};

enum tAudioManagerState
{
    kAMStateUninitialised = 0,
    kAMStateInitialising = 1,
    kAMStateInitialised = 2,
};

// What the manager does with its channels when the application resigns active.
enum tAudioManagerResignBehavior
{
    ResignKeepPlaying = 0,
    ResignPauseAndResume = 1,
    ResignStopAll = 2,
};

enum tAudioSourceChannel
{
    kASC_Left = 0,
    kASC_Right = 1,
};

enum tCDInterpolationType
{
    kIT_Linear = 0,
    kIT_SCurve = 1,
    kIT_Exponential = 2,
};

#endif
