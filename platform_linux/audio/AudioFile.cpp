// libsndfile behind AudioFile.h.
#include "platform_linux/audio/AudioFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform_linux/files/RegularFile.h"
#include "platform_linux/native/LoadedLibrary.h"

namespace fennec {
namespace platform_audio {

namespace {

std::atomic<int> s_openCount{ 0 };
std::atomic<void (*)()> s_headerRefusedHook{ nullptr };

// libsndfile, with the codec libraries it brings, is loaded with the first sound file.
struct SndfileLibrary {
    decltype(&::sf_open_fd) open_fd;
    decltype(&::sf_read_raw) read_raw;
    decltype(&::sf_readf_short) readf_short;
    decltype(&::sf_readf_float) readf_float;
    decltype(&::sf_seek) seek;
    decltype(&::sf_close) close;
    decltype(&::sf_error) error;
    decltype(&::sf_strerror) strerror;
};

SndfileLibrary s_sndfile;
std::atomic<bool> s_bSndfileLoaded{ false };
// Under the mutex: a library that opened without every entry point is not tried again; the
// reason of the last load that failed is not said again by a retry that fails alike.
std::mutex s_sndfileLoadMutex;
bool s_bSndfileIncomplete = false;
std::string s_sndfileLoadFailure;

// A load that fails is tried again with the next sound file: what stood in its way (no
// descriptor free, the library being installed) may have passed, and every sound, good files
// included, is refused until it loads.
bool sndfileLoaded()
{
    if (s_bSndfileLoaded.load(std::memory_order_acquire)) {
        return true;
    }
    std::lock_guard<std::mutex> lock(s_sndfileLoadMutex);
    if (s_bSndfileLoaded.load() || s_bSndfileIncomplete) {
        return s_bSndfileLoaded.load();
    }
    SndfileLibrary& l = s_sndfile;
    bool opened = false;
    const bool loaded = platform::openAndBind(
        "libsndfile.so.1", "sound files",
        [&l, &opened](auto bind) {
            opened = true;
            return bind("sf_open_fd", l.open_fd) && bind("sf_read_raw", l.read_raw) &&
                   bind("sf_readf_short", l.readf_short) && bind("sf_readf_float", l.readf_float) &&
                   bind("sf_seek", l.seek) && bind("sf_close", l.close) && bind("sf_error", l.error) &&
                   bind("sf_strerror", l.strerror);
        },
        &s_sndfileLoadFailure);
    s_bSndfileIncomplete = opened && !loaded;
    s_bSndfileLoaded.store(loaded, std::memory_order_release);
    return loaded;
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

// libsndfile keeps the reason of a failed open in one variable for the whole process: opens
// take turns, so the reason read after one is its own.
std::mutex s_openMutex;

const char* containerName(int major)
{
    switch (major) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
        return "WAV";
    case SF_FORMAT_RF64:
        return "RF64";
    case SF_FORMAT_W64:
        return "Wave64";
    case SF_FORMAT_AIFF:
        return "AIFF";
    case SF_FORMAT_AU:
        return "AU";
    case SF_FORMAT_CAF:
        return "CAF";
    case SF_FORMAT_FLAC:
        return "FLAC";
    case SF_FORMAT_OGG:
        return "OGG";
    case SF_FORMAT_MPEG:
        return "MP3";
    default:
        return "";
    }
}

const char* sampleKindName(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_FLOAT:
        return "32-bit float";
    case SF_FORMAT_DOUBLE:
        return "64-bit float";
    case SF_FORMAT_ULAW:
        return "mu-law";
    case SF_FORMAT_ALAW:
        return "A-law";
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
        return "ADPCM";
    case SF_FORMAT_VORBIS:
        return "Vorbis";
    case SF_FORMAT_OPUS:
        return "Opus";
    default:
        return "compressed";
    }
}

// A float sample in the 16-bit range: 1.0 is 32768, clipped; NaN is silence.
int16_t shortSample(float sample)
{
    const float scaled = sample * 32768.0f;
    if (scaled >= 32767.0f) {
        return 32767;
    }
    if (scaled <= -32768.0f) {
        return -32768;
    }
    return std::isnan(scaled) ? 0 : static_cast<int16_t>(std::lrint(scaled));
}

// What the open of the taken file found: the descriptor's own fstat, or why it failed.
AudioFileStamp stampOf(const platform::RegularFile& file)
{
    AudioFileStamp stamp;
    if (file.problem() != platform::RegularFile::kNone && file.problem() != platform::RegularFile::kNotRegular) {
        stamp.openError = file.systemError();
        return stamp;
    }
    const struct stat& status = file.status();
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedSeconds = status.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = status.st_mtim.tv_nsec;
    stamp.changedSeconds = status.st_ctim.tv_sec;
    stamp.changedNanoseconds = status.st_ctim.tv_nsec;
    // The file's times come from the clock's coarse tick (or a finer reading of it); a change
    // time not before the current tick may be shared by a change still to come.
    struct timespec tick;
    clock_gettime(CLOCK_REALTIME_COARSE, &tick);
    stamp.settled = status.st_ctim.tv_sec < tick.tv_sec ||
                    (status.st_ctim.tv_sec == tick.tv_sec && status.st_ctim.tv_nsec < tick.tv_nsec);
    return stamp;
}

} // namespace

AudioFile::~AudioFile()
{
    close();
}

AudioFile::AudioFile(AudioFile&& other) noexcept
{
    *this = std::move(other);
}

AudioFile& AudioFile::operator=(AudioFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_file = std::exchange(other.m_file, nullptr);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_stamp = other.m_stamp;
        m_description = other.m_description;
        m_floatBlock = std::move(other.m_floatBlock);
        m_openError = other.m_openError;
        m_openErrorDetail = std::move(other.m_openErrorDetail);
        m_systemError = other.m_systemError;
    }
    return *this;
}

