// Zip archives read straight from memory through a table of stream functions that minizip
// calls instead of the file system's.
#include "support/zip_support/CCZipFile.h"

#include "platform/CCFileUtils.h"
#include "platform/TypeInfo.h"
#include "platform_linux/files/RegularFile.h"
#include "support/zip_support/ZipEntryReader.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Lets minizip read archives from a caller's buffer or from an already opened descriptor, through
// two tables of callbacks. For memory, unzOpenBuffer writes the address and size as text, which
// minizip passes as the file name to fopen_mem_func64; for a file, the finished stream travels in
// the table's opaque pointer. Both kinds share the seek arithmetic and the write callback that
// refuses everything. CCZipFile wraps one such memory archive, and its entry walk and lookups by
// name move the same current entry inside the minizip handle.
NS_FN_BEGIN

namespace {

const std::string emptyFilename;

// Pointer-wide throughout, so buffers anywhere in a 64-bit address space work.
struct memory_stream
{
    // Address of the caller's buffer, which is borrowed: closing the stream frees only this
    // struct.
    uintptr_t base;
    uint64_t size;
    // Stays within 0..size; fread_mem_func's subtraction relies on it.
    uint64_t pos;
};

// Rebuilds the buffer's address and size from two hexadecimal numbers: "7f0010 200" means 512
// bytes at 0x7f0010.
voidpf ZCALLBACK fopen_mem_func64(voidpf opaque, const void* filename, int mode)
{
    CC_UNUSED_PARAM(opaque);
    // The stream serves reading only: writing would change the caller's buffer.
    if (filename == nullptr || (mode & ZLIB_FILEFUNC_MODE_CREATE) != 0) {
        return nullptr;
    }
    const char* text = static_cast<const char*>(filename);
    char* end = nullptr;
    unsigned long long base = strtoull(text, &end, 16);
    // Goes on where the first number stopped; strtoull skips the space. A missing second number
    // gives 0 and is refused below.
    unsigned long long size = strtoull(end, nullptr, 16);
    if (base == 0 || size == 0) {
        return nullptr;
    }
    // Allocated with calloc because fclose_mem_func releases it with free.
    memory_stream* stream = static_cast<memory_stream*>(calloc(1, sizeof(memory_stream)));
    if (stream == nullptr) {
        return nullptr;
    }
    stream->base = static_cast<uintptr_t>(base);
    stream->size = size;
    stream->pos = 0;
    return stream;
}

// Shortens a read that would pass the end: at position 480 of 512, a request for 100 bytes copies
// 32. At the end it returns 0.
uLong ZCALLBACK fread_mem_func(voidpf opaque, voidpf streamHandle, void* buf, uLong size)
{
    CC_UNUSED_PARAM(opaque);
    memory_stream* stream = static_cast<memory_stream*>(streamHandle);
    uint64_t left = stream->size - stream->pos;
    if (size > left) {
        size = static_cast<uLong>(left);
    }
    memcpy(buf, reinterpret_cast<const unsigned char*>(stream->base) + stream->pos, size);
    stream->pos += size;
    return size;
}

// Reports no bytes written. It never touches the stream handle, so the descriptor table can use it
// too although its stream type differs.
uLong ZCALLBACK fwrite_mem_func(voidpf opaque, voidpf streamHandle, const void* buf, uLong size)
{
    CC_UNUSED_PARAM(opaque);
    CC_UNUSED_PARAM(streamHandle);
    CC_UNUSED_PARAM(buf);
    CC_UNUSED_PARAM(size);
    return 0;
}

ZPOS64_T ZCALLBACK ftell_mem_func64(voidpf opaque, voidpf streamHandle)
{
    CC_UNUSED_PARAM(opaque);
    return static_cast<memory_stream*>(streamHandle)->pos;
}

// minizip's seek within a stream of `size` bytes: 0 when `*pos` moved, non-zero when the move
// is not one or leaves the stream.
long seekWithin(uint64_t size, uint64_t* pos, ZPOS64_T offset, int origin)
{
    uint64_t position;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        position = offset;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        // The offset is unsigned, so a step back arrives as a huge number and the sum wraps: from
        // 10, an offset of 2^64 - 4 gives 6, while 2^64 - 20 gives a value far above size. A
        // position equal to size is allowed, as the end of the stream.
        position = *pos + offset;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        position = size + offset;
        break;
    default:
        return -1;
    }
    // Unsigned arithmetic: a move before the start wraps round and is refused here as well.
    if (position > size) {
        return 1;
    }
    *pos = position;
    return 0;
}

