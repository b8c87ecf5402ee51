/*
 * Keeps linked GL programs as files, so that a later run can hand them to the driver instead of
 * compiling. ccProgramBinaryPath() turns the driver's strings and the shader sources into a file
 * name, and an empty path switches reading and saving off. Reading checks the whole file before it
 * gives anything out, and loading then leaves the last word to the driver's link status. Each
 * failure is reported as false or an empty path, so the caller can fall back to its sources. Apart
 * from reading, the functions here that ask GL need a current context.
 */
#include "shaders/CCProgramBinaryCache.h"

#include "platform/CCFileUtils.h"
#include "platform_linux/files/RegularFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

NS_FN_BEGIN

namespace {

const char kFolder[] = "gl-programs/";
const unsigned char kMagic[4] = {'F', 'N', 'P', 'B'};
// Raise it whenever the order or width of the stored fields changes; files with another number are
// then refused and the programs compiled anew.
const uint32_t kLayoutVersion = 1;
// Far beyond any real program: a larger count or size is a damaged file.
const uint32_t kMaxAttributes = 64;
// This limit and the two beside it are applied when saving as well as when reading, so no file is
// written that the reader would refuse for its size.
const uint32_t kMaxNameLength = 256;
const uint32_t kMaxBinaryBytes = 16u << 20;
// The 64 KB on top cover everything but the binary: 64 attributes of 8 + 256 bytes make 16,896,
// and the fixed fields and checksum add 28.
const long kMaxFileBytes = static_cast<long>(kMaxBinaryBytes) + 64 * 1024;

// Calls can be chained: passing one result as the next start value gives the same hash as the
// joined bytes would.
uint64_t fnv1a(const void* data, size_t length, uint64_t hash = 1469598103934665603ull)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// NULL goes in as the bytes 1 and 0, an empty string as a single 0, so the two differ.
// glGetString() can return NULL.
uint64_t hashText(const char* text, uint64_t hash)
{
    // The terminator goes in too, so that "ab"+"c" and "a"+"bc" differ.
    return text ? fnv1a(text, strlen(text) + 1, hash) : fnv1a("", 1, fnv1a("\1", 1, hash));
}

// Lowest byte first on every processor: 0x01020304 is stored as 04 03 02 01. Reader::u32() undoes
// it.
void putU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// Walks over bytes it does not own. The position never passes the size, so the subtractions in the
// checks cannot wrap around; a read that fails moves nothing.
class Reader
{
public:
    Reader(const unsigned char* data, size_t size) : m_pData(data), m_uSize(size) {}

    bool u32(uint32_t& value)
    {
        if (m_uSize - m_uAt < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<uint32_t>(m_pData[m_uAt + i]) << (8 * i);
        }
        m_uAt += 4;
        return true;
    }

    // The pointer leads into the reader's data and is good only as long as that is. NULL means too
    // few bytes are left.
    const unsigned char* take(size_t length)
    {
        if (m_uSize - m_uAt < length) {
            return nullptr;
        }
        const unsigned char* at = m_pData + m_uAt;
        m_uAt += length;
        return at;
    }

    size_t left() const { return m_uSize - m_uAt; }

private:
    const unsigned char* m_pData;
    size_t m_uSize;
    size_t m_uAt = 0;
};

struct FileCloser
{
    void operator()(FILE* file) const { fclose(file); }
};

// Opened once without blocking, and read only when it is a regular file: whatever else is
// found in the cache folder (a pipe would stall the program's link for good) is compiled again.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& data)
{
    platform::RegularFile file;
    if (!file.open(path)) {
        return false;
    }
    // Checked before the buffer is made, so a damaged or foreign file cannot ask for a huge
    // allocation.
    const off_t size = file.status().st_size;
    if (size <= 0 || size > kMaxFileBytes) {
        return false;
    }
    data.resize(static_cast<size_t>(size));
    size_t done = 0;
    // A file that became shorter after its size was taken counts as unreadable.
    return file.readInto(data.data(), data.size(), &done) && done == data.size();
}

// Asked before loading, because giving GL a format it does not list is an error.
bool driverTakesFormat(GLenum format)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &count);
    if (count <= 0 || count > 64) {
        return false;
    }
    std::vector<GLint> formats(static_cast<size_t>(count));
    glGetIntegerv(GL_PROGRAM_BINARY_FORMATS_OES, formats.data());
    for (GLint known : formats) {
        if (static_cast<GLenum>(known) == format) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string ccProgramBinaryPath(const std::vector<const char*>& vertexParts,
                                const std::vector<const char*>& fragmentParts)
{
    if (!g_ccGLExtensions.programBinary || !g_ccGLExtensions.getProgramBinary) {
        return std::string();
    }
    const std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
    if (writable.empty()) {
        return std::string();
    }
    // A binary is only good for the driver that made it; the driver checks that too, this
    // keeps the programs of two drivers from replacing each other.
    uint64_t hash = hashText(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), fnv1a(kMagic, 4));
    hash = hashText(reinterpret_cast<const char*>(glGetString(GL_VERSION)), hash);
    for (const char* part : vertexParts) {
        hash = hashText(part, hash);
    }
    // Marks where the vertex parts end; without it, moving a part from one shader to the other
    // would give the same hash.
    hash = fnv1a("\2", 1, hash);
    for (const char* part : fragmentParts) {
        hash = hashText(part, hash);
    }
    char name[32];
    // Sixteen hex digits, the ending and the terminator take 21 of the 32 bytes.
    snprintf(name, sizeof(name), "%016llx.bin", static_cast<unsigned long long>(hash));
    return writable + kFolder + name;
}

