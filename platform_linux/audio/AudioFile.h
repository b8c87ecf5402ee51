// The Linux stand-in for the system's audio-file services: a file opened once and checked on
// its descriptor, which libsndfile reads to tell what its samples are and to give them either
// as the stored bytes or decoded to signed 16-bit frames. The sound engine decides what it
// accepts.
#ifndef PLATFORM_LINUX_AUDIO_AUDIOFILE_H
#define PLATFORM_LINUX_AUDIO_AUDIOFILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fennec {
namespace platform_audio {

struct AudioFileDescription
{
    double sampleRate = 0.0;
    int channels = 0;
    int bitsPerSample = 0;      // of the stored samples; 0 when they are not integers
    bool linearPCM = false;     // stored as uncompressed integer samples
    bool bigEndian = false;
    bool floatingPoint = false; // stored as 32 or 64-bit floats
    bool waveContainer = false; // a RIFF WAVE (or WAVE_FORMAT_EXTENSIBLE) file
    const char* container = "";  // the kind of file ("WAV", "OGG", "AIFF", ...)
    const char* sampleKind = ""; // how samples are stored when not as integers ("float", "A-law", ...)
    // -1 when the file does not tell its length: an Ogg stream cut short, a FLAC stream
    // written without it. Its samples are then there until a read comes back empty.
    int64_t frames = 0;
};

// Why a file did not open, for the one log line that names it.
enum class AudioFileError
{
    None,
    Missing,       // no file at the path
    NotAFile,      // a directory, a pipe, a device
    Unreadable,    // the system refused to read it (the detail says why, systemError() the errno)
    NoLibrary,     // libsndfile could not be loaded (tried again at the next file)
    Empty,         // zero bytes
    UnknownFormat, // no kind of sound file libsndfile knows
    Damaged,       // a known kind whose header does not hold together (the detail says where)
};

// Why a sound file was refused: the words of its line, and what besides the file's own bytes
// stood in the way, which may pass while the file stays as it is: the errno with which the
// system refused to open the file or give memory for its samples (a descriptor or memory
// shortage, a permission), and libsndfile not loadable.
struct AudioFileRefusal
{
    std::string reason; // empty when the file was taken
    int systemError = 0;
    bool noLibrary = false;

    bool refused() const { return !reason.empty(); }
};

// What a file was on disk when it was taken, to tell later whether it changed: its device
// and inode (a file replaced by another), its size and times to the nanosecond (one
// rewritten in place), all from the descriptor that is read; or the errno with which its
// open failed (a file made readable, or put where there was none, or a process that had
// run out of descriptors opens it later).
struct AudioFileStamp
{
    int openError = 0; // errno of opening the path or of fstat on it; 0 when it opened
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    // False when the file changed within the system clock's current tick: another change in
    // that same tick could leave every field as it is, so such a stamp vouches for nothing.
    bool settled = true;

    // The same file, untouched (whether either stamp is settled aside).
    bool operator==(const AudioFileStamp& other) const;

    // Whether a try that finds the file with this stamp again may give the refusal it got
    // without reading the file: a refusal for the file's own bytes or kind (or for nothing
    // at the path), and only when the stamp is settled. Never for libsndfile not loadable,
    // nor for what the system refused: a shortage of memory may pass while the file stays as
    // it is, and a refusal by the open itself (no descriptor free, a permission) costs
    // nothing to meet again.
    bool vouchesFor(const AudioFileRefusal& refusal) const;
};

class AudioFile
{
public:
    AudioFile() = default;
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;
    // The taken descriptor and the decoder reading it go along: a file taken by one reader
    // is played by another without being opened again.
    AudioFile(AudioFile&& other) noexcept;
    AudioFile& operator=(AudioFile&& other) noexcept;

    // take(path), then readHeader().
    bool open(const std::string& path);
    // Opens the file at the path once: without blocking (a pipe put there cannot stall the
    // game), close-on-exec, and checked on that very descriptor to be a regular file, which
    // is then the one libsndfile reads: nothing swapped in at the path meanwhile is read.
    // False, with openError() set, when it is not a regular file that opens; stamp() tells
    // what was found either way.
    bool take(const std::string& path);
    // Hands the taken file to libsndfile, which reads its header. False when the file was not
    // taken or libsndfile does not take it; openError() and openErrorDetail() say why.
    bool readHeader();
    bool isOpen() const { return m_file != nullptr; }
    const AudioFileStamp& stamp() const { return m_stamp; }
    const AudioFileDescription& description() const { return m_description; }
    AudioFileError openError() const { return m_openError; }
    // libsndfile's or the system's own words for an Unreadable or Damaged file.
    const std::string& openErrorDetail() const { return m_openErrorDetail; }
    // The errno with which the system refused an Unreadable file; 0 for the other errors.
    int systemError() const { return m_systemError; }

    // The stored sample bytes from the current position, at most `capacity`; the count read.
    int64_t readRawBytes(void* out, int64_t capacity);
    // Interleaved signed 16-bit frames from the current position, at most `capacityFrames`;
    // float samples are scaled from [-1, 1] to the full 16-bit range and clipped beyond it.
    int64_t readShortFrames(int16_t* out, int64_t capacityFrames);
    bool seekToFrame(int64_t frame);
    void close();

    // Files handed to libsndfile so far by this process, whether it took them or not (tests
    // count how often a file is read).
    static int openCount();
    // Called right after libsndfile refuses a file's header, before the file closes its own
    // descriptor: a test opens a file there, as another thread of the game may, and checks
    // that it stays open. Null for none.
    static void setHeaderRefusedHookForTesting(void (*hook)());

private:
    bool fail(AudioFileError error, const std::string& detail = std::string(), int systemError = 0);

    int64_t readFloatFramesAsShort(int16_t* out, int64_t capacityFrames);

    void* m_file = nullptr;
    // The taken file's until libsndfile takes the file through a copy of its own; this closes
    // it, libsndfile its copy.
    int m_descriptor = -1;
    AudioFileStamp m_stamp;
    AudioFileDescription m_description;
    // Float samples on their way to 16 bits, kept between reads of a stream.
    std::vector<float> m_floatBlock;
    AudioFileError m_openError = AudioFileError::None;
    std::string m_openErrorDetail;
    int m_systemError = 0;
};

// Why the file did not open, for the line that names it; `unknownFormat` is what a file of
// no kind the reader knows is called.
AudioFileRefusal openRefusal(const AudioFile& file, const char* unknownFormat);
// Why the samples cannot be played, whatever their encoding: a channel count other than one
// or two, or no sample rate. Empty when they can.
std::string channelLayoutRefusal(const AudioFileDescription& description);

} // namespace platform_audio
} // namespace fennec

#endif