long ZCALLBACK fseek_mem_func64(voidpf opaque, voidpf streamHandle, ZPOS64_T offset, int origin)
{
    CC_UNUSED_PARAM(opaque);
    memory_stream* stream = static_cast<memory_stream*>(streamHandle);
    return seekWithin(stream->size, &stream->pos, offset, origin);
}

int ZCALLBACK fclose_mem_func(voidpf opaque, voidpf streamHandle)
{
    CC_UNUSED_PARAM(opaque);
    free(streamHandle);
    return 0;
}

// Reading memory has no error state; a short count from fread_mem_func is the only sign of
// trouble.
int ZCALLBACK ferror_mem_func(voidpf opaque, voidpf streamHandle)
{
    CC_UNUSED_PARAM(opaque);
    CC_UNUSED_PARAM(streamHandle);
    return 0;
}

// An archive read through one descriptor opened by RegularFile, so that the file minizip walks
// is the one checked: minizip's own open by name would block on a pipe.
struct descriptor_stream
{
    // Owned by the stream once unzOpenRegularFile has filled it in.
    int fd;
    uint64_t size;
    uint64_t pos;
    // Overwritten by each read, so it tells how the latest one went, not whether an earlier one
    // failed.
    bool failed;
    // Set when minizip closes the stream while unzOpenRegularFile waits on its open: it does
    // when the archive does not read, not when its own allocation fails after.
    bool* closedDuringOpen;
};

// Hands back the stream prepared in the table's opaque pointer, so one table serves a single open:
// closing that stream deletes it.
voidpf ZCALLBACK fopen_descriptor_func64(voidpf opaque, const void* filename, int mode)
{
    CC_UNUSED_PARAM(filename);
    // Opened once, by unzOpenRegularFile, for reading only.
    CC_UNUSED_PARAM(mode);
    return opaque;
}

// Keeps the bytes that did arrive even when the read fails: pos moves by done, and the failure is
// reported separately through ferror_descriptor_func.
uLong ZCALLBACK fread_descriptor_func(voidpf opaque, voidpf streamHandle, void* buf, uLong size)
{
    CC_UNUSED_PARAM(opaque);
    descriptor_stream* stream = static_cast<descriptor_stream*>(streamHandle);
    size_t done = 0;
    stream->failed = !platform::readAt(stream->fd, stream->pos, buf, size, &done);
    stream->pos += done;
    return static_cast<uLong>(done);
}

ZPOS64_T ZCALLBACK ftell_descriptor_func64(voidpf opaque, voidpf streamHandle)
{
    CC_UNUSED_PARAM(opaque);
    return static_cast<descriptor_stream*>(streamHandle)->pos;
}

long ZCALLBACK fseek_descriptor_func64(voidpf opaque, voidpf streamHandle, ZPOS64_T offset, int origin)
{
    CC_UNUSED_PARAM(opaque);
    descriptor_stream* stream = static_cast<descriptor_stream*>(streamHandle);
    return seekWithin(stream->size, &stream->pos, offset, origin);
}