// The caller's binary is written only at the very end, so a false result leaves it unchanged.
bool ccReadProgramBinary(const std::string& path, CCProgramBinary& binary)
{
    std::vector<unsigned char> data;
    // The 4 bytes of the magic and the 8 of the checksum are the least a file can have; this keeps
    // the subtraction below from wrapping and the magic comparison inside the data.
    if (path.empty() || !readWholeFile(path, data) || data.size() < sizeof(kMagic) + 8) {
        return false;
    }
    // The last 8 bytes check everything before them.
    const size_t body = data.size() - 8;
    uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) {
        stored |= static_cast<uint64_t>(data[body + i]) << (8 * i);
    }
    if (stored != fnv1a(data.data(), body) || memcmp(data.data(), kMagic, sizeof(kMagic)) != 0) {
        return false;
    }
    Reader reader(data.data() + sizeof(kMagic), body - sizeof(kMagic));
    uint32_t version = 0, format = 0, count = 0;
    if (!reader.u32(version) || version != kLayoutVersion || !reader.u32(format) || !reader.u32(count) ||
        count > kMaxAttributes) {
        return false;
    }
    CCProgramBinary read;
    read.format = format;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t location = 0, length = 0;
        const unsigned char* name = nullptr;
        if (!reader.u32(location) || !reader.u32(length) || length > kMaxNameLength ||
            (name = reader.take(length)) == nullptr) {
            return false;
        }
        read.attributes.emplace_back(std::string(reinterpret_cast<const char*>(name), length), location);
    }
    uint32_t size = 0;
    const unsigned char* bytes = nullptr;
    // The binary has to end exactly where the checksum begins; bytes left over mean the fields
    // were not what they seemed.
    if (!reader.u32(size) || size == 0 || size > kMaxBinaryBytes || (bytes = reader.take(size)) == nullptr ||
        reader.left() != 0) {
        return false;
    }
    read.bytes.assign(bytes, bytes + size);
    binary = std::move(read);
    return true;
}

bool ccLoadProgramBinary(GLuint program, const CCProgramBinary& binary)
{
    if (!g_ccGLExtensions.programBinary || binary.bytes.empty() || !driverTakesFormat(binary.format)) {
        return false;
    }
    g_ccGLExtensions.programBinary(program, binary.format, binary.bytes.data(),
                                   static_cast<GLint>(binary.bytes.size()));
    // The driver may refuse a binary in a format it lists, for instance after an update, and only
    // the link status tells.
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

// The program must be linked. The attributes go into the file because a loaded program keeps the
// locations of its own link, which the next run has to compare with those it wants.
bool ccSaveProgramBinary(const std::string& path, GLuint program, const CCProgramAttributes& attributes)
{
    if (path.empty() || !g_ccGLExtensions.getProgramBinary || attributes.size() > kMaxAttributes) {
        return false;
    }
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
    if (length <= 0 || static_cast<uint32_t>(length) > kMaxBinaryBytes) {
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    g_ccGLExtensions.getProgramBinary(program, length, &written, &format, bytes.data());
    if (written <= 0 || written > length) {
        return false;
    }
    // For one attribute with a 10-byte name and a binary of 1,000 bytes the file has 4 + 12 + 18 +
    // 4 + 1,000 + 8 = 1,046 bytes: magic, three numbers, attribute, size, binary, checksum.
    std::vector<unsigned char> out(kMagic, kMagic + sizeof(kMagic));
    putU32(out, kLayoutVersion);
    putU32(out, format);
    putU32(out, static_cast<uint32_t>(attributes.size()));
    for (const auto& attribute : attributes) {
        if (attribute.first.size() > kMaxNameLength) {
            return false;
        }
        putU32(out, attribute.second);
        putU32(out, static_cast<uint32_t>(attribute.first.size()));
        out.insert(out.end(), attribute.first.begin(), attribute.first.end());
    }
    putU32(out, static_cast<uint32_t>(written));
    // The driver may write less than the length it announced, so only the written part is kept.
    out.insert(out.end(), bytes.begin(), bytes.begin() + written);
    const uint64_t check = fnv1a(out.data(), out.size());
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<unsigned char>(check >> (8 * i)));
    }

    // The result is ignored: the folder usually exists already, and a real failure shows when the
    // file is opened.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
    // Written aside and renamed over: a reader, or another process saving the same program,
    // never sees half a file.
    const std::string partial = path + "." + std::to_string(static_cast<long>(getpid())) + ".part";
    std::unique_ptr<FILE, FileCloser> file(fopen(partial.c_str(), "wb"));
    if (!file) {
        return false;
    }
    const bool whole = fwrite(out.data(), 1, out.size(), file.get()) == out.size();
    // Closing flushes the last buffered bytes, so a full disk may be noticed only here. The file
    // is closed by hand for that result, and before it is renamed or removed.
    const bool closed = fclose(file.release()) == 0;
    // A failure removes only the partial file; a program saved earlier under the final name stays
    // in place.
    if (!whole || !closed || rename(partial.c_str(), path.c_str()) != 0) {
        unlink(partial.c_str());
        return false;
    }
    return true;
}

NS_FN_END
