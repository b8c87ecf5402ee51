// libsndfile behind AudioFile.h.
#include "platform_linux/audio/AudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>

#include "platform_linux/native/LoadedLibrary.h"

namespace fennec {
namespace platform_audio {

namespace {

std::atomic<int> s_openCount{ 0 };

// libsndfile, with the codec libraries it brings, is loaded with the first sound file.
struct SndfileLibrary {
    decltype(&::sf_open) open;
    decltype(&::sf_read_raw) read_raw;
    decltype(&::sf_readf_short) readf_short;
    decltype(&::sf_seek) seek;
    decltype(&::sf_close) close;
};

SndfileLibrary s_sndfile;
bool s_bSndfileLoaded = false;
std::once_flag s_sndfileOnce;

void loadSndfile()
{
    SndfileLibrary& l = s_sndfile;
    s_bSndfileLoaded = platform::openAndBind("libsndfile.so.1", "sound files", [&l](auto bind) {
        return bind("sf_open", l.open) && bind("sf_read_raw", l.read_raw) && bind("sf_readf_short", l.readf_short) &&
               bind("sf_seek", l.seek) && bind("sf_close", l.close);
    });
}

// Only called where a file is open, which needed the library loaded.
const SndfileLibrary& sndfile()
{
    return s_sndfile;
}

int bitsOfSubtype(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

AudioFile::~AudioFile()
{
    close();
}

bool AudioFile::open(const std::string& path)
{
    close();
    // libsndfile would wait forever on a pipe and reads a directory as an empty file.
    if (!isRegularFile(path)) {
        return false;
    }
    std::call_once(s_sndfileOnce, loadSndfile);
    if (!s_bSndfileLoaded) {
        return false;
    }
    SF_INFO info = {};
    SNDFILE* file = sndfile().open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return false;
    }
    s_openCount.fetch_add(1);
    m_file = file;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    m_description = AudioFileDescription();
    m_description.sampleRate = info.samplerate;
    m_description.channels = info.channels;
    m_description.bitsPerSample = bitsOfSubtype(subtype);
    m_description.linearPCM = m_description.bitsPerSample != 0;
    m_description.bigEndian = (info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG;
    m_description.waveContainer = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    m_description.frames = info.frames;
    return true;
}

int64_t AudioFile::readRawBytes(void* out, int64_t capacity)
{
    if (m_file == nullptr || capacity <= 0) {
        return 0;
    }
    const sf_count_t read = sndfile().read_raw(static_cast<SNDFILE*>(m_file), out, capacity);
    return read > 0 ? read : 0;
}

int64_t AudioFile::readShortFrames(int16_t* out, int64_t capacityFrames)
{
    if (m_file == nullptr || capacityFrames <= 0) {
        return 0;
    }
    const sf_count_t read = sndfile().readf_short(static_cast<SNDFILE*>(m_file), out, capacityFrames);
    return read > 0 ? read : 0;
}

bool AudioFile::seekToFrame(int64_t frame)
{
    return m_file != nullptr && sndfile().seek(static_cast<SNDFILE*>(m_file), frame, SEEK_SET) == frame;
}

void AudioFile::close()
{
    if (m_file != nullptr) {
        sndfile().close(static_cast<SNDFILE*>(m_file));
        m_file = nullptr;
    }
}

int AudioFile::openCount()
{
    return s_openCount.load();
}

} // namespace platform_audio
} // namespace fennec