// Ends the stream's life, closing the descriptor and deleting the struct. The flag is raised first
// because unzOpenRegularFile can no longer look at the stream afterwards.
int ZCALLBACK fclose_descriptor_func(voidpf opaque, voidpf streamHandle)
{
    CC_UNUSED_PARAM(opaque);
    descriptor_stream* stream = static_cast<descriptor_stream*>(streamHandle);
    if (stream->closedDuringOpen != nullptr) {
        *stream->closedDuringOpen = true;
    }
    ::close(stream->fd);
    delete stream;
    return 0;
}

int ZCALLBACK ferror_descriptor_func(voidpf opaque, voidpf streamHandle)
{
    CC_UNUSED_PARAM(opaque);
    return static_cast<descriptor_stream*>(streamHandle)->failed ? 1 : 0;
}

} // namespace

// Opens and checks the file first, then moves its descriptor into a heap stream that minizip reads
// through. On success, unzClose on the returned handle releases both; on failure nothing stays
// open.
unzFile unzOpenRegularFile(const char* path, std::string* why)
{
    platform::RegularFile file;
    if (path == nullptr || !file.open(path)) {
        *why = path == nullptr ? "no path" : file.reason();
        return nullptr;
    }
    descriptor_stream* stream = new (std::nothrow) descriptor_stream;
    if (stream == nullptr) {
        *why = "not enough memory";
        return nullptr;
    }
    stream->size = static_cast<uint64_t>(file.status().st_size);
    stream->pos = 0;
    stream->failed = false;
    bool closed = false;
    stream->closedDuringOpen = &closed;
    // The descriptor changes hands only after the stream exists, so the early returns above leave
    // it with file.
    stream->fd = file.release();
    zlib_filefunc64_def functions;
    functions.zopen64_file = fopen_descriptor_func64;
    functions.zread_file = fread_descriptor_func;
    functions.zwrite_file = fwrite_mem_func;
    functions.ztell64_file = ftell_descriptor_func64;
    functions.zseek64_file = fseek_descriptor_func64;
    functions.zclose_file = fclose_descriptor_func;
    functions.zerror_file = ferror_descriptor_func;
    functions.opaque = stream;
    // minizip closes the stream through fclose_descriptor_func when the archive does not read,
    // but not when its own last allocation fails: then the descriptor is still ours to close.
    unzFile archive = unzOpen2_64(path, &functions);
    if (archive != nullptr) {
        // The flag is a local of this function; a later unzClose would otherwise write through a
        // dangling pointer.
        stream->closedDuringOpen = nullptr;
        return archive;
    }
    *why = "not a zip archive";
    // If minizip did close the stream, it is already deleted, and releasing it again here would be
    // a double free.
    if (!closed) {
        *why = "not enough memory";
        ::close(stream->fd);
        delete stream;
    }
    return nullptr;
}

void fill_memory_filefunc64(zlib_filefunc64_def* pzlib_filefunc_def)
{
    pzlib_filefunc_def->zopen64_file = fopen_mem_func64;
    pzlib_filefunc_def->zread_file = fread_mem_func;
    pzlib_filefunc_def->zwrite_file = fwrite_mem_func;
    pzlib_filefunc_def->ztell64_file = ftell_mem_func64;
    pzlib_filefunc_def->zseek64_file = fseek_mem_func64;
    pzlib_filefunc_def->zclose_file = fclose_mem_func;
    pzlib_filefunc_def->zerror_file = ferror_mem_func;
    // No shared state is needed, since each open gets its buffer from the text; one table can
    // therefore serve several archives.
    pzlib_filefunc_def->opaque = nullptr;
}

unzFile unzOpenBuffer(const void* buffer, unsigned long size)
{
    if (buffer == nullptr || size == 0) {
        return nullptr;
    }
    // Two 64-bit numbers take at most 16 hex digits each, so with the space and the terminator 34
    // characters suffice.
    char openText[48] = {0};
    snprintf(openText, sizeof(openText), "%llx %llx",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(buffer)),
             static_cast<unsigned long long>(size));
    // May live on the stack because minizip copies the table into its own handle.
    zlib_filefunc64_def functions;
    fill_memory_filefunc64(&functions);
    return unzOpen2_64(openText, &functions);
}