bool AudioFile::fail(AudioFileError error, const std::string& detail, int systemError)
{
    m_openError = error;
    m_openErrorDetail = detail;
    m_systemError = systemError;
    return false;
}

bool AudioFile::open(const std::string& path)
{
    return take(path) && readHeader();
}

bool AudioFile::take(const std::string& path)
{
    close();
    m_openError = AudioFileError::None;
    m_openErrorDetail.clear();
    m_systemError = 0;
    // libsndfile would wait for ever in its own open of a pipe, and reads a directory as an
    // empty file: it is handed only this descriptor, once it is known to be a regular file.
    platform::RegularFile file;
    const bool opened = file.open(path);
    m_stamp = stampOf(file);
    if (!opened) {
        switch (file.problem()) {
        case platform::RegularFile::kMissing:
            return fail(AudioFileError::Missing);
        case platform::RegularFile::kNotRegular:
            return fail(AudioFileError::NotAFile);
        default:
            return fail(AudioFileError::Unreadable, file.reason(), file.systemError());
        }
    }
    m_descriptor = file.release();
    return true;
}

bool AudioFile::readHeader()
{
    if (m_file != nullptr) {
        return true;
    }
    if (m_descriptor < 0) {
        // Not taken (take() said why), or closed since.
        return m_openError != AudioFileError::None ? false : fail(AudioFileError::Missing);
    }
    if (m_stamp.size == 0) {
        return fail(AudioFileError::Empty);
    }
    if (!sndfileLoaded()) {
        return fail(AudioFileError::NoLibrary);
    }
    // libsndfile gets a descriptor of its own and closes it itself: it closes what it was
    // handed when it refuses a header, even when told not to, but not when it refuses for
    // want of memory before taking it, unless told to. Told to close its copy, it does so on
    // every path, and sf_close closes it once the file is done; this one stays this file's.
    const int handed = fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0);
    if (handed < 0) {
        const int dupError = errno;
        return fail(AudioFileError::Unreadable, strerror(dupError), dupError);
    }
    s_openCount.fetch_add(1);
    SF_INFO info = {};
    SNDFILE* file = nullptr;
    int error = SF_ERR_NO_ERROR;
    int systemError = 0;
    std::string detail;
    {
        std::lock_guard<std::mutex> lock(s_openMutex);
        errno = 0;
        file = sndfile().open_fd(handed, SFM_READ, &info, SF_TRUE);
        if (file == nullptr) {
            // libsndfile's system errors are those of its reads, errno still; an allocation
            // of its own that failed leaves ENOMEM there, whatever it then reports.
            systemError = errno != 0 ? errno : EIO;
            error = sndfile().error(nullptr);
            const char* text = sndfile().strerror(nullptr);
            detail = text != nullptr ? text : "";
        }
    }
    if (file == nullptr) {
        if (void (*hook)() = s_headerRefusedHook.load()) {
            hook();
        }
    }
    // Its texts end in a full stop (and sometimes a line break); the log line goes on after them.
    for (char& c : detail) {
        c = c == '\n' ? ' ' : c;
    }
    while (!detail.empty() && (detail.back() == '.' || detail.back() == '\n' || detail.back() == ' ')) {
        detail.pop_back();
    }
    if (file == nullptr) {
        if (systemError == ENOMEM) {
            // Not the file's own: it may be read once there is memory. libsndfile's own words
            // for it name whatever step failed ("unknown error in flac decoder").
            return fail(AudioFileError::Unreadable, strerror(ENOMEM), ENOMEM);
        }
        switch (error) {
        case SF_ERR_UNRECOGNISED_FORMAT:
            return fail(AudioFileError::UnknownFormat);
        case SF_ERR_SYSTEM:
            return fail(AudioFileError::Unreadable, detail, systemError);
        default:
            return fail(AudioFileError::Damaged, detail);
        }
    }
    // libsndfile's copy is the file from here on: one descriptor per open file.
    ::close(m_descriptor);
    m_descriptor = -1;
    m_file = file;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    m_description = AudioFileDescription();
    m_description.sampleRate = info.samplerate;
    m_description.channels = info.channels;
    m_description.bitsPerSample = bitsOfSubtype(subtype);
    m_description.linearPCM = m_description.bitsPerSample != 0;
    m_description.bigEndian = (info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG;
    m_description.floatingPoint = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    m_description.waveContainer = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    m_description.container = containerName(major);
    m_description.sampleKind = m_description.linearPCM ? "" : sampleKindName(subtype);
    m_description.frames = info.frames == SF_COUNT_MAX ? -1 : info.frames;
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
    if (m_description.floatingPoint) {
        return readFloatFramesAsShort(out, capacityFrames);
    }
    const sf_count_t read = sndfile().readf_short(static_cast<SNDFILE*>(m_file), out, capacityFrames);
    return read > 0 ? read : 0;
}