CCZipFile* CCZipFile::createWithBuffer(const void* buffer, unsigned long size)
{
    CCZipFile* zip = new CCZipFile();
    if (!zip->initWithBuffer(buffer, size)) {
        delete zip;
        return nullptr;
    }
    zip->autorelease();
    return zip;
}

CCZipFile::CCZipFile()
    : m_pZipFile(nullptr)
{
}

CCZipFile::~CCZipFile()
{
    close();
}

int CCZipFile::getClassTypeInfo()
{
    return ccClassTypeHash<CCZipFile>();
}

bool CCZipFile::initWithBuffer(const void* buffer, unsigned long size)
{
    if (buffer == nullptr || size == 0) {
        return false;
    }
    // Releases an archive opened earlier. A NULL or empty buffer returns before this and leaves
    // that archive open, but data that is not a zip archive leaves the object closed.
    close();
    m_pZipFile = unzOpenBuffer(buffer, size);
    return m_pZipFile != nullptr;
}

// Moves back to the first entry, so it also restarts a walk. A closed archive or an unreadable
// entry gives the same empty string as the end.
const std::string CCZipFile::getFirstFilename()
{
    if (m_pZipFile == nullptr || unzGoToFirstFile(m_pZipFile) != UNZ_OK) {
        return emptyFilename;
    }
    std::string name;
    unz_file_info info;
    return getCurrentFileInfo(&name, &info) == UNZ_OK ? name : emptyFilename;
}

// Steps on from the handle's current entry, which getFileData may have moved since the last call.
const std::string CCZipFile::getNextFilename()
{
    if (m_pZipFile == nullptr || unzGoToNextFile(m_pZipFile) != UNZ_OK) {
        return emptyFilename;
    }
    std::string name;
    unz_file_info info;
    return getCurrentFileInfo(&name, &info) == UNZ_OK ? name : emptyFilename;
}

int CCZipFile::getCurrentFileInfo(std::string* filename, unz_file_info* info)
{
    if (m_pZipFile == nullptr) {
        filename->clear();
        return UNZ_PARAMERROR;
    }
    // Names longer than 1024 bytes are cut there; the last byte always stays a terminator.
    char name[1025] = {0};
    // minizip adds a terminator only when the name is shorter than the size given. Passing 1024
    // keeps the zero in name[1024] for a name that fills the rest.
    int result = unzGetCurrentFileInfo(m_pZipFile, info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0);
    if (result == UNZ_OK) {
        *filename = name;
    } else {
        filename->clear();
    }
    return result;
}

unsigned char* CCZipFile::getFileData(const char* filename, unsigned long* size)
{
    *size = 0;
    if (m_pZipFile == nullptr || filename == nullptr) {
        return nullptr;
    }
    // The 1 asks for a case-sensitive match. The search starts at the archive's first entry, so of
    // several entries with one name it finds the first, and it makes that entry current for the
    // walk.
    if (unzLocateFile(m_pZipFile, filename, 1) != UNZ_OK) {
        return nullptr;
    }
    return readCurrentZipEntry(m_pZipFile, "an archive in memory", CCFileUtils::kMaxFileDataBytes, size);
}

unsigned char* CCZipFile::getCurrentFileData(unsigned long* size)
{
    *size = 0;
    if (m_pZipFile == nullptr) {
        return nullptr;
    }
    // Does not change which entry is current, so a following getNextFilename moves to the one
    // after it.
    return readCurrentZipEntry(m_pZipFile, "an archive in memory", CCFileUtils::kMaxFileDataBytes, size);
}

// Can be called repeatedly: the handle is reset, so the destructor does nothing after an explicit
// close, and the reading methods then report failure.
void CCZipFile::close()
{
    if (m_pZipFile != nullptr) {
        unzClose(m_pZipFile);
        m_pZipFile = nullptr;
    }
}

NS_FN_END