// libsndfile hands float samples to a 16-bit reader unscaled, so a full-scale tone arrives as
// -1, 0 and 1, and its own scaling option normalises every file to its peak, which makes a
// quiet file loud. Float samples are read as such and scaled here the way integer samples
// come out of it: 1.0 is 32768, clipped to the 16-bit range.
int64_t AudioFile::readFloatFramesAsShort(int16_t* out, int64_t capacityFrames)
{
    const int channels = std::max(m_description.channels, 1);
    // At most a quarter of a second of a stereo stream at a time: an effect read whole does
    // not need a second copy of itself in floats.
    const int64_t chunkFrames = std::min<int64_t>(capacityFrames, 16384);
    m_floatBlock.resize(static_cast<size_t>(chunkFrames * channels));
    int64_t done = 0;
    while (done < capacityFrames) {
        const int64_t wanted = std::min(chunkFrames, capacityFrames - done);
        const sf_count_t read = sndfile().readf_float(static_cast<SNDFILE*>(m_file), m_floatBlock.data(), wanted);
        if (read <= 0) {
            break;
        }
        int16_t* target = out + done * channels;
        const size_t samples = static_cast<size_t>(read * channels);
        for (size_t i = 0; i < samples; ++i) {
            target[i] = shortSample(m_floatBlock[i]);
        }
        done += read;
        if (read < wanted) {
            break;
        }
    }
    return done;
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
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

int AudioFile::openCount()
{
    return s_openCount.load();
}

void AudioFile::setHeaderRefusedHookForTesting(void (*hook)())
{
    s_headerRefusedHook.store(hook);
}

bool AudioFileStamp::operator==(const AudioFileStamp& other) const
{
    const auto fields = [](const AudioFileStamp& s) {
        return std::tie(s.openError, s.device, s.inode, s.size, s.modifiedSeconds,
                        s.modifiedNanoseconds, s.changedSeconds, s.changedNanoseconds);
    };
    return fields(*this) == fields(other);
}

bool AudioFileStamp::vouchesFor(const AudioFileRefusal& refusal) const
{
    return settled && !refusal.noLibrary && refusal.systemError == 0;
}

namespace {

std::string openFailureReason(const AudioFile& file, const char* unknownFormat)
{
    const std::string& detail = file.openErrorDetail();
    switch (file.openError()) {
    case AudioFileError::Missing:
        return "no such file";
    case AudioFileError::NotAFile:
        return "not a file";
    case AudioFileError::Unreadable:
        return "it cannot be read (" + detail + ")";
    case AudioFileError::NoLibrary:
        return "libsndfile cannot be loaded";
    case AudioFileError::Empty:
        return "the file is empty";
    case AudioFileError::UnknownFormat:
        return unknownFormat;
    case AudioFileError::Damaged:
    case AudioFileError::None:
        break;
    }
    return "damaged header (" + detail + ")";
}

} // namespace

AudioFileRefusal openRefusal(const AudioFile& file, const char* unknownFormat)
{
    AudioFileRefusal refusal;
    refusal.reason = openFailureReason(file, unknownFormat);
    refusal.systemError = file.systemError();
    refusal.noLibrary = file.openError() == AudioFileError::NoLibrary;
    return refusal;
}

std::string channelLayoutRefusal(const AudioFileDescription& description)
{
    if (description.channels < 1 || description.channels > 2) {
        return std::to_string(description.channels) + " channels (a sound must have one or two)";
    }
    if (description.sampleRate < 1.0) {
        return "no sample rate";
    }
    return "";
}

} // namespace platform_audio
} // namespace fennec
